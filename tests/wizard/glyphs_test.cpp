// Our own characters in their ASCII forms: every screen, the rows that carry
// our text, and the text from outside that is left as it came.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sample.hpp"
#include "text/text.hpp"
#include "wizard/glyphs.hpp"
#include "wizard/update.hpp"
#include "wizard/view.hpp"

namespace wizard {
namespace {

using sample::atStage;
using sample::preset;

// The view wraps the brand line and the cursor row in this color escape, and the expected screens
// compare raw bytes, so it must match the view's own sequence exactly.
const std::string accent = "\x1b[38;2;157;143;217m";
// The expected screens show this escape after each colored span, including after the brand line,
// where it opens the next line.
const std::string reset = "\x1b[0m";

// Every screen opens with three lines: the colored brand, then the title and the selection name
// joined by the ASCII " | " separator, then a blank line. The name is always "laptop" because
// ascii() sets it.
std::string header(const std::string& title) {
  return accent + "  Ombrel\n" + reset + "  " + title + "  |  laptop\n\n";
}

// Takes the model by value and returns the changed copy, so callers can derive several cases from
// one model without touching the original.
model ascii(model m) {
  m.glyphs = Glyphs::ascii;
  m.selection.Name = "laptop";
  return m;
}

// A default model at the given stage with a height of 28 rows, in ASCII form; the cases below set
// width only where they test cutting or wrapping.
model bare(Stage stage) {
  model m;
  m.stage = stage;
  m.height = 28;
  return ascii(m);
}

TEST(Glyphs, OwnTextInEitherForm) {
  struct Case {
    const char* own;
    const char* ascii;
  };
  // Arrows become Up/Down, the middle dot becomes " | ", › becomes >, ✓ becomes x, the ellipsis
  // becomes three dots, and both the em dash and the en dash become "-"; plain and empty text pass
  // through unchanged.
  const Case cases[] = {
      {"  ↑/↓ move · Space select", "  Up/Down move | Space select"},
      {"› [✓]", "> [x]"},
      {"Preparing preview…", "Preparing preview..."},
      {"Stock — binary – x", "Stock - binary - x"},
      {"plain text", "plain text"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own);
    EXPECT_EQ(ownText(c.own, Glyphs::ascii), c.ascii);
    // The unicode form returns our text unchanged.
    EXPECT_EQ(ownText(c.own, Glyphs::unicode), c.own);
    std::string appended = "x";
    // Starting from "x" checks that appendOwn adds to the existing text rather than replacing it.
    appendOwn(appended, c.own, Glyphs::ascii);
    EXPECT_EQ(appended, std::string("x") + c.ascii);
  }
}

TEST(Glyphs, ScreensOfEveryKind) {
  // Each row is given as id, label and ticked state; only Alpha is ticked.
  const std::vector<row> rows = {{"a", "Alpha", true}, {"b", "Beta", false}};
  model list = bare(stageSections);
  list.rows = rows;
  // Cursor 1 puts the mark and the accent on Beta, so one screen shows both the tick and the mark
  // in ASCII.
  list.cursor = 1;
  model diff = bare(stageProposalDiff);
  diff.preview = "--- a";
  // Copied from diff so that only the stale status differs, which adds the "Target changed" line
  // above the hints.
  model stale = diff;
  stale.proposalStatus = "stale";
  model loadingPreview = bare(stagePreview);
  loadingPreview.loading = true;
  model loadingList = bare(stageBackups);
  loadingList.loading = true;
  model emptyProposals = bare(stageProposals);
  model name = bare(stageDeviceName);
  name.deviceName = "pc";
  model proposals = bare(stageProposals);
  proposals.rows = {{"p1", "kitty: Update kitty.conf from upstream", false}};
  // At width 20 the proposal's label is cut and the hints break one per line, except the last two,
  // which still fit together.
  proposals.width = 20;
  struct Case {
    const char* name;
    model m;
    std::string want;
  };
  // Whole screens are compared byte for byte, so any change to spacing, color or hint wording
  // shows here. The diff line that starts with "-" carries its own color escape.
  const std::vector<Case> cases = {
      {"list: the tick and the mark keep their cells", list,
       header("Package sections") + "    [x] Alpha\n" + accent + "  > [ ] Beta" + reset +
           "\n\n  Up/Down move | Space select | Enter next | / filter | Esc back | q cancel | ? help\n"},
      {"final preview", bare(stagePreview),
       header("Final preview") +
           "  \n\n  Up/Down scroll | Esc back | Enter save | n save device | r full restore\n"
           "  a configs | e update configs | i packages | f Flatpaks | v services | l runs\n"
           "  b bootloader | p pending updates | u config backups | q cancel | ? help\n"},
      {"diff", diff,
       header("Config update diff") + "  \x1b[31m--- a" + reset + "\n\n  Up/Down scroll | Esc back | Enter accept with confirmation | q cancel | ? help\n"},
      {"stale diff", stale,
       header("Config update diff") +
           "  \x1b[31m--- a" + reset + "\n\n  Target changed: update configs again to create a fresh proposal.\n"
           "  Up/Down scroll | Esc back | q cancel | ? help\n"},
      {"preview loading", loadingPreview, header("Final preview") + "  Preparing preview...\n"},
      {"list loading", loadingList, header("Config backups") + "  Loading files...\n\n  Esc back | q cancel | ? help\n"},
      {"nothing to list", emptyProposals,
       header("Pending config updates") +
           "  No pending config updates. Use e from the final preview to update configs.\n\n  Esc back | q cancel | ? help\n"},
      {"device name", name,
       header("Save device preset") +
           "  Name: pc_\n\n  Up to 48 lowercase letters, digits, hyphens or underscores.\n"
           "  Saves your selection locally. Existing names ask before replacement.\n\n"
           "  Enter save | Esc back | Ctrl+C cancel | F1 help\n  \n"},
      // The tail takes three cells: 15 of the row ("  > [ ] kitty: ") and "...".
      {"proposal row cut with three dots", proposals,
       header("Pending config updates") + accent + "  > [ ] kitty: ..." + reset +
           "\n\n  Up/Down move\n  Enter preview diff\n  Esc back\n  q cancel | ? help\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SCOPED_TRACE names the failing case, because a mismatch message shows only the two long
    // screens.
    EXPECT_EQ(View(c.m), c.want);
  }
}

// Text from the catalogue, the backend and the user is shown as it came,
// whatever characters it holds.
TEST(Glyphs, TextFromOutsideIsLeftAlone) {
  // Neither the label nor the selection name is ours, so their dashes, quotes, tick and ellipsis
  // must stay even in ASCII form.
  model list = bare(stageFlatpaks);
  list.rows = {{"a", "Notes — “quick” ✓", false}};
  list.selection.Name = "büro…";
  // The header line ends with the name, so "  büro…\n" matches its tail.
  EXPECT_NE(View(list).find("  büro…\n"), std::string::npos) << View(list);
  EXPECT_NE(View(list).find("> [ ] Notes — “quick” ✓"), std::string::npos) << View(list);

  model failedList = bare(stageBackups);
  failedList.errorText = "Fehler — kein Zugriff…";
  // On a failed list the error takes the rows' place, and the hint line follows it.
  EXPECT_NE(View(failedList).find("  Fehler — kein Zugriff…\n\n  Esc back | q cancel | ? help\n"), std::string::npos);

  model plan = bare(stagePreview);
  plan.preview = "→ step — one…";
  plan.errorText = "exit “2”";
  EXPECT_NE(View(plan).find("  → step — one…\n"), std::string::npos);
  // On the preview, the error line comes after the hints, directly below "? help".
  EXPECT_NE(View(plan).find("? help\n  exit “2”\n"), std::string::npos);
}

// With text of our own and ASCII data only, nothing on any screen of any
// stage, in any state, is outside ASCII: a text of ours that skips the glyph
// set shows here.
TEST(Glyphs, EveryScreenIsAsciiWithAsciiData) {
  for (Stage stage : sample::allStages) {
    // The states are 0 plain, 1 loading, 2 with an error, and 3 at width 12.
    for (int state = 0; state < 4; ++state) {
      model m = ascii(atStage(stage, preset("stock", "stock")));
      prepare(m);  // the rows again, with our labels in ASCII
      m.preview = "plan line\n+ added\n- removed";
      // These two stages load their rows from outside, so where prepare leaves none, fixed ASCII
      // rows give the screen content.
      if (m.rows.empty() && (stage == stageBackups || stage == stageProposals)) {
        m.rows = {{"r1", "row one", true}, {"r2", "row two", false}};
      }
      m.loading = state == 1;
      if (state == 2) m.errorText = "exit status 1";
      if (state == 3) m.width = 12;  // rows cut on stage 8, previews wrapped
      SCOPED_TRACE(std::string(stageTitle(stage)) + ", state " + std::to_string(state));
      const std::string screen = View(m);
      std::string shown;
      for (std::size_t i = 0; i < screen.size(); ++i) {
        if (screen[i] == '\x1b') {
          // Skips the whole escape sequence; the -1 offsets the loop's ++i. For example, the
          // 4-byte reset jumps i by 3, then ++i lands just past it.
          i += text::escapeLength(std::string_view(screen).substr(i)) - 1;
          continue;
        }
        shown += screen[i];
      }
      // Any byte of a multibyte UTF-8 character is 0x80 or above, which fails c < 0x7f whether
      // char is signed or not; NUL and DEL fail too.
      EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](char c) { return c > 0 && c < 0x7f; })) << screen;
    }
  }
}

