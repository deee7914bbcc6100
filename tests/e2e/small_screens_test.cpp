// Every stage on small terminals, exactly as a person sees it: the hints
// break between hints and never lose a key name; and the filter and the key
// help at a roomy and at the small sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace e2e {
namespace {

// Terminal width in columns, then height in rows, in the order Wizard takes them; sizeName turns
// {50, 15} into "50x15" for trace messages.
struct Size {
  int width, height;
};

// The screen's rows, without the empty ones at its foot.
std::vector<std::string> shown(PtyProcess& term) {
  // Rows come from the virtual screen as full-width strings padded with spaces.
  std::vector<std::string> rows = term.screen().rows();
  // Trims each row's trailing spaces. An all-space row has find_last_not_of return npos, and npos
  // + 1 wraps to 0, so erase(0) leaves it empty rather than throwing. For example, "  Ombrel" plus
  // padding becomes "  Ombrel".
  for (std::string& r : rows) r.erase(r.find_last_not_of(' ') + 1);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  // Only the blank rows at the foot are dropped. Blank rows between content stay, which is why the
  // restore preview tables list two "" rows in a row and why no table lists the unused rows below
  // its hints.
  return rows;
}

// Retries the comparison through waitUntil so that a frame still being drawn does not fail the
// test. It returns a gtest AssertionResult so EXPECT_TRUE can print the screen actually seen when
// the match fails.
testing::AssertionResult screenIs(PtyProcess& term, const std::vector<std::string>& want) {
  // The frame may still be on its way.
  term.waitUntil([&](const VirtualScreen&) { return shown(term) == want; });
  // The verdict rests on this fresh read, not on what waitUntil returned. A screen that never
  // settles on the wanted rows still fails here, with its last state printed.
  const std::vector<std::string> got = shown(term);
  if (got == want) return testing::AssertionSuccess();
  auto failure = testing::AssertionFailure() << "the screen:\n";
  // Each row is printed quoted and comma-ended, the same form the expected tables below use, so a
  // changed screen can be compared with them line for line.
  for (const std::string& r : got) failure << "\"" << r << "\",\n";
  return failure;
}

std::string sizeName(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// One step of the walk: the key, the stage it leads to, and a text that shows
// once the stage's list or preview has come.
struct Step {
  // Keys sent before waiting for the stage. Empty means send nothing, which is used only for the
  // first step, because the wizard opens on its first stage by itself.
  std::string key;
  // Stage heading that waitStage must find before the screen is checked.
  std::string title;
  // A text from the stage's list or preview. Waiting for it keeps the comparison from running
  // against a stage whose heading is drawn but whose body is still empty.
  std::string ready;
};

// The walk goes forward with Enter ("\r") through five list stages to the final preview. From
// there "u" opens the backups, Enter previews one and two Esc ("\x1b") presses come back. "p" does
// the same round for pending updates, and "n" ends on the save form. The 15 steps line up by index
// with the 15 screens in each EveryStage table.
const std::vector<Step> walk = {
    {"", "Preset", "Device: bare"},
    {"\r", "Package sections", "base"},
    {"\r", "Optional app configs", "Editor settings"},
    {"\r", "Kernel, bootloader and extras", "Kernel: generic binary"},
    {"\r", "Flatpaks and optional services", "Flatpak: Notes"},
    {"\r", "Final preview", "Plan for the selection"},
    {"u", "Config backups", "2025-03-01-configs"},
    {"\r", "Restore backup preview", "Restore plan for"},
    {"\x1b", "Config backups", "2025-03-01-configs"},
    {"\x1b", "Final preview", "Plan for the selection"},
    {"p", "Pending config updates", "editor-update"},
    {"\r", "Config update diff", "Status: ready"},
    {"\x1b", "Pending config updates", "editor-update"},
    {"\x1b", "Final preview", "Plan for the selection"},
    {"n", "Save device preset", "Name: _"},
};

// For each step it sends the key, waits for the heading, waits for the ready text, then checks the
// whole screen. Doing it in that order means a mismatch shows a finished frame and not one half
// drawn.
void walkEveryStage(Size size, const std::vector<std::vector<std::string>>& screens) {
  // Puts the size, such as "40x12", into every failure message from this walk.
  SCOPED_TRACE(sizeName(size));
  Repo repo;
  // Each walk starts from a fresh Repo and Wizard, so no selection carries over from another test
  // or size.
  Wizard w(repo, size.width, size.height);
  for (std::size_t i = 0; i < walk.size(); ++i) {
    const Step& step = walk[i];
    // Adds the stage title to failure messages, so a wrong screen names where in the walk it
    // happened.
    SCOPED_TRACE(step.title);
    if (!step.key.empty()) w.term.send(step.key);
    // ASSERT rather than EXPECT: if a stage never appears, later keys would land on the wrong
    // stage, so the walk stops here.
    ASSERT_TRUE(w.waitStage(step.title));
    ASSERT_TRUE(w.waitText(step.ready));
    // A table shorter than the walk compares the extra steps against an empty screen. That can
    // only pass on a blank terminal, so a missing entry fails and prints the screen to add.
    EXPECT_TRUE(screenIs(w.term, i < screens.size() ? screens[i] : std::vector<std::string>{}));
  }
  // Ctrl+C cancels from the save form, and the process is expected to exit with status 0.
  w.term.send(keys::ctrlC);
  EXPECT_EQ(w.exitStatus(), 0);
}

// At 50 columns, list rows are cut at the right edge ("portable build sett"), while hints wrap
// only between whole hints. Examples are "/ filter" ending one line and "Esc back" starting the
// next. On the final preview, eleven keys take six hint rows and the header shows "1–2 of 7".
TEST(SmallScreens, EveryStageAt50x15) {
  const std::vector<std::vector<std::string>> screens = {
      {
          "  Ombrel",
          "  Preset  ·",
          "",
          "  › [✓] Stock — binary kernel, portable build sett",
          "    [ ] Qel's Ryzen — current Zen 5 tuning, custom",
          "    [ ] Device: bare (stock)",
          "",
          "  ↑/↓ move · Space select · Enter next · / filter",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Package sections  ·",
          "",
          "  › [✓] base",
          "    [ ] desktop",
          "    [ ] tidewm (optional)",
          "",
          "  ↑/↓ move · Space select · Enter next · / filter",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Optional app configs  ·",
          "",
          "  › [ ] Editor settings",
          "    [ ] Terminal colours",
          "",
          "  ↑/↓ move · Space select · Enter next · / filter",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel                             row 1 of 11",
          "  Kernel, bootloader and extras  ·",
          "",
          "  › [✓] Kernel: generic binary",
          "    [ ] Kernel: custom + generic binary fallback",
          "    [✓] Bootloader: keep existing",
          "    [ ] Bootloader: optional Limine",
          "",
          "  ↑/↓ move · Space select · Enter next · / filter",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Flatpaks and optional services  ·",
          "",
          "  › [ ] Flatpak: Notes (office)",
          "    [ ] Audio server",
          "    [ ] Network manager",
          "    [ ] Power profiles",
          "",
          "  ↑/↓ move · Space select · Enter next · / filter",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel                                1–2 of 7",
          "  Final preview  ·",
          "",
          "  Plan for the selection",
          "  w01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11",
          "",
          "  ↑/↓ scroll · Esc back · Enter save",
          "  n save device · r full restore · a configs",
          "  e update configs · i packages · f Flatpaks",
          "  v services · l runs · b bootloader",
          "  p pending updates · u config backups · q cancel",
          "  ? help",
      },
      {
          "  Ombrel",
          "  Config backups  ·",
          "",
          "  › [ ] 2025-03-01-configs — 3 files",
          "    [ ] 2025-02-01-configs — 0 files",
          "",
          "  ↑/↓ move · Enter preview backup · / filter",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Restore backup preview  ·",
          "",
          "  Restore plan for 2025-03-01-configs",
          "  would restore its files",
          "",
          "",
          "  ↑/↓ scroll · Esc back",
          "  Enter restore with confirmation · q cancel",
          "  ? help",
      },
      {
          "  Ombrel",
          "  Config backups  ·",
          "",
          "  › [ ] 2025-03-01-configs — 3 files",
          "    [ ] 2025-02-01-configs — 0 files",
          "",
          "  ↑/↓ move · Enter preview backup · / filter",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel                                1–2 of 7",
          "  Final preview  ·",
          "",
          "  Plan for the selection",
          "  w01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11",
          "",
          "  ↑/↓ scroll · Esc back · Enter save",
          "  n save device · r full restore · a configs",
          "  e update configs · i packages · f Flatpaks",
          "  v services · l runs · b bootloader",
          "  p pending updates · u config backups · q cancel",
          "  ? help",
      },
      {
          "  Ombrel",
          "  Pending config updates  ·",
          "",
          "  › [ ] editor-update [ready]",
          "    [ ] terminal-update [stale]",
          "",
          "  ↑/↓ move · Enter preview diff · / filter",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel                                1–3 of 6",
          "  Config update diff  ·",
          "",
          "  Proposal editor-update",
          "  Target: somewhere",
          "  Status: ready",
          "",
          "  ↑/↓ scroll · Esc back",
          "  Enter accept with confirmation · q cancel",
          "  ? help",
      },
      {
          "  Ombrel",
          "  Pending config updates  ·",
          "",
          "  › [ ] editor-update [ready]",
          "    [ ] terminal-update [stale]",
          "",
          "  ↑/↓ move · Enter preview diff · / filter",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel                                1–2 of 7",
          "  Final preview  ·",
          "",
          "  Plan for the selection",
          "  w01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11",
          "",
          "  ↑/↓ scroll · Esc back · Enter save",
          "  n save device · r full restore · a configs",
          "  e update configs · i packages · f Flatpaks",
          "  v services · l runs · b bootloader",
          "  p pending updates · u config backups · q cancel",
          "  ? help",
      },
      {
          "  Ombrel",
          "  Save device preset  ·",
          "",
          "  Name: _",
          "",
          "  Up to 48 lowercase letters, digits, hyphens or u",
          "  Saves your selection locally. Existing names ask",
          "",
          "  Enter save · Esc back · Ctrl+C cancel · F1 help",
      },
  };
  // Runs the walk at 50x15 with the screens above, one per step.
  walkEveryStage({50, 15}, screens);
}

// At 40 columns, the same hints regroup into narrower lines: "Enter next" ends the first line and
// "/ filter" moves down. On the final preview the seven hint rows fill all 12 rows and leave room
// for one plan line, so the header shows "1–1 of 8". The save form's "F1 help" drops to its own
// row.
TEST(SmallScreens, EveryStageAt40x12) {
  const std::vector<std::vector<std::string>> screens = {
      {
          "  Ombrel",
          "  Preset  ·",
          "",
          "  › [✓] Stock — binary kernel, portable",
          "    [ ] Qel's Ryzen — current Zen 5 tuni",
          "    [ ] Device: bare (stock)",
          "",
          "  ↑/↓ move · Space select · Enter next",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Package sections  ·",
          "",
          "  › [✓] base",
          "    [ ] desktop",
          "    [ ] tidewm (optional)",
          "",
          "  ↑/↓ move · Space select · Enter next",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Optional app configs  ·",
          "",
          "  › [ ] Editor settings",
          "    [ ] Terminal colours",
          "",
          "  ↑/↓ move · Space select · Enter next",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel                   row 1 of 11",
          "  Kernel, bootloader and extras  ·",
          "",
          "  › [✓] Kernel: generic binary",
          "    [ ] Kernel: custom + generic binary",
          "    [✓] Bootloader: keep existing",
          "    [ ] Bootloader: optional Limine",
          "",
          "  ↑/↓ move · Space select · Enter next",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Flatpaks and optional services  ·",
          "",
          "  › [ ] Flatpak: Notes (office)",
          "    [ ] Audio server",
          "    [ ] Network manager",
          "    [ ] Power profiles",
          "",
          "  ↑/↓ move · Space select · Enter next",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel                      1–1 of 8",
          "  Final preview  ·",
          "",
          "  Plan for the selection",
          "",
          "  ↑/↓ scroll · Esc back · Enter save",
          "  n save device · r full restore",
          "  a configs · e update configs",
          "  i packages · f Flatpaks · v services",
          "  l runs · b bootloader",
          "  p pending updates · u config backups",
          "  q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Config backups  ·",
          "",
          "  › [ ] 2025-03-01-configs — 3 files",
          "    [ ] 2025-02-01-configs — 0 files",
          "",
          "  ↑/↓ move · Enter preview backup",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Restore backup preview  ·",
          "",
          "  Restore plan for 2025-03-01-configs",
          "  would restore its files",
          "",
          "",
          "  ↑/↓ scroll · Esc back",
          "  Enter restore with confirmation",
          "  q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Config backups  ·",
          "",
          "  › [ ] 2025-03-01-configs — 3 files",
          "    [ ] 2025-02-01-configs — 0 files",
          "",
          "  ↑/↓ move · Enter preview backup",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel                      1–1 of 8",
          "  Final preview  ·",
          "",
          "  Plan for the selection",
          "",
          "  ↑/↓ scroll · Esc back · Enter save",
          "  n save device · r full restore",
          "  a configs · e update configs",
          "  i packages · f Flatpaks · v services",
          "  l runs · b bootloader",
          "  p pending updates · u config backups",
          "  q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Pending config updates  ·",
          "",
          "  › [ ] editor-update [ready]",
          "    [ ] terminal-update [stale]",
          "",
          "  ↑/↓ move · Enter preview diff",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel                      1–3 of 6",
          "  Config update diff  ·",
          "",
          "  Proposal editor-update",
          "  Target: somewhere",
          "  Status: ready",
          "",
          "  ↑/↓ scroll · Esc back",
          "  Enter accept with confirmation",
          "  q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Pending config updates  ·",
          "",
          "  › [ ] editor-update [ready]",
          "    [ ] terminal-update [stale]",
          "",
          "  ↑/↓ move · Enter preview diff",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel                      1–1 of 8",
          "  Final preview  ·",
          "",
          "  Plan for the selection",
          "",
          "  ↑/↓ scroll · Esc back · Enter save",
          "  n save device · r full restore",
          "  a configs · e update configs",
          "  i packages · f Flatpaks · v services",
          "  l runs · b bootloader",
          "  p pending updates · u config backups",
          "  q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Save device preset  ·",
          "",
          "  Name: _",
          "",
          "  Up to 48 lowercase letters, digits, hy",
          "  Saves your selection locally. Existing",
          "",
          "  Enter save · Esc back · Ctrl+C cancel",
          "  F1 help",
      },
  };
  // Runs the same walk at 40x12. Only the expected screens differ from the 50x15 test.
  walkEveryStage({40, 12}, screens);
}

// The filter and the key help on the Flatpak stage: what is typed narrows the
// rows, a tick made under the filter stays when it is cleared, and the help
// lists the stage's keys until a key closes it.
struct FilterScreens {
  // Terminal size the wizard is started with for this filter and help run.
  Size size;
  // Six expected screens, indexed 0 to 5 in the order filterAndHelp checks them. Index 3 is
  // checked twice.
  std::vector<std::vector<std::string>> screens;
};

// Index 0 is the empty filter, 1 after typing "pro", 2 with the filter kept and the row ticked,
// and 3 with the filter cleared. Index 3 is checked again once the help closes, 4 is the open help
// and 5 is a filter with no match.
void filterAndHelp(const FilterScreens& c) {
  SCOPED_TRACE(sizeName(c.size));
  // Same guard as in the walk: an index past the table yields an empty screen, so a short table
  // fails with the real screen printed.
  auto screen = [&](std::size_t i) { return i < c.screens.size() ? c.screens[i] : std::vector<std::string>{}; };
  Repo repo;
  Wizard w(repo, c.size.width, c.size.height);
  ASSERT_TRUE(w.waitStage("Preset"));
  // Presses Enter through the four earlier stages. The titles are the stages each Enter must
  // reach, so a skipped or stuck stage stops the test at that step.
  for (const char* title : {"Package sections", "Optional app configs", "Kernel, bootloader and extras",
                            "Flatpaks and optional services"}) {
    ASSERT_TRUE(w.pressToStage(keys::enter, title));
  }
  // Waits for the last row so the filter opens on a complete list of four rows. Otherwise the "4
  // of 4" count could be checked against a partial one.
  ASSERT_TRUE(w.waitText("Power profiles"));
  // "/" opens the filter. The count starts at all rows, "4 of 4".
  ASSERT_TRUE(w.sendAndDrain("/"));
  EXPECT_TRUE(screenIs(w.term, screen(0)));
  // "p", "r" and "o" are text here, not keys of the stage.
  ASSERT_TRUE(w.sendAndDrain("p"));
  ASSERT_TRUE(w.sendAndDrain("r"));
  ASSERT_TRUE(w.sendAndDrain("o"));
  // Only "Power profiles" contains "pro", so one row shows and the line reads "pro_  ·  1 of 4".
  // The trailing underscore marks that the filter is still being typed.
  EXPECT_TRUE(screenIs(w.term, screen(1)));
  // Enter keeps the filter but leaves typing mode. In screen 2 the underscore is gone and the
  // normal stage hints are back.
  ASSERT_TRUE(w.sendAndDrain(keys::enter));
  // Ticks the one visible row and requires its mark to read "[✓]".
  ASSERT_TRUE(w.toggle("Power profiles", "[✓]"));
  EXPECT_TRUE(screenIs(w.term, screen(2)));
  // Opening the filter and pressing Esc clears it. Screen 3 shows all four rows with the tick kept
  // and the cursor still on "Power profiles", the fourth row.
  ASSERT_TRUE(w.sendAndDrain("/"));
  ASSERT_TRUE(w.sendAndDrain(keys::escape));
  EXPECT_TRUE(screenIs(w.term, screen(3)));
  // "?" opens the help. At 100x30 every key fits; at 50x15 and 40x12 the list is cut and its
  // footer names ↑/↓ for scrolling.
  ASSERT_TRUE(w.sendAndDrain("?"));
  EXPECT_TRUE(screenIs(w.term, screen(4)));
  // Any key closes the help without acting: Space ticks nothing.
  ASSERT_TRUE(w.sendAndDrain(" "));
  // Screen 3 again: the help closed, and the Space that closed it changed no tick.
  EXPECT_TRUE(screenIs(w.term, screen(3)));
  ASSERT_TRUE(w.sendAndDrain("/"));
  // The text arrives as one paste and is sent with plain send. Any wait for the result falls to
  // screenIs's retry.
  w.term.send(keys::paste("zzz"));
  // "zzz" matches nothing, so the list area holds a message instead of rows and the count reads "0
  // of 4".
  EXPECT_TRUE(screenIs(w.term, screen(5)));
  // Cancels while the filter is still being typed and expects a 0 exit status, as at the end of
  // the walk.
  w.term.send(keys::ctrlC);
  EXPECT_EQ(w.exitStatus(), 0);
}

// At 100 columns every hint line fits on one row. The help shows every key through Ctrl+C and ends
// with "Any key closes this help."
TEST(SmallScreens, FilterAndHelpAt100x30) {
  const std::vector<std::vector<std::string>> screens = {
      {
          "  Ombrel",
          "  Flatpaks and optional services  ·",
          "",
          "  › [ ] Flatpak: Notes (office)",
          "    [ ] Audio server",
          "    [ ] Network manager",
          "    [ ] Power profiles",
          "",
          "  Filter: _  ·  4 of 4",
          "  Enter keep filter · Esc clear filter · ↑/↓ move · F1 help",
      },
      {
          "  Ombrel",
          "  Flatpaks and optional services  ·",
          "",
          "  › [ ] Power profiles",
          "",
          "  Filter: pro_  ·  1 of 4",
          "  Enter keep filter · Esc clear filter · ↑/↓ move · F1 help",
      },
      {
          "  Ombrel",
          "  Flatpaks and optional services  ·",
          "",
          "  › [✓] Power profiles",
          "",
          "  Filter: pro  ·  1 of 4",
          "  ↑/↓ move · Space select · Enter next · / filter · Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Flatpaks and optional services  ·",
          "",
          "    [ ] Flatpak: Notes (office)",
          "    [ ] Audio server",
          "    [ ] Network manager",
          "  › [✓] Power profiles",
          "",
          "  ↑/↓ move · Space select · Enter next · / filter · Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Flatpaks and optional services  ·",
          "",
          "  ↑ k        row up",
          "  ↓ j        row down",
          "  PgUp PgDn  a page up or down",
          "  Home End   first or last row",
          "  Space      tick or untick the row",
          "  Enter      show the final preview",
          "  Esc        previous stage",
          "  /          filter the rows",
          "  ? F1       this help",
          "  q          cancel without saving",
          "  Ctrl+C     cancel without saving",
          "",
          "  Any key closes this help.",
      },
      {
          "  Ombrel",
          "  Flatpaks and optional services  ·",
          "",
          "  No row matches the filter.",
          "",
          "  Filter: zzz_  ·  0 of 4",
          "  Enter keep filter · Esc clear filter · ↑/↓ move · F1 help",
      },
  };
  // Checks the filter and help at the roomy size.
  filterAndHelp({{100, 30}, screens});
}

// At 15 rows only three of the four rows fit above the filter line, so the header shows "row 1 of
// 4". Under the "pro" filter it reads "row 4 of 4", the position of "Power profiles" among all
// rows, and keeps that with no match. "F1 help" wraps to its own row, and the help stops after "q"
// with a scroll footer.
TEST(SmallScreens, FilterAndHelpAt50x15) {
  const std::vector<std::vector<std::string>> screens = {
      {
          "  Ombrel                              row 1 of 4",
          "  Flatpaks and optional services  ·",
          "",
          "  › [ ] Flatpak: Notes (office)",
          "    [ ] Audio server",
          "    [ ] Network manager",
          "",
          "  Filter: _  ·  4 of 4",
          "  Enter keep filter · Esc clear filter · ↑/↓ move",
          "  F1 help",
      },
      {
          "  Ombrel                              row 4 of 4",
          "  Flatpaks and optional services  ·",
          "",
          "  › [ ] Power profiles",
          "",
          "  Filter: pro_  ·  1 of 4",
          "  Enter keep filter · Esc clear filter · ↑/↓ move",
          "  F1 help",
      },
      {
          "  Ombrel                              row 4 of 4",
          "  Flatpaks and optional services  ·",
          "",
          "  › [✓] Power profiles",
          "",
          "  Filter: pro  ·  1 of 4",
          "  ↑/↓ move · Space select · Enter next · / filter",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Flatpaks and optional services  ·",
          "",
          "    [ ] Flatpak: Notes (office)",
          "    [ ] Audio server",
          "    [ ] Network manager",
          "  › [✓] Power profiles",
          "",
          "  ↑/↓ move · Space select · Enter next · / filter",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Flatpaks and optional services  ·",
          "",
          "  ↑ k        row up",
          "  ↓ j        row down",
          "  PgUp PgDn  a page up or down",
          "  Home End   first or last row",
          "  Space      tick or untick the row",
          "  Enter      show the final preview",
          "  Esc        previous stage",
          "  /          filter the rows",
          "  ? F1       this help",
          "  q          cancel without saving",
          "",
          "  ↑/↓ scroll · any other key closes",
      },
      {
          "  Ombrel                              row 4 of 4",
          "  Flatpaks and optional services  ·",
          "",
          "  No row matches the filter.",
          "",
          "  Filter: zzz_  ·  0 of 4",
          "  Enter keep filter · Esc clear filter · ↑/↓ move",
          "  F1 help",
      },
  };
  // Checks the filter and help at 50x15.
  filterAndHelp({{50, 15}, screens});
}

// At 40x12 the filter hints split after "Esc clear filter", and the help has room only down to
// "Esc". The other keys are left to scrolling, per its footer.
TEST(SmallScreens, FilterAndHelpAt40x12) {
  const std::vector<std::vector<std::string>> screens = {
      {
          "  Ombrel                    row 1 of 4",
          "  Flatpaks and optional services  ·",
          "",
          "  › [ ] Flatpak: Notes (office)",
          "    [ ] Audio server",
          "    [ ] Network manager",
          "",
          "  Filter: _  ·  4 of 4",
          "  Enter keep filter · Esc clear filter",
          "  ↑/↓ move · F1 help",
      },
      {
          "  Ombrel                    row 4 of 4",
          "  Flatpaks and optional services  ·",
          "",
          "  › [ ] Power profiles",
          "",
          "  Filter: pro_  ·  1 of 4",
          "  Enter keep filter · Esc clear filter",
          "  ↑/↓ move · F1 help",
      },
      {
          "  Ombrel                    row 4 of 4",
          "  Flatpaks and optional services  ·",
          "",
          "  › [✓] Power profiles",
          "",
          "  Filter: pro  ·  1 of 4",
          "  ↑/↓ move · Space select · Enter next",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Flatpaks and optional services  ·",
          "",
          "    [ ] Flatpak: Notes (office)",
          "    [ ] Audio server",
          "    [ ] Network manager",
          "  › [✓] Power profiles",
          "",
          "  ↑/↓ move · Space select · Enter next",
          "  Esc back · q cancel · ? help",
      },
      {
          "  Ombrel",
          "  Flatpaks and optional services  ·",
          "",
          "  ↑ k        row up",
          "  ↓ j        row down",
          "  PgUp PgDn  a page up or down",
          "  Home End   first or last row",
          "  Space      tick or untick the row",
          "  Enter      show the final preview",
          "  Esc        previous stage",
          "",
          "  ↑/↓ scroll · any other key closes",
      },
      {
          "  Ombrel                    row 4 of 4",
          "  Flatpaks and optional services  ·",
          "",
          "  No row matches the filter.",
          "",
          "  Filter: zzz_  ·  0 of 4",
          "  Enter keep filter · Esc clear filter",
          "  ↑/↓ move · F1 help",
      },
  };
  // Checks the filter and help at 40x12, the smallest size tested.
  filterAndHelp({{40, 12}, screens});
}

}  // namespace
}  // namespace e2e
