// What a person sees on each stage, read back through a terminal emulator at
// a roomy and a small terminal size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e.hpp"

namespace e2e {
namespace {

using testsupport::Colour;

struct Size {
  int width, height;
};

std::string sizeName(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// Rows or preview lines shown at once for a terminal `height` lines high.
int page(int height) { return std::max(height - 10, 5); }

// The first `cells` characters of `text`: every character on these screens
// takes one cell.
std::string cut(const std::string& text, int cells) {
  std::size_t at = 0;
  for (int n = 0; n < cells && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

const std::string listHints = "  ↑/↓ move · Space select · Enter next · / filter · Esc back · q cancel · ? help";
const std::vector<std::string> previewHints = {
    "  ↑/↓ scroll · Esc back · Enter save · n save device · r full restore",
    "  a configs · e update configs · i packages · f Flatpaks · v services · l runs",
    "  b bootloader · p pending updates · u config backups · q cancel · ? help",
};

// The header; on a page that does not hold all of its text, `position` says
// where the page stands, at the right end of the first line.
testing::AssertionResult headerIs(PtyProcess& term, const std::string& title, const std::string& position = "",
                                  int positionCells = 0) {
  const VirtualScreen& s = term.screen();
  const std::string first =
      position.empty() ? "  Ombrel" : "  Ombrel" + std::string(s.width() - 10 - positionCells, ' ') + position;
  if (s.row(0) != first || s.row(1) != "  " + title + "  ·" || !s.row(2).empty()) {
    return testing::AssertionFailure() << "header of " << title << ":\n" << s.text();
  }
  for (int column = 2; column < 8; ++column) {
    if (s.cell(0, column).foreground != accent) return testing::AssertionFailure() << "\"Ombrel\" not in the accent colour";
  }
  if (s.cell(1, 2).foreground != Colour::standardColour()) {
    return testing::AssertionFailure() << "the title line keeps the accent colour";
  }
  return testing::AssertionSuccess();
}

// The cursor row, and only it, in the accent colour.
testing::AssertionResult onlyCursorRowInAccent(PtyProcess& term) {
  const VirtualScreen& s = term.screen();
  for (int row = 3; row < s.height(); ++row) {
    const std::string text = s.row(row);
    if (text.find("[✓]") == std::string::npos && text.find("[ ]") == std::string::npos) continue;
    const bool cursor = text.find("› ") != std::string::npos;
    for (int column : {2, 4, 8}) {
      if ((s.cell(row, column).foreground == accent) != cursor) {
        return testing::AssertionFailure() << "row " << row << " column " << column << " (\"" << text << "\")"
                                           << (cursor ? " lacks" : " has") << " the accent colour";
      }
    }
  }
  return testing::AssertionSuccess();
}

// The rows from `first` on equal `expected`, each cut to the screen's width,
// and every row below them is empty.
testing::AssertionResult rowsFrom(PtyProcess& term, int first, const std::vector<std::string>& expected) {
  const VirtualScreen& s = term.screen();
  for (int row = first; row < s.height(); ++row) {
    const std::size_t i = static_cast<std::size_t>(row - first);
    std::string want = i < expected.size() ? cut(expected[i], s.width()) : "";
    want.erase(want.find_last_not_of(' ') + 1);
    if (s.row(row) != want) {
      return testing::AssertionFailure() << "row " << row << " is \"" << s.row(row) << "\", not \"" << want
                                         << "\"; the screen:\n" << s.text();
    }
  }
  return testing::AssertionSuccess();
}

// The hints at 40 columns break between hints, and the page gives up the
// rows the extra lines take.
const std::vector<std::string> listHintsAt40 = {"  ↑/↓ move · Space select · Enter next", "  Esc back · q cancel · ? help"};
const std::vector<std::string> previewHintsAt40 = {
    "  ↑/↓ scroll · Esc back · Enter save", "  n save device · r full restore", "  a configs · e update configs",
    "  i packages · f Flatpaks · v services", "  l runs · b bootloader", "  p pending updates · u config backups",
    "  q cancel · ? help"};

TEST(Screens, ListStagesShowTheHeaderTheRowWindowAndTheHints) {
  for (Size size : {Size{80, 24}, Size{40, 12}}) {
    SCOPED_TRACE(sizeName(size));
    const bool narrow = size.width == 40;
    const int p = narrow ? page(size.height) - 1 : page(size.height);
    const std::vector<std::string> hints = narrow ? listHintsAt40 : std::vector<std::string>{listHints};
    // The list's rows, then an empty line and the hints.
    auto list = [&](std::vector<std::string> rows) {
      rows.push_back("");
      rows.insert(rows.end(), hints.begin(), hints.end());
      return rows;
    };
    Repo repo;
    Wizard w(repo, size.width, size.height);
    ASSERT_TRUE(w.waitStage("Preset"));
    ASSERT_TRUE(w.waitText("Device: bare"));
    EXPECT_TRUE(headerIs(w.term, "Preset"));
    EXPECT_TRUE(rowsFrom(w.term, 3,
                         list({"  › [✓] Stock — binary kernel, portable build settings",
                               "    [ ] Qel's Ryzen — current Zen 5 tuning, custom + binary fallback",
                               "    [ ] Device: bare (stock)"})));
    EXPECT_TRUE(onlyCursorRowInAccent(w.term));
    ASSERT_TRUE(w.pressToCursor("j", "Qel's Ryzen"));
    EXPECT_TRUE(onlyCursorRowInAccent(w.term));
    ASSERT_TRUE(w.pressToCursor("k", "Stock"));

    ASSERT_TRUE(w.pressToStage(keys::enter, "Package sections"));
    EXPECT_TRUE(headerIs(w.term, "Package sections"));
    EXPECT_TRUE(rowsFrom(w.term, 3, list({"  › [✓] base", "    [ ] desktop", "    [ ] tidewm (optional)"})));
    ASSERT_TRUE(w.pressToStage(keys::enter, "Optional app configs"));
    ASSERT_TRUE(w.pressToStage(keys::enter, "Kernel, bootloader and extras"));

    // Eleven rows: a page of 14 holds them all, a page of 5 follows the cursor.
    const std::vector<std::string> stage3 = {
        "[✓] Kernel: generic binary", "[ ] Kernel: custom + generic binary fallback", "[✓] Bootloader: keep existing",
        "[ ] Bootloader: optional Limine", "[ ] Bootloader: optional GRUB", "[ ] NVIDIA driver",
        "[ ] Btrfs snapshots", "[ ] Filelight", "[ ] Optional app autostart", "[ ] Optional Firefox-Privacy setup",
        "[ ] Optional Spotify customization script (stock by default)"};
    auto window = [&](int cursor) {
      const int first = cursor < p ? 0 : cursor - p + 1;
      const int end = std::min(first + p, static_cast<int>(stage3.size()));
      std::vector<std::string> rows;
      for (int i = first; i < end; ++i) rows.push_back((i == cursor ? "  › " : "    ") + stage3[static_cast<std::size_t>(i)]);
      return list(rows);
    };
    EXPECT_TRUE(rowsFrom(w.term, 3, window(0)));
    for (const char* label : {"Kernel: custom", "keep existing", "optional Limine", "optional GRUB", "NVIDIA driver",
                              "Btrfs snapshots"}) {
      ASSERT_TRUE(w.pressToCursor("j", label));
    }
    EXPECT_TRUE(rowsFrom(w.term, 3, window(6)));
    EXPECT_TRUE(onlyCursorRowInAccent(w.term));

    ASSERT_TRUE(w.pressToStage(keys::enter, "Flatpaks and optional services"));
    EXPECT_TRUE(rowsFrom(w.term, 3,
                         list({"  › [ ] Flatpak: Notes (office)", "    [ ] Audio server", "    [ ] Network manager",
                               "    [ ] Power profiles"})));
    ASSERT_TRUE(w.pressToStage(keys::enter, "Final preview"));
    ASSERT_TRUE(w.waitText("Plan for the selection"));
    // At 40x12 the plan's 8 lines fill more than the page, which keeps two
    // lines beside the broken hints.
    EXPECT_TRUE(size.width == 80 ? headerIs(w.term, "Final preview") : headerIs(w.term, "Final preview", "1–1 of 8", 8));
    EXPECT_EQ(w.term.screen().row(3), "  Plan for the selection");
    // The page of preview lines, then the lines of hints: three at 80
    // columns, seven at 40, where the page keeps one line.
    std::vector<std::string> tail = {""};
    const std::vector<std::string>& shownHints = narrow ? previewHintsAt40 : previewHints;
    tail.insert(tail.end(), shownHints.begin(), shownHints.end());
    const int previewLines = size.width == 80 ? 5 : 8;  // the title and the words wrapped at width - 4
    const int previewPage = narrow ? 1 : page(size.height);
    EXPECT_TRUE(rowsFrom(w.term, 3 + std::min(previewPage, previewLines), tail));

    w.term.send("q");
    EXPECT_EQ(w.exitStatus(), 0);
  }
}

TEST(Screens, LoadingScreensWhileAJobRuns) {
  struct Case {
    const char* name;
    const char* slow;
    Size size;
    bool fromPreview;  // the job starts with "u" on the final preview
    std::vector<std::string> body;
  };
  const std::vector<Case> cases = {
      {"plan", "--plan", {40, 12}, false, {"  Preparing preview…"}},
      {"backups", "--list-backups", {80, 24}, true, {"  Loading files…", "", "  Esc back · q cancel · ? help"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo;
    repo.set("E2E_SLOW", c.slow);
    Wizard w(repo, c.size.width, c.size.height);
    ASSERT_TRUE(w.waitStage("Preset"));
    if (c.fromPreview) {
      ASSERT_TRUE(w.walkToPreview());
      ASSERT_TRUE(w.pressToStage("u", "Config backups"));
    } else {
      for (const char* title : {"Package sections", "Optional app configs", "Kernel, bootloader and extras",
                                "Flatpaks and optional services", "Final preview"}) {
        ASSERT_TRUE(w.pressToStage(keys::enter, title));
      }
    }
    ASSERT_TRUE(repo.waitForPid(c.slow));
    ASSERT_TRUE(w.waitText(c.body[0]));
    EXPECT_TRUE(headerIs(w.term, c.fromPreview ? "Config backups" : "Final preview"));
    EXPECT_TRUE(rowsFrom(w.term, 3, c.body));
    w.term.send(keys::ctrlC);
    EXPECT_EQ(w.exitStatus(), 0);
  }
}

TEST(Screens, ErrorsAndEmptyListsTakeTheirPlaces) {
  // A failed plan and a failed listing that prints a traceback, an empty
  // backup list.
  {
    SCOPED_TRACE("80x24");
    Repo repo;
    repo.set("E2E_FAIL", "--plan=1,--list-proposals=3");
    repo.set("E2E_BACKUPS", "[]");
    Wizard w(repo);
    ASSERT_TRUE(w.waitStage("Preset"));
    ASSERT_TRUE(w.walkToPreview());
    ASSERT_TRUE(w.waitText("exit status 1"));
    std::vector<std::string> failedPlan = {"  Traceback (most recent call last):", "    fake failure of --plan", "", ""};
    failedPlan.insert(failedPlan.end(), previewHints.begin(), previewHints.end());
    failedPlan.push_back("  exit status 1");
    EXPECT_TRUE(rowsFrom(w.term, 3, failedPlan));
    // The requests on a failed plan are refused; "u" still works.
    ASSERT_TRUE(w.sendAndDrain("s"));
    ASSERT_TRUE(w.sendAndDrain(keys::enter));
    ASSERT_TRUE(w.sendAndDrain("n"));
    ASSERT_TRUE(w.pressToStage("u", "Config backups"));
    ASSERT_TRUE(w.waitText("No config backups yet."));
    EXPECT_TRUE(rowsFrom(w.term, 3,
                         {"  No config backups yet. Backups are created when existing configs are replaced.", "",
                          "  Esc back · q cancel · ? help"}));
    ASSERT_TRUE(w.pressToStage(keys::escape, "Final preview"));
    ASSERT_TRUE(w.waitText("exit status 1"));
    ASSERT_TRUE(w.pressToStage("p", "Pending config updates"));
    ASSERT_TRUE(w.waitText("fake failure of --list-proposals"));
    // A backend's own failure points at the checker, as at start-up.
    EXPECT_TRUE(rowsFrom(w.term, 3,
                         {"  Traceback (most recent call last):", "  fake failure of --list-proposals",
                          "  ombrel --check lists the details", "", "  Esc back · q cancel · ? help"}));
    w.term.send("q");
    EXPECT_EQ(w.exitStatus(), 0);
    EXPECT_FALSE(exists(repo.path() + "/local"));
  }
  // A listing that fails without a word shows the failure, not the empty
  // message; a null proposal list is empty.
  {
    SCOPED_TRACE("40x12");
    Repo repo;
    repo.set("E2E_FAIL", "--list-backups=quiet-4");
    repo.set("E2E_PROPOSALS", "null");
    Wizard w(repo, 40, 12);
    ASSERT_TRUE(w.waitStage("Preset"));
    ASSERT_TRUE(w.walkToPreview());
    ASSERT_TRUE(w.pressToStage("u", "Config backups"));
    ASSERT_TRUE(w.waitText("exit status 4"));
    EXPECT_TRUE(
        rowsFrom(w.term, 3, {"  exit status 4", "  ombrel --check lists the details", "", "  Esc back · q cancel · ? help"}));
    ASSERT_TRUE(w.pressToStage(keys::escape, "Final preview"));
    ASSERT_TRUE(w.waitText("Plan for the selection"));
    ASSERT_TRUE(w.pressToStage("p", "Pending config updates"));
    ASSERT_TRUE(w.waitText("No pending config updates."));
    EXPECT_TRUE(rowsFrom(w.term, 3,
                         {"  No pending config updates. Use e from the final preview to update configs.", "",
                          "  Esc back · q cancel · ? help"}));
    w.term.send("q");
    EXPECT_EQ(w.exitStatus(), 0);
  }
}

TEST(Screens, LongProposalRowsAreCutToTheWidth) {
  Repo repo;
  repo.set("E2E_PROPOSALS", R"([{"id": "a-very-long-proposal-identifier-for-the-editor", "status": "ready"},)"
                            R"( {"id": "another-long-proposal-identifier-here", "status": "stale"}])");
  Wizard w(repo, 40, 12);
  ASSERT_TRUE(w.waitStage("Preset"));
  ASSERT_TRUE(w.walkToPreview());
  ASSERT_TRUE(w.pressToStage("p", "Pending config updates"));
  ASSERT_TRUE(w.waitText("a-very-long"));
  // 38 cells: 37 of the row and the tail.
  EXPECT_TRUE(rowsFrom(w.term, 3,
                       {cut("  › [ ] a-very-long-proposal-identifier-for-the-editor", 37) + "…",
                        cut("    [ ] another-long-proposal-identifier-here", 37) + "…", "",
                        "  ↑/↓ move · Enter preview diff", "  Esc back · q cancel · ? help"}));
  EXPECT_EQ(w.term.screen().cell(3, 37).text, "…");
  EXPECT_EQ(w.term.screen().cell(3, 37).foreground, accent);
  EXPECT_EQ(w.term.screen().cell(4, 37).foreground, Colour::standardColour());
  EXPECT_TRUE(onlyCursorRowInAccent(w.term));
  w.term.send("q");
  EXPECT_EQ(w.exitStatus(), 0);
}

TEST(Screens, DeviceNameEntry) {
  Repo repo;
  Wizard w(repo);
  ASSERT_TRUE(w.waitStage("Preset"));
  ASSERT_TRUE(w.walkToPreview());
  ASSERT_TRUE(w.pressToStage("n", "Save device preset"));
  auto entry = [](const std::string& name, const std::string& error) {
    return std::vector<std::string>{"  Name: " + name + "_",
                                    "",
                                    "  Up to 48 lowercase letters, digits, hyphens or underscores.",
                                    "  Saves your selection locally. Existing names ask before replacement.",
                                    "",
                                    "  Enter save · Esc back · Ctrl+C cancel · F1 help",
                                    error.empty() ? "" : "  " + error};
  };
  EXPECT_TRUE(headerIs(w.term, "Save device preset"));
  EXPECT_TRUE(rowsFrom(w.term, 3, entry("", "")));

  w.term.send(keys::enter);
  ASSERT_TRUE(w.waitText("Enter a device preset name."));
  EXPECT_TRUE(rowsFrom(w.term, 3, entry("", "Enter a device preset name.")));
  // "q" is typed here, and typing clears the error.
  w.term.send("q");
  ASSERT_TRUE(w.waitText("Name: q_"));
  EXPECT_TRUE(rowsFrom(w.term, 3, entry("q", "")));
  w.term.send(keys::backspace);
  ASSERT_TRUE(w.waitText("Name: _"));
  ASSERT_TRUE(w.sendAndDrain("-"));
  ASSERT_TRUE(w.sendAndDrain("Lab-PC"));
  ASSERT_TRUE(w.sendAndDrain(" "));
  w.term.send(keys::paste("_1 Ü!"));
  ASSERT_TRUE(w.waitText("Name: lab-pc_1_"));
  EXPECT_TRUE(rowsFrom(w.term, 3, entry("lab-pc_1", "")));

  // Escape keeps the preview as it was; "n" starts the name afresh.
  ASSERT_TRUE(w.pressToStage(keys::escape, "Final preview"));
  ASSERT_TRUE(w.waitText("r full restore"));
  ASSERT_TRUE(w.pressToStage("n", "Save device preset"));
  EXPECT_TRUE(rowsFrom(w.term, 3, entry("", "")));
  w.term.send(keys::ctrlC);
  EXPECT_EQ(w.exitStatus(), 0);
  EXPECT_FALSE(exists(repo.path() + "/local"));
}

// The preview rows show consecutive words of the plan's second line, each
// row no wider than `width` - 4 after its margin and holding as many words
// as fit.
testing::AssertionResult wrappedAt(const VirtualScreen& s, int width, int page) {
  const int limit = width - 4;
  if (s.row(3) != "  Plan for the selection") return testing::AssertionFailure() << "no plan title";
  int next = 1;
  const int rows = std::min(page, 1 + (60 + (limit + 1) / 4 - 1) / ((limit + 1) / 4)) - 1;
  for (int row = 4; row < 4 + rows; ++row) {
    const std::string text = s.row(row);
    if (text.rfind("  w", 0) != 0) return testing::AssertionFailure() << "row " << row << ": \"" << text << "\"";
    const std::string content = text.substr(2);
    if (static_cast<int>(content.size()) > limit) {
      return testing::AssertionFailure() << "row " << row << " is wider than " << limit << ": " << content;
    }
    for (std::size_t at = 0; at < content.size(); at += 4) {
      char word[16];
      std::snprintf(word, sizeof word, "w%02d", next++);
      if (content.compare(at, 3, word) != 0) return testing::AssertionFailure() << "expected " << word << " in " << content;
    }
    if (next <= 60 && static_cast<int>(content.size()) + 4 <= limit) {
      return testing::AssertionFailure() << "row " << row << " has room for the next word: " << content;
    }
  }
  return testing::AssertionSuccess();
}

TEST(Screens, AResizeWrapsThePreviewAtTheNewWidth) {
  Repo repo;
  Wizard w(repo);
  ASSERT_TRUE(w.waitStage("Preset"));
  ASSERT_TRUE(w.walkToPreview());
  EXPECT_TRUE(wrappedAt(w.term.screen(), 80, page(24))) << w.term.screenText();
  // Narrower than the hints, the page gives up the lines the hints need.
  struct Resize {
    Size size;
    int page;
  };
  for (Resize r : {Resize{{40, 12}, 1}, Resize{{100, 30}, page(30)}, Resize{{27, 15}, 1}}) {
    const Size size = r.size;
    SCOPED_TRACE(sizeName(size));
    w.term.resize(size.width, size.height);
    EXPECT_TRUE(w.term.waitUntil([&](const VirtualScreen& s) { return wrappedAt(s, size.width, r.page); }))
        << wrappedAt(w.term.screen(), size.width, r.page).message();
  }
  w.term.send("q");
  EXPECT_EQ(w.exitStatus(), 0);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Where the page stands, read back: at the right end of the first line at
// 100x30 and at small sizes, and nowhere while everything fits. (The stage
// titles need more room than the first line leaves the position; the view's
// tests put it on the empty line of a narrower screen.)
TEST(Screens, WhereThePageStands) {
  std::string plan;
  for (int i = 0; i < 100; ++i) plan += "line " + std::to_string(i) + "\n";
  struct Case {
    Size size;
    std::string top, scrolled, list;  // rows 0 and 2, joined by "|"
  };
  auto right = [](int width, const std::string& position, int cells) {
    return "  Ombrel" + std::string(static_cast<std::size_t>(width - 10 - cells), ' ') + position + "|";
  };
  const std::vector<Case> cases = {
      {{100, 30}, right(100, "1–20 of 101", 11), right(100, "2–21 of 101", 11), "  Ombrel|"},
      // The page the broken hints leave: one line at 40x12, two at 50x15.
      {{40, 12}, right(40, "1–1 of 101", 10), right(40, "2–2 of 101", 10), right(40, "row 1 of 11", 11)},
      {{50, 15}, right(50, "1–2 of 101", 10), right(50, "2–3 of 101", 10), right(50, "row 1 of 11", 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sizeName(c.size));
    Repo repo;
    repo.set("E2E_PLAN", plan);
    Wizard w(repo, c.size.width, c.size.height);
    auto firstRows = [&w] { return w.term.screen().row(0) + "|" + w.term.screen().row(2); };
    auto becomes = [&](const std::string& want) {
      return w.term.waitUntil([&](const VirtualScreen& s) { return s.row(0) + "|" + s.row(2) == want; });
    };
    ASSERT_TRUE(w.waitStage("Preset"));
    EXPECT_EQ(firstRows(), "  Ombrel|") << "three rows fit";
    for (const char* title : {"Package sections", "Optional app configs", "Kernel, bootloader and extras"}) {
      ASSERT_TRUE(w.pressToStage(keys::enter, title));
    }
    EXPECT_TRUE(becomes(c.list)) << firstRows();
    ASSERT_TRUE(w.pressToStage(keys::enter, "Flatpaks and optional services"));
    ASSERT_TRUE(w.pressToStage(keys::enter, "Final preview"));
    ASSERT_TRUE(w.waitText("line 0"));
    EXPECT_TRUE(becomes(c.top)) << firstRows();
    // The page's first line stays where the content starts.
    EXPECT_EQ(w.term.screen().row(3), "  line 0");
    w.term.send("j");
    EXPECT_TRUE(becomes(c.scrolled)) << firstRows();
    w.term.send("q");
    EXPECT_EQ(w.exitStatus(), 0);
  }
}

}  // namespace
}  // namespace e2e