// The rows that carry text of ours: the default presets' labels (a declared
// preset's label is the catalogue's) and the backups' counts.
TEST(Glyphs, RowsWithTextOfOurs) {
  model presets = atStage(stagePreset, preset("stock", "stock"));
  presets.glyphs = Glyphs::ascii;
  prepare(presets);
  // Default presets' labels are our own text, so their dash takes the ASCII form.
  EXPECT_EQ(presets.rows[0].label, "Stock - binary kernel, portable build settings");
  EXPECT_EQ(presets.rows[1].label, "Qel's Ryzen - current Zen 5 tuning, custom + binary fallback");

  records::catalog declaring = sample::catalog();
  records::offers o;
  o.Presets = std::vector<records::offeredPreset>{{"desk", "Desk — machine", preset("desk", "desk")}};
  declaring.Offers = o;
  model declared = atStage(stagePreset, preset("desk", "desk"), declaring);
  declared.glyphs = Glyphs::ascii;
  prepare(declared);
  // A label declared in the catalogue keeps its em dash in ASCII form.
  EXPECT_EQ(declared.rows[0].label, "Desk — machine");

  model backups = bare(stageBackups);
  backups.loading = true;
  auto [next, cmd] = Update(backups, backupsMsg{{{"2024-05-01 — a", 12}}, std::nullopt});
  ASSERT_EQ(next.rows.size(), 1u);
  // The backup's name stays as it came, while the " - 12 files" count that follows it is ours and
  // takes the ASCII dash.
  EXPECT_EQ(next.rows[0].label, "2024-05-01 — a - 12 files");
}

// A row's mark and tick take as many cells in either form, so the labels
// stand in the same column.
TEST(Glyphs, RowsKeepTheirColumns) {
  for (bool cursor : {false, true}) {
    for (bool checked : {false, true}) {
      model m = bare(stageConfigs);
      m.rows = {{"a", "label", checked}};
      // Cursor -1 leaves the row without the cursor mark, so all four mark and tick combinations
      // are checked.
      m.cursor = cursor ? 0 : -1;
      model u = m;
      u.glyphs = Glyphs::unicode;
      u.selection.Name = "laptop";
      auto rowOf = [](const std::string& screen) {
        const std::size_t at = screen.find("label");
        // If no newline comes before the label, rfind returns npos and npos + 1 wraps to 0, the
        // start of the screen.
        const std::size_t start = screen.rfind('\n', at) + 1;
        return screen.substr(start, at - start);
      };
      // Equal widths in both forms mean the label starts in the same column.
      EXPECT_EQ(text::width(rowOf(View(m))), text::width(rowOf(View(u))));
    }
  }
}

}  // namespace
}  // namespace wizard
