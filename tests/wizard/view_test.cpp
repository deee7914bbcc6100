// The screens of every stage, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "wizard/actions.hpp"
#include "wizard/layout.hpp"
#include "wizard/model.hpp"
#include "wizard/view.hpp"

namespace wizard {
namespace {

// Escape sequence that colours the title line and the row under the cursor; each highlighted line
// ends with reset, so these two must match View's bytes exactly.
const std::string accent = "\x1b[38;2;157;143;217m";
const std::string reset = "\x1b[0m";

// Each hint block opens with a newline, which leaves one blank line between the body and the
// hints; the final preview's hints run over three lines, and the stale diff swaps in a notice line
// in place of the accept hint.
const std::string selectionHints = "\n  ↑/↓ move · Space select · Enter next · / filter · Esc back · q cancel · ? help\n";
const std::string backupHints = "\n  ↑/↓ move · Enter preview backup · / filter · Esc back · q cancel · ? help\n";
const std::string proposalHints = "\n  ↑/↓ move · Enter preview diff · / filter · Esc back · q cancel · ? help\n";
const std::string runHints = "\n  ↑/↓ move · Enter show transcript · / filter · Esc back · q cancel · ? help\n";
const std::string transcriptHints = "\n  ↑/↓ scroll · Esc back · q cancel · ? help\n";
const std::string finalPreviewHints =
    "\n  ↑/↓ scroll · Esc back · Enter save · n save device · r full restore\n"
    "  a configs · e update configs · i packages · f Flatpaks · v services · l runs\n"
    "  b bootloader · p pending updates · u config backups · q cancel · ? help\n";
const std::string backupPreviewHints = "\n  ↑/↓ scroll · Esc back · Enter restore with confirmation · q cancel · ? help\n";
const std::string diffHints = "\n  ↑/↓ scroll · Esc back · Enter accept with confirmation · q cancel · ? help\n";
const std::string staleHints =
    "\n  Target changed: update configs again to create a fresh proposal.\n"
    "  ↑/↓ scroll · Esc back · q cancel · ? help\n";
// The screens with nothing to list end their message without a newline, so these hints start with
// two: one closes the message line and one leaves a blank line.
const std::string shortHints = "\n\n  Esc back · q cancel · ? help\n";

// Hints on a terminal narrower than their lines break between hints; how they
// break is pinned by the hint layout's own tests.
std::string hintsAt(const std::string& hints, int width) { return fitHints(hints, width); }

// A list's hints without the filter's: with no rows to filter, and where the
// filter's hint would cost a line of the page.
std::string unfiltered(std::string hints) {
  // The hints given must hold this text: when find returns npos, std::string::erase throws
  // std::out_of_range and the test fails rather than passing quietly.
  const std::string filter = " · / filter";
  return hints.erase(hints.find(filter), filter.size());
}

// The header for a page that fits: the coloured title line, the stage title and the selection name
// joined by "  ·  ", then a blank line, making three lines before the body.
std::string header(const std::string& title, const std::string& name = "laptop") {
  return "\x1b[38;2;157;143;217m  Ombrel\n\x1b[0m  " + title + "  ·  " + name + "\n\n";
}

// The header of a page that does not hold all of its text: where the page
// stands, at the right end of the first line of a screen `width` wide.
std::string header(const std::string& title, const std::string& position, int width) {
  // The position is counted in terminal cells, not bytes: the en dash takes three bytes in UTF-8
  // but one cell, so two is taken off when it appears. Only one dash is allowed for, which is all
  // a range like "1–18 of 30" has.
  const int cells = static_cast<int>(position.size()) - (position.find("–") != std::string::npos ? 2 : 0);
  // "  Ombrel" is eight cells, so padding of width − 10 − cells ends the position two cells short
  // of the edge. For "1–18 of 30" at width 80: 12 bytes, 10 cells, 60 spaces, 8 + 60 + 10 = 78.
  return "\x1b[38;2;157;143;217m  Ombrel\x1b[0m" + std::string(static_cast<std::size_t>(width - 10 - cells), ' ') +
         position + "\n\x1b[0m  " + title + "  ·  laptop\n\n";
}

// A model as start-up leaves it (height 28, width unknown), at `stage`.
model atStage(Stage stage) {
  // Only the fields the tests depend on are set; the rest of the model keeps whatever model's
  // default construction gives.
  model m;
  m.stage = stage;
  m.height = 28;
  m.selection.Name = "laptop";
  return m;
}

model withPreview(model m, std::string preview) {
  m.preview = std::move(preview);
  return m;
}

model withError(model m, std::string error) {
  m.errorText = std::move(error);
  return m;
}

model loading(model m) {
  m.loading = true;
  return m;
}

model sized(model m, int width, int height) {
  m.width = width;
  m.height = height;
  return m;
}

model scrolled(model m, int scroll) {
  m.scroll = scroll;
  return m;
}

model withStatus(model m, std::string status) {
  m.proposalStatus = std::move(status);
  return m;
}

// Rows labelled "row 0", "row 1", ...; the cursor on row `cursor`.
model withRows(model m, int count, int cursor) {
  // Row ids and labels both carry the index, and the third field, false, draws an empty tick box
  // "[ ]"; the ticks test shows true drawing "[✓]".
  for (int i = 0; i < count; ++i) m.rows.push_back({"id" + std::to_string(i), "row " + std::to_string(i), false});
  m.cursor = cursor;
  return m;
}

model withLabels(model m, std::vector<row> rows, int cursor) {
  m.rows = std::move(rows);
  m.cursor = cursor;
  return m;
}

// A row not under the cursor: four spaces of indent where the cursor row has "  › ", so both kinds
// line up.
std::string plainRow(const std::string& label) { return "    [ ] " + label + "\n"; }
// The cursor row is the whole line in the accent colour, with reset placed before the newline.
std::string cursorRow(const std::string& label) { return accent + "  › [ ] " + label + reset + "\n"; }

// Rows first to last of a withRows list, the cursor's among them.
std::string window(int first, int last, int cursor) {
  // Inclusive on both ends, so window(0, 17, 0) gives 18 rows, the page size at the start-up
  // height.
  std::string out;
  for (int i = first; i <= last; ++i) {
    std::string label = "row " + std::to_string(i);
    out += i == cursor ? cursorRow(label) : plainRow(label);
  }
  return out;
}

std::string numberedLines(int count) {
  std::string out;
  // Lines are joined by newlines with none after the last, as a preview's text arrives; View adds
  // the two-space indent and a newline to each, which shownLines reproduces.
  for (int i = 0; i < count; ++i) out += (i ? "\nline " : "line ") + std::to_string(i);
  return out;
}

std::string shownLines(int first, int last) {
  std::string out;
  for (int i = first; i <= last; ++i) out += "  line " + std::to_string(i) + "\n";
  return out;
}

// One expected screen: the trace name, the model given to View and the exact bytes it must return.
struct Case {
  const char* name;
  model m;
  std::string want;
};

// EXPECT_EQ lets every case run after a failure, and SCOPED_TRACE tags each failure with the
// case's name, so one run reports all mismatched screens.
void expectScreens(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(View(c.m), c.want);
  }
}

TEST(View, HeaderNamesTheStageAndTheSelection) {
  // Indexed by the stage's value, so these titles must stay in the enum's order and the enum must
  // count from zero; a new stage needs its title here, or titles[stage] runs past the array.
  const char* titles[] = {"Preset",
                          "Package sections",
                          "Optional app configs",
                          "Kernel, bootloader and extras",
                          "Flatpaks and optional services",
                          "Final preview",
                          "Config backups",
                          "Restore backup preview",
                          "Pending config updates",
                          "Config update diff",
                          "Save device preset",
                          "Past runs",
                          "Run transcript"};
  for (int number = stagePreset; number < stageCount; ++number) {
    const auto stage = static_cast<Stage>(number);
    SCOPED_TRACE(stage);
    model m = atStage(stage);
    m.selection.Name = "qel-ryzen";
    // rfind with position 0 only matches at the start, so this checks that the screen begins with
    // the header; the streamed screen shows the whole output on failure.
    EXPECT_EQ(View(m).rfind(header(titles[stage], "qel-ryzen"), 0), 0u) << View(m);
  }
}

// A line break in a declared title, a saved name or a row's label stays on
// its line of the screen: nothing below it moves down.
TEST(View, TextFromOutsideKeepsToItsLine) {
  // The catalog's offered titles are optional: a title is overridden only when both Offers and
  // Titles are present, which is why each layer is set here before Preset.
  model m = withLabels(atStage(stagePreset), {{"a", "two\nlines", false}}, 0);
  m.catalog.Offers = records::offers{};
  m.catalog.Offers->Titles = records::offeredTitles{};
  m.catalog.Offers->Titles->Preset = "My\npresets";
  m.selection.Name = "desk\ntop";
  // Each embedded newline turns into a space, both in the overridden title and the name on the
  // header line and in the row label, so the layout of every line below stays as it would be
  // without them.
  EXPECT_EQ(View(m), header("My presets", "desk top") + cursorRow("two lines") + selectionHints);
}

TEST(View, DeviceNameEntry) {
  model typing = atStage(stageDeviceName);
  typing.deviceName = "work-pc";
  const std::string body =
      "  Up to 48 lowercase letters, digits, hyphens or underscores.\n"
      "  Saves your selection locally. Existing names ask before replacement.\n\n"
      "  Enter save · Esc back · Ctrl+C cancel · F1 help\n";
  // The line after the hints holds the error, or just its two-space indent when there is none, so
  // the screen keeps the same number of lines whether an error is shown or not.
  expectScreens({
      {"empty name, no error: ends with a line of two blanks", atStage(stageDeviceName),
       header("Save device preset") + "  Name: _\n\n" + body + "  \n"},
      {"typed name with an error", withError(typing, "Name already exists"),
       header("Save device preset") + "  Name: work-pc_\n\n" + body + "  Name already exists\n"},
      {"no page, whatever the height", sized(typing, 80, 3),
       header("Save device preset") + "  Name: work-pc_\n\n" + body + "  \n"},
  });
}

// The keys that start a workflow from the final preview are the ones its
// hints name, so a new action cannot be left out of them.
TEST(View, FinalPreviewHintsNameEveryWorkflowKey) {
  // A single render at the default width of the start-up model, wide enough that each hint line
  // stays whole.
  const std::string screen = View(atStage(stagePreview));
  for (const Action& action : actions) {
    if (action.stage != stagePreview || action.workflow == Workflow::none) continue;
    // The key is narrowed to one char, so this check covers only keys whose codepoint is a single
    // ASCII byte.
    const std::string key(1, static_cast<char>(action.key.codepoint));
    SCOPED_TRACE(key);
    // Each hint begins a line or follows a " · ".
    const std::string hint = key + " ";
    // Matching the key followed by a space at a hint's start avoids finding the letter inside
    // another hint's words, such as the "a" in "save".
    const bool named = screen.find(" · " + hint) != std::string::npos || screen.find("\n  " + hint) != std::string::npos;
    EXPECT_TRUE(named) << screen;
  }
}

TEST(View, PreviewStages) {
  const model final = atStage(stagePreview);
  // A preview whose lines start with "---" and "+++" is drawn as a diff, each of those file header
  // lines in bold and ended by reset.
  const model diff = withPreview(atStage(stageProposalDiff), "--- a\n+++ b");
  // The file headers of a diff, in bold.
  const std::string diffHeaders = "  \x1b[1m--- a" + reset + "\n  \x1b[1m+++ b" + reset + "\n";
  // Cases pin several rules: status matches only the exact lower-case "stale"; an error goes below
  // the hints with its own line breaks kept and no indent after the first; loading hides both the
  // old preview and the error; and at width 14 the text wraps to 10 cells, so "alpha beta" fills a
  // line exactly.
  expectScreens({
      {"final preview", withPreview(final, "Plan\n\nstep one"),
       header("Final preview") + "  Plan\n  \n  step one\n" + finalPreviewHints},
      {"empty preview is one empty line", final, header("Final preview") + "  \n" + finalPreviewHints},
      {"backup preview", withPreview(atStage(stageBackupPreview), "restore x"),
       header("Restore backup preview") + "  restore x\n" + backupPreviewHints},
      {"diff, ready", withStatus(diff, "ready"), header("Config update diff") + diffHeaders + diffHints},
      {"diff, no status", diff, header("Config update diff") + diffHeaders + diffHints},
      {"diff, stale", withStatus(diff, "stale"), header("Config update diff") + diffHeaders + staleHints},
      {"diff, capital Stale is not stale", withStatus(diff, "Stale"),
       header("Config update diff") + diffHeaders + diffHints},
      {"error below the hints", withError(withPreview(final, "x"), "exit status 2"),
       header("Final preview") + "  x\n" + finalPreviewHints + "  exit status 2\n"},
      {"error of several lines written unchanged", withError(withPreview(final, "x"), "first\nsecond"),
       header("Final preview") + "  x\n" + finalPreviewHints + "  first\nsecond\n"},
      {"loading shows nothing else", loading(withError(withPreview(final, "old plan"), "exit status 1")),
       header("Final preview") + "  Preparing preview…\n"},
      {"loading at the diff", loading(diff), header("Config update diff") + "  Preparing preview…\n"},
      {"transcript", withPreview(atStage(stageRunTranscript), "Ombrel transcript\nWorkflow: configs"),
       header("Run transcript") + "  Ombrel transcript\n  Workflow: configs\n" + transcriptHints},
      {"transcript that cannot be read", withError(atStage(stageRunTranscript), "open x.log: Permission denied"),
       header("Run transcript") + "  \n" + transcriptHints + "  open x.log: Permission denied\n"},
      {"transcript loading", loading(atStage(stageRunTranscript)), header("Run transcript") + "  Preparing preview…\n"},
      {"lines wrapped to the width less four", withPreview(sized(final, 14, 28), "alpha beta gamma"),
       header("Final preview") + "  alpha beta\n  gamma\n" + hintsAt(finalPreviewHints, 14)},
  });
}

TEST(View, PreviewPageAndScroll) {
  // Thirty lines fill more than one page at any height shown, so every case gets a position in its
  // header.
  const model long30 = withPreview(atStage(stageBackupPreview), numberedLines(30));
  expectScreens({
      {"page of 18 at the start-up height", long30,
       header("Restore backup preview", "1–18 of 30", 80) + shownLines(0, 17) + backupPreviewHints},
      {"from scroll", scrolled(long30, 4), header("Restore backup preview", "5–22 of 30", 80) + shownLines(4, 21) + backupPreviewHints},
      {"last page is short", scrolled(long30, 25),
       header("Restore backup preview", "26–30 of 30", 80) + shownLines(25, 29) + backupPreviewHints},
      {"page of 5 at height 15", scrolled(sized(long30, 80, 15), 3),
       header("Restore backup preview", "4–8 of 30", 80) + shownLines(3, 7) + backupPreviewHints},
      {"page of 5 at height 4", sized(long30, 80, 4),
       header("Restore backup preview", "1–5 of 30", 80) + shownLines(0, 4) + backupPreviewHints},
      {"page of 6 at height 16", sized(long30, 80, 16),
       header("Restore backup preview", "1–6 of 30", 80) + shownLines(0, 5) + backupPreviewHints},
  });
}

TEST(View, ListStagesWithNothingToList) {
  const model backups = atStage(stageBackups);
  const model proposals = atStage(stageProposals);
  const std::string noBackups = "No config backups yet. Backups are created when existing configs are replaced.";
  const std::string noProposals = "No pending config updates. Use e from the final preview to update configs.";
  // Precedence pinned here: an error replaces everything, even while loading or with rows present;
  // loading replaces old rows; only with neither does the empty-list message appear. In each case
  // the filter hint is gone along with the rows.
  expectScreens({
      {"backups loading", loading(backups), header("Config backups") + "  Loading files…" + shortHints},
      {"backups loading with old rows", loading(withRows(backups, 3, 0)),
       header("Config backups") + "  Loading files…" + shortHints},
      {"backups failed", withError(backups, "exit status 2"), header("Config backups") + "  exit status 2" + shortHints},
      {"error wins over loading", loading(withError(backups, "boom")), header("Config backups") + "  boom" + shortHints},
      {"error with rows", withError(withRows(backups, 2, 0), "boom"), header("Config backups") + "  boom" + shortHints},
      {"multi-line error", withError(backups, "line one\nline two"),
       header("Config backups") + "  line one\nline two" + shortHints},
      {"no backups", backups, header("Config backups") + "  " + noBackups + shortHints},
      {"proposals loading", loading(proposals), header("Pending config updates") + "  Loading files…" + shortHints},
      {"no proposals", proposals, header("Pending config updates") + "  " + noProposals + shortHints},
      {"runs loading", loading(atStage(stageRuns)), header("Past runs") + "  Loading files…" + shortHints},
      {"no runs", atStage(stageRuns),
       header("Past runs") + "  No runs yet. Each workflow run leaves its transcript here to read." + shortHints},
      {"runs folder unreadable", withError(atStage(stageRuns), "Cannot read local/ombrel/runs: Permission denied"),
       header("Past runs") + "  Cannot read local/ombrel/runs: Permission denied" + shortHints},
  });
}

TEST(View, ListWindowFollowsTheCursor) {
  // 26 rows is more than the 18-row page at the start-up height, so the window has to move and the
  // header names the cursor's row.
  const model long26 = withRows(atStage(stageSections), 26, 0);
  auto at = [](model m, int cursor) {
    m.cursor = cursor;
    return m;
  };
  // The position counts rows from one: the cursor on index 25 reads "row 26 of 26".
  auto title = [](int row) { return header("Package sections", "row " + std::to_string(row) + " of 26", 80); };
  // Each case is a fresh model with only the cursor changed, so the window follows from the cursor
  // alone: it starts at zero while the cursor is on the first page, otherwise it ends on the
  // cursor, e.g. cursor 18 gives rows 1 to 18. With fewer rows than a page the header has no
  // position.
  expectScreens({
      {"cursor on the first page", long26, title(1) + window(0, 17, 0) + selectionHints},
      {"cursor on row 25", at(long26, 25), title(26) + window(8, 25, 25) + selectionHints},
      {"cursor back to row 24", at(long26, 24), title(25) + window(7, 24, 24) + selectionHints},
      {"cursor back to row 17", at(long26, 17), title(18) + window(0, 17, 17) + selectionHints},
      {"cursor on row 18", at(long26, 18), title(19) + window(1, 18, 18) + selectionHints},
      {"page of 5 at height 15", sized(at(long26, 2), 80, 15), title(3) + window(0, 4, 2) + selectionHints},
      {"page of 5 at height 15, cursor below", sized(at(long26, 9), 80, 15), title(10) + window(5, 9, 9) + selectionHints},
      {"page of 5 at height 1", sized(at(long26, 0), 80, 1), title(1) + window(0, 4, 0) + selectionHints},
      {"fewer rows than the page", withRows(atStage(stageConfigs), 3, 1),
       header("Optional app configs") + window(0, 2, 1) + selectionHints},
      {"no rows", atStage(stageConfigs), header("Optional app configs") + unfiltered(selectionHints)},
  });
}

TEST(View, ListRowsAndHints) {
  // Ticked and unticked rows are mixed so that the box and the cursor mark are each checked
  // independently.
  std::vector<row> ticks = {{"a", "Alpha", true}, {"b", "Beta", false}, {"c", "Gamma", true}};
  // The selection stages share their hints, and their screens never include the error text; the
  // backups, pending updates and past runs lists each name what Enter opens in their hints.
  expectScreens({
      {"ticks and the cursor", withLabels(atStage(stageKernel), ticks, 2),
       header("Kernel, bootloader and extras") + "    [✓] Alpha\n    [ ] Beta\n" + accent + "  › [✓] Gamma" + reset +
           "\n" + selectionHints},
      {"preset stage", withLabels(atStage(stagePreset), ticks, 0),
       header("Preset") + accent + "  › [✓] Alpha" + reset + "\n    [ ] Beta\n    [✓] Gamma\n" + selectionHints},
      {"selection stages never show the error", withError(withLabels(atStage(stageFlatpaks), ticks, 1), "boom"),
       header("Flatpaks and optional services") + "    [✓] Alpha\n" + accent + "  › [ ] Beta" + reset +
           "\n    [✓] Gamma\n" + selectionHints},
      {"backups", withRows(atStage(stageBackups), 2, 1),
       header("Config backups") + window(0, 1, 1) + backupHints},
      {"backup rows are not cut on a narrow terminal",
       sized(withLabels(atStage(stageBackups), {{"b1", "2026-12-14 kitty, waybar, fuzzel", false}}, 0), 11, 28),
       header("Config backups") + cursorRow("2026-12-14 kitty, waybar, fuzzel") + hintsAt(unfiltered(backupHints), 11)},
      {"proposals", withRows(atStage(stageProposals), 2, 0),
       header("Pending config updates") + window(0, 1, 0) + proposalHints},
      {"runs", withRows(atStage(stageRuns), 2, 1), header("Past runs") + window(0, 1, 1) + runHints},
  });
}

TEST(View, ProposalRowsCutToTheWidth) {
  // This label is 38 cells, and 46 with the eight-cell "    [ ] " prefix, so it fits exactly when
  // the width is 48.
  const std::string label = "kitty: Update kitty.conf from upstream";
  const std::vector<row> rows = {{"p1", label, false}, {"p2", label, false}};
  const model proposals = withLabels(atStage(stageProposals), rows, 1);
  const std::string title = header("Pending config updates");
  // Each of these CJK characters takes two cells, so a cut can fall in the middle of one and it
  // has to be dropped whole.
  const std::vector<row> wide = {{"p1", "日本語の設定ファイル", false}, {"p2", "ab日本", false}};
  // Pending update rows are cut to width − 2 cells with the ellipsis counted, e.g. width 20 gives
  // 8 + 9 + 1 = 18; at width 10 they stay whole. At width 16, 6 cells remain after the prefix:
  // "日本…" takes 5 because adding 語 would make 7, while "ab日本" takes exactly 6 and stays whole.
  expectScreens({
      {"width unknown: whole", proposals, title + plainRow(label) + cursorRow(label) + proposalHints},
      {"width 10: whole", sized(proposals, 10, 28),
       title + plainRow(label) + cursorRow(label) + hintsAt(unfiltered(proposalHints), 10)},
      {"width 11: nine cells", sized(proposals, 11, 28),
       title + "    [ ] …\n" + accent + "  › [ ] …" + reset + "\n" + hintsAt(unfiltered(proposalHints), 11)},
      {"width 20: eighteen cells", sized(proposals, 20, 28),
       title + "    [ ] kitty: Up…\n" + accent + "  › [ ] kitty: Up…" + reset + "\n" + hintsAt(unfiltered(proposalHints), 20)},
      {"row that fits exactly is whole", sized(proposals, 48, 28),
       title + plainRow(label) + cursorRow(label) + hintsAt(proposalHints, 48)},
      {"one cell short", sized(proposals, 47, 28),
       title + "    [ ] kitty: Update kitty.conf from upstre…\n" + accent +
           "  › [ ] kitty: Update kitty.conf from upstre…" + reset + "\n" + hintsAt(proposalHints, 47)},
      {"a wide character that would pass the edge is dropped", sized(withLabels(atStage(stageProposals), wide, 0), 16, 28),
       title + accent + "  › [ ] 日本…" + reset + "\n" + "    [ ] ab日本\n" + hintsAt(unfiltered(proposalHints), 16)},
      {"wide characters are never split", sized(withLabels(atStage(stageProposals), wide, 1), 15, 28),
       title + "    [ ] 日本…\n" + accent + "  › [ ] ab日…" + reset + "\n" + hintsAt(unfiltered(proposalHints), 15)},
  });
}

}  // namespace
}  // namespace wizard

