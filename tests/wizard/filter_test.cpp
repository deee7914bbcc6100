// The filter of the list stages: typing narrows the rows shown, the stage's
// keys act on those, and every row keeps its tick, shown or not.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "key_events.hpp"
#include "sample.hpp"
#include "text/text.hpp"
#include "wizard/update.hpp"
#include "wizard/view.hpp"

namespace wizard {
namespace {

using namespace sample;

// Five rows on the flatpak stage, four flatpaks and one service, with GIMP and Audio server
// ticked; the ticks list below is those two ids. "Straße Maps" is there for the case folding
// cases.
model flatpakList(int cursor = 0) {
  model m = atStage(stageFlatpaks, preset("stock", "stock"));
  m.rows = {
      {"flatpak:org.mozilla.firefox", "Firefox web browser", false, RowKind::flatpak, "org.mozilla.firefox"},
      {"flatpak:org.gimp.GIMP", "GIMP image editor", true, RowKind::flatpak, "org.gimp.GIMP"},
      {"flatpak:org.inkscape.Inkscape", "Inkscape vector editor", false, RowKind::flatpak, "org.inkscape.Inkscape"},
      {"flatpak:de.example.Maps", "Straße Maps", false, RowKind::flatpak, "de.example.Maps"},
      {"service:audio", "Audio server", true, RowKind::service, "audio"},
  };
  m.cursor = cursor;
  return m;
}

// Typing a word, one key per character.
std::vector<tui::KeyEvent> typed(const std::string& word) {
  std::vector<tui::KeyEvent> keys;
  for (char c : word) keys.push_back(c == ' ' ? key(" ") : key(std::string(1, c)));
  return keys;
}

// Joins key runs so that cases read as keys({"/"}) + typed("edit"). The left run is taken by value
// and extended.
std::vector<tui::KeyEvent> operator+(std::vector<tui::KeyEvent> a, const std::vector<tui::KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<tui::KeyEvent> keys(std::initializer_list<std::string> names) {
  std::vector<tui::KeyEvent> out;
  for (const std::string& n : names) out.push_back(key(n));
  return out;
}

Texts shownLabels(const model& m) {
  Texts out;
  const shownRows shown(m);
  // shownRows maps each position on the filtered list to an index in m.rows, so this gives the
  // labels in the order they are shown.
  for (int p = 0; p < shown.count(); ++p) out.push_back(m.rows[static_cast<std::size_t>(shown.at(p))].label);
  return out;
}

std::string cursorLabel(const model& m) {
  // Gives "(none)" when the cursor's row is not shown, as when no row matches.
  return cursorShown(m) ? m.rows[static_cast<std::size_t>(m.cursor)].label : "(none)";
}

struct Run {
  model m;
  Cmd last;
};

// Feeds the events through Update one at a time, moving the model from each call into the next.
// Only the command from the last key is kept, so a case that quits must end on its quitting key.
Run press(model m, const std::vector<tui::KeyEvent>& events) {
  Cmd last;
  for (const tui::KeyEvent& e : events) std::tie(m, last) = Update(std::move(m), e);
  return {std::move(m), std::move(last)};
}

TEST(Filter, TypingNarrowsTheRowsAndTheStageKeysActOnThoseShown) {
  const Texts all = {"Firefox web browser", "GIMP image editor", "Inkscape vector editor", "Straße Maps", "Audio server"};
  struct Case {
    const char* name;
    model before;
    std::vector<tui::KeyEvent> keys;
    std::string text;
    bool typing;
    Texts shown;
    std::string cursor;
    Texts ticked;
    bool quits = false;
  };
  const Texts ticks = {"flatpak:org.gimp.GIMP", "service:audio"};
  // Backspace case: the cursor starts on Firefox, and "a" keeps every row, since "mozilla" holds
  // an a. "aß" shows only Straße Maps, so the hidden cursor moves there. Erasing the two-byte ß
  // leaves "a", which brings every row back while the cursor stays on Straße Maps. "qjk " matches
  // nothing, so no cursor is shown. After "editx" hides every row, Backspace brings back GIMP and
  // Inkscape with the cursor on GIMP. In the Enter case, down moves from GIMP to Inkscape and
  // Space ticks it.
  const Case cases[] = {
      {"slash alone shows every row", flatpakList(), keys({"/"}), "", true, all, "Firefox web browser", ticks},
      {"letters narrow, ignoring case; the hidden cursor goes to the first row shown", flatpakList(),
       keys({"/"}) + typed("EDIT"), "EDIT", true, {"GIMP image editor", "Inkscape vector editor"}, "GIMP image editor",
       ticks},
      {"every word must be held, by the label or the id", flatpakList(), keys({"/"}) + typed("vector inkscape"),
       "vector inkscape", true, {"Inkscape vector editor"}, "Inkscape vector editor", ticks},
      {"words in the id count", flatpakList(), keys({"/"}) + typed("mozilla"), "mozilla", true,
       {"Firefox web browser"}, "Firefox web browser", ticks},
      {"the same Unicode folding as everywhere", flatpakList(), {key("/"), paste("STRAẞE")}, "STRAẞE", true,
       {"Straße Maps"}, "Straße Maps", ticks},
      {"a paste is typed in whole, its line feed a space", flatpakList(), {key("/"), paste("image\ngimp")},
       "image gimp", true, {"GIMP image editor"}, "GIMP image editor", ticks},
      {"q, j, k and Space are text", flatpakList(), keys({"/", "q", "j", "k", " "}), "qjk ", true, {}, "(none)",
       ticks},
      {"Backspace erases a whole character", flatpakList(), {key("/"), paste("aß"), key("backspace")}, "a", true,
       all, "Straße Maps", ticks},
      {"Alt chords are not text", flatpakList(), keys({"/", "alt+x"}), "", true, all, "Firefox web browser", ticks},
      {"the cursor stays on its row while it is shown", flatpakList(2), keys({"/"}) + typed("edit"), "edit", true,
       {"GIMP image editor", "Inkscape vector editor"}, "Inkscape vector editor", ticks},
      {"Enter keeps the filter; down and Space act on the rows shown", flatpakList(),
       keys({"/"}) + typed("edit") + keys({"enter", "down", " "}), "edit", false,
       {"GIMP image editor", "Inkscape vector editor"}, "Inkscape vector editor",
       {"flatpak:org.gimp.GIMP", "flatpak:org.inkscape.Inkscape", "service:audio"}},
      {"moves stop at the rows shown", flatpakList(),
       keys({"/"}) + typed("edit") + keys({"enter", "down", "down", "j", "end"}), "edit", false,
       {"GIMP image editor", "Inkscape vector editor"}, "Inkscape vector editor", ticks},
      {"arrows move while typing", flatpakList(), keys({"/"}) + typed("edit") + keys({"down"}), "edit", true,
       {"GIMP image editor", "Inkscape vector editor"}, "Inkscape vector editor", ticks},
      {"Esc clears it and shows all rows again, the cursor on its row", flatpakList(),
       keys({"/"}) + typed("inkscape") + keys({"esc"}), "", false, all, "Inkscape vector editor", ticks},
      {"slash edits a kept filter", flatpakList(), keys({"/"}) + typed("ed") + keys({"enter", "/"}) + typed("it"),
       "edit", true, {"GIMP image editor", "Inkscape vector editor"}, "GIMP image editor", ticks},
      {"a wider filter after Backspace finds rows it had dropped", flatpakList(),
       keys({"/"}) + typed("editx") + keys({"backspace"}), "edit", true,
       {"GIMP image editor", "Inkscape vector editor"}, "GIMP image editor", ticks},
      {"no match: Space ticks nothing", flatpakList(), keys({"/"}) + typed("zzz") + keys({"enter", " "}), "zzz",
       false, {}, "(none)", ticks},
      {"ctrl+c quits while typing", flatpakList(), keys({"/", "ctrl+c"}), "", true, all, "Firefox web browser", ticks,
       true},
  };
  // Every case also checks that the page stayed on the flatpak stage, even after Enter or Esc.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [after, last] = press(c.before, c.keys);
    EXPECT_EQ(after.filter.text, c.text);
    EXPECT_EQ(after.filter.typing, c.typing);
    EXPECT_EQ(shownLabels(after), c.shown);
    EXPECT_EQ(cursorLabel(after), c.cursor);
    EXPECT_EQ(tickedIds(after), c.ticked);
    EXPECT_EQ(std::holds_alternative<tui::Quit>(last), c.quits);
    EXPECT_EQ(after.stage, stageFlatpaks);
  }
}

// Leaving a stage remembers every row, shown or not, exactly as without a
// filter.
TEST(Filter, LeavingTheStageRemembersHiddenRows) {
  for (const std::string leave : {"enter", "esc"}) {
    SCOPED_TRACE(leave);
    model m = atStage(stageFlatpaks, preset("stock", "stock"));
    tick(m, "service:audio");
    tick(m, "flatpak:org.a.App");
    // The same start is left three ways. The first leaves at once. The second first ticks the one
    // row the filter "b app" shows. The third ticks the row below the cursor with no filter. The
    // last two must agree and must differ from the first.
    auto [plain, plainCmd] = press(m, keys({leave}));
    // The filter hides both ticked rows, and the cursor ticks another one in
    // both runs.
    auto [filtered, cmd] = press(m, keys({"/"}) + typed("b app") + keys({"enter", " ", leave}));
    auto [unfiltered, ignored] = press(m, keys({"down", " ", leave}));
    EXPECT_NE(filtered.selection, plain.selection) << "the tick under the filter was lost";
    EXPECT_EQ(filtered.selection, unfiltered.selection);
    EXPECT_TRUE(contains(filtered.selection.Services, "audio"));
    EXPECT_TRUE(contains(filtered.selection.Flatpaks, "org.a.App"));
    EXPECT_TRUE(contains(filtered.selection.Flatpaks, "org.b.App"));
    EXPECT_FALSE(filtering(filtered.filter)) << "the filter stays behind with the stage";
  }
}

// Stages 0, 6 and 8 open or load the row under the cursor: with a filter,
// only one that is shown.
TEST(Filter, TheRowKeysOfOtherListStagesTakeTheRowShown) {
  model backups = atStage(stageBackups);
  backups.rows = {{"b1", "b1 — 3 files", false}, {"b2", "b2 — 0 files", false}};
  model presets = atStage(stagePreset, preset("stock", "stock"));
  struct Case {
    const char* name;
    model before;
    std::vector<tui::KeyEvent> keys;
    Stage stage;
    std::string selectionProfile;
    std::string backupID;
  };
  // The first Enter keeps each filter, and the second Enter or the Space then acts on the row
  // shown. With no row shown, the stage and backup stay put, and for presets the profile is still
  // "stock".
  const Case cases[] = {
      {"Enter opens the backup shown", backups, keys({"/"}) + typed("b2") + keys({"enter", "enter"}),
       stageBackupPreview, "", "b2"},
      {"Enter with no backup shown does nothing", backups, keys({"/"}) + typed("b9") + keys({"enter", "enter"}),
       stageBackups, "", ""},
      {"Space loads the preset shown", presets, keys({"/"}) + typed("ryzen") + keys({"enter", " "}), stagePreset,
       "qel-ryzen", ""},
      {"Enter with no preset shown does nothing", presets, keys({"/"}) + typed("zzz") + keys({"enter", "enter"}),
       stagePreset, "stock", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [after, cmd] = press(c.before, c.keys);
    EXPECT_EQ(after.stage, c.stage);
    EXPECT_EQ(after.backupID, c.backupID);
    // Backup cases leave selectionProfile empty, which skips the profile check.
    if (!c.selectionProfile.empty()) EXPECT_EQ(after.selection.Profile, c.selectionProfile);
  }
}

// Where a message stands in the list's place, or there are no rows, "/"
// opens no filter, and "q" still quits.
TEST(Filter, NoFilterWithoutRows) {
  model failed = atStage(stageBackups);
  failed.rows = {{"b1", "b1 — 3 files", false}};
  failed.errorText = "exit status 2";
  // A backups page with no rows, one whose rows are hidden behind an error message, and a configs
  // page given no rows.
  const model cases[] = {atStage(stageBackups), failed, atStage(stageConfigs, preset("empty", "empty"), {})};
  for (const model& before : cases) {
    SCOPED_TRACE(before.stage);
    auto [after, none] = Update(before, key("/"));
    // The whole model is compared, so not even the filter's typing flag may change.
    EXPECT_EQ(after, before);
    auto [same, quit] = Update(after, key("q"));
    EXPECT_TRUE(std::holds_alternative<tui::Quit>(quit));
  }
}

// The filter line sits between the empty line and the hints, with the count
// of rows shown; no match says so in the list's place.
TEST(Filter, Screens) {
  const std::string head =
      "\x1b[38;2;157;143;217m  Ombrel\n\x1b[0m  Flatpaks and optional services  ·  stock\n\n";
  const std::string accent = "\x1b[38;2;157;143;217m";
  const std::string reset = "\x1b[0m";
  const std::string hints = "  ↑/↓ move · Space select · Enter next · / filter · Esc back · q cancel · ? help\n";
  const std::string typingHints = "  Enter keep filter · Esc clear filter · ↑/↓ move · F1 help\n";
  struct Case {
    const char* name;
    std::vector<tui::KeyEvent> keys;
    std::string body;
  };
  // While the user types, the filter line ends in "_" and the typing hints replace the page's
  // hints. Once the filter is kept, the "_" goes and the normal hints return. "2 of 5" counts the
  // rows shown against all rows.
  const Case cases[] = {
      {"typing", keys({"/"}) + typed("edit"),
       accent + "  › [✓] GIMP image editor" + reset + "\n    [ ] Inkscape vector editor\n\n  Filter: edit_  ·  2 of 5\n" +
           typingHints},
      {"kept", keys({"/"}) + typed("edit") + keys({"enter"}),
       accent + "  › [✓] GIMP image editor" + reset + "\n    [ ] Inkscape vector editor\n\n  Filter: edit  ·  2 of 5\n" +
           hints},
      {"no match", keys({"/"}) + typed("zzz"), "  No row matches the filter.\n\n  Filter: zzz_  ·  0 of 5\n" + typingHints},
      {"cleared: the screen as before", keys({"/"}) + typed("edit") + keys({"esc"}),
       "    [ ] Firefox web browser\n" + accent + "  › [✓] GIMP image editor" + reset +
           "\n    [ ] Inkscape vector editor\n    [ ] Straße Maps\n    [✓] Audio server\n\n" + hints},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each screen starts from the flatpak list with the cursor on Firefox, so after "edit" the row
    // drawn in the accent colour is GIMP, the first row shown.
    EXPECT_EQ(View(press(flatpakList(), c.keys).m), head + c.body);
  }
}

// The filter line takes a row from the page; the window still follows the
// cursor over the rows shown.
TEST(Filter, TheWindowRunsOverTheRowsShown) {
  model m = atStage(stageSections, preset("stock", "stock"));
  m.rows.clear();
  for (int i = 0; i < 40; ++i) m.rows.push_back({"id" + std::to_string(i), "row " + std::to_string(i), false});
  m.height = 15;  // a page of 5, 4 with the filter line
  // Enter keeps the filter "1", and End takes the cursor to the last row shown.
  auto [after, cmd] = press(m, keys({"/"}) + typed("1") + keys({"enter", "end"}));
  // Rows holding "1": 1, 10 to 19, 21, 31; the cursor on the last.
  EXPECT_EQ(after.rows[static_cast<std::size_t>(after.cursor)].label, "row 31");
  const std::string screen = View(after);
  // The four-row window ends at the cursor with rows 18, 19, 21 and 31, so row 17 just before them
  // is off the page.
  EXPECT_NE(screen.find("    [ ] row 18\n    [ ] row 19\n    [ ] row 21\n\x1b[38;2;157;143;217m  › [ ] row 31"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("row 17"), std::string::npos) << screen;
  // The count is the 13 rows holding "1" out of the 40 rows in all.
  EXPECT_NE(screen.find("  Filter: 1  ·  13 of 40\n"), std::string::npos) << screen;
}

// The rows a filter must show, found the slow way: every word, folded, in the
// folded label or id.
Texts expectedShown(const model& m) {
  // The folded text is split on spaces, and the space appended after it flushes the last word.
  // Runs of spaces give no empty words, so "vector  inkscape" gives the two words vector and
  // inkscape.
  std::vector<std::string> words;
  std::string word;
  for (char c : text::foldCase(m.filter.text) + " ") {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  Texts out;
  for (const row& r : m.rows) {
    // The 0x1f byte between label and id keeps a word from matching across the end of one and the
    // start of the other.
    const std::string hay = text::foldCase(r.label) + "\x1f" + text::foldCase(r.id);
    bool all = true;
    // A row is shown when it holds every word. With no words at all, every row is shown.
    for (const std::string& w : words) all = all && hay.find(w) != std::string::npos;
    if (all) out.push_back(r.label);
  }
  return out;
}

// Keys typed, erased and pasted at random: the rows shown after each are the
// ones the slow way finds, however the text was reached.
TEST(Filter, AnyRunOfKeysShowsWhatTheTextMatches) {
  model m = flatpakList();
  // Two more rows with mixed case, repeated letters and ß, for the random keys to hit.
  m.rows.push_back({"flatpak:org.example.Ab", "ABBA Abacus", false, RowKind::flatpak, "org.example.Ab"});
  m.rows.push_back({"flatpak:org.example.Ba", "baba Straße", false, RowKind::flatpak, "org.example.Ba"});
  const std::vector<tui::KeyEvent> choices = {key("a"), key("b"), key("B"), key("r"), key("e"), key(" "),
                                              key("backspace"), key("backspace"), paste("ab ba"), paste("ẞ"),
                                              key("o"), key("i")};
  // A fixed seed replays the same 40 runs of 25 keys each time, so a failure repeats. Each run
  // starts from the list with the filter just opened.
  std::mt19937 random(22);
  for (int run = 0; run < 40; ++run) {
    model typing = Update(m, key("/")).first;
    std::string keysSoFar;
    for (int step = 0; step < 25; ++step) {
      const tui::KeyEvent& k = choices[random() % choices.size()];
      // The trail of keys so far is printed with a mismatch, and the ASSERT ends the test at the
      // first one.
      keysSoFar += k.name + ",";
      typing = Update(std::move(typing), k).first;
      ASSERT_EQ(shownLabels(typing), expectedShown(typing)) << "text \"" << typing.filter.text << "\" after " << keysSoFar;
    }
  }
}

}  // namespace
}  // namespace wizard