namespace wizard {
namespace {

// Splits the screen at each newline; the final newline View writes ends the loop without adding an
// empty entry, so indexes match screen rows from zero.
std::vector<std::string> screenLines(const model& m) {
  std::vector<std::string> lines;
  const std::string screen = View(m);
  for (std::size_t start = 0; start < screen.size();) {
    const std::size_t end = screen.find('\n', start);
    lines.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Goes through filterRows, as typing a filter would, so the rows and cursor are those filterRows
// leaves rather than ones set by hand.
model filtered(model m, const std::string& text) {
  filterRows(m, text);
  return m;
}

model helpOpen(model m) {
  m.help = true;
  return m;
}

model named(model m, std::string name) {
  m.deviceName = std::move(name);
  return m;
}

// The cursor stands on the line a screen reader should read, on the screen
// View draws: the row under the cursor mark, wherever the window stands and
// whatever takes lines from the page; the first line of a preview's page;
// the name entry, right after the name; the help's first line.
TEST(CursorPlace, StandsWhereAScreenReaderShouldRead) {
  // A local type that hides the file's Case: it checks a line prefix and a column in place of a
  // whole screen.
  struct Case {
    const char* name;
    model m;
    std::string line;  // the line under the cursor starts with it
    int column;
  };
  // A list's column is 0, the start of the line, which begins with the accent escape. The name
  // entry's column counts the cells of "  Name: " plus the name, so it lands on the underscore: 8
  // when empty, 14 after "desk-2".
  const Case cases[] = {
      {"list, cursor on the first page", withRows(atStage(stageSections), 30, 4), accent + "  › [ ] row 4", 0},
      {"list, cursor on the first row", withRows(atStage(stageSections), 30, 0), accent + "  › [ ] row 0", 0},
      {"list scrolled: the cursor's row is the window's last", withRows(atStage(stageSections), 30, 25),
       accent + "  › [ ] row 25", 0},
      {"list on a narrow screen, whose hints take rows from the page", sized(withRows(atStage(stageSections), 30, 20), 30, 20),
       accent + "  › [ ] row 20", 0},
      {"list under a filter", filtered(withRows(atStage(stageSections), 30, 21), "row 2"), accent + "  › [ ] row 21", 0},
      {"a list of backups", withRows(atStage(stageBackups), 3, 2), accent + "  › [ ] row 2", 0},
      {"preview at the top", withPreview(atStage(stagePreview), numberedLines(40)), "  line 0", 0},
      {"preview scrolled", scrolled(withPreview(atStage(stageBackupPreview), numberedLines(40)), 12), "  line 12", 0},
      {"preview loading", loading(atStage(stagePreview)), "  Preparing preview", 0},
      {"a list that is loading", loading(atStage(stageProposals)), "  Loading files", 0},
      {"name entry, empty", named(atStage(stageDeviceName), ""), "  Name: _", 8},
      {"name entry, after the name", named(atStage(stageDeviceName), "desk-2"), "  Name: desk-2_", 14},
      {"help", helpOpen(withRows(atStage(stageSections), 30, 25)), "  ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // cursorPlace is computed separately from View, so its row is checked against the lines View
    // actually draws for the same model.
    const tui::CursorPlace place = cursorPlace(c.m);
    const std::vector<std::string> lines = screenLines(c.m);
    // ASSERT rather than EXPECT: a row past the screen's end would make the index below read out
    // of range.
    ASSERT_LT(static_cast<std::size_t>(place.row), lines.size());
    EXPECT_TRUE(lines[static_cast<std::size_t>(place.row)].starts_with(c.line)) << lines[static_cast<std::size_t>(place.row)];
    EXPECT_EQ(place.column, c.column);
  }
  // The help's first line is the first line under the header.
  const model help = helpOpen(withRows(atStage(stageSections), 30, 25));
  // Row 3 is the first line after the header's three lines (title line, stage line, blank line);
  // the help text appears there even though the list behind it has its cursor on row 25.
  EXPECT_EQ(cursorPlace(help).row, 3);
  EXPECT_NE(screenLines(help)[3], "");
}

}  // namespace
}  // namespace wizard
