// What real terminals and real hands do: colour depths, every form of the
// keys the wizard acts on, keys that arrive together, and a dumb terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace e2e {
namespace {

using testsupport::Colour;

// Each case starts a fresh repository and wizard with its own TERM, COLORTERM and NO_COLOR. It
// checks both the bytes sent and the colour the screen model decoded, so a wrong escape sequence
// and a misread one each fail.
TEST(Terminals, TheAccentColourAtEachDepth) {
  struct Case {
    const char* name;
    const char* term;
    const char* colorterm;
    const char* noColor;
    std::string bytes;  // the accent as sent; empty: no colour at all
    Colour shown;
    const char* cursorRow;  // the console's fonts lack the mark and the tick
  };
  const std::vector<Case> cases = {
      {"24-bit", "xterm-256color", "truecolor", "", "\x1b[38;2;157;143;217m", accent, "› [✓]"},
      {"256 colours over SSH", "xterm-256color", "", "", "\x1b[38;5;140m", Colour::palette(140), "› [✓]"},
      // Only the 8 normal colours are certain there: cyan, not a bright blue
      // that a 512-glyph font shows as dark blue on black.
      {"Linux console", "linux", "", "", "\x1b[36m", Colour::palette(6), "> [x]"},
      {"Linux console, COLORTERM carried over", "linux", "truecolor", "", "\x1b[36m", Colour::palette(6), "> [x]"},
      {"NO_COLOR", "xterm-256color", "truecolor", "1", "", Colour::standardColour(), "› [✓]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo;
    repo.set("TERM", c.term);
    repo.set("COLORTERM", c.colorterm);
    repo.set("NO_COLOR", c.noColor);
    Wizard w(repo);
    ASSERT_TRUE(w.waitStage("Preset"));
    ASSERT_TRUE(w.waitText(c.cursorRow));
    const std::string& out = w.term.output();
    if (c.bytes.empty()) {
      // At most a reset before the name, never a colour.
      const std::size_t name = out.find("  Ombrel");
      ASSERT_NE(name, std::string::npos);
      // The last escape before the name is the one in force there. With NO_COLOR it may be the
      // bare reset, or any sequence that does not end in 'm', since only sequences ending in 'm'
      // set colour or style.
      const std::size_t sequence = out.rfind('\x1b', name);
      const std::string before = out.substr(sequence, name - sequence);
      EXPECT_TRUE(before == "\x1b[m" || before.back() != 'm') << "a colour before the name: " << before;
    } else {
      EXPECT_NE(out.find(c.bytes + "  Ombrel"), std::string::npos);
    }
    // Only the 24-bit case may send a 38;2; sequence. The Linux console case with
    // COLORTERM=truecolor proves the carried-over variable is ignored on that terminal.
    if (c.bytes != "\x1b[38;2;157;143;217m") {
      EXPECT_EQ(out.find("38;2;"), std::string::npos);
    }
    // The colour is read back from screen cells on the top row and on the cursor row, so it is
    // checked after the terminal model has parsed the bytes.
    EXPECT_EQ(w.term.screen().cell(0, 2).foreground, c.shown);
    EXPECT_EQ(w.term.screen().cell(w.cursorRow(), 4).foreground, c.shown);
    // q leaves the wizard from the Preset stage with status 0, which ends each case cleanly before
    // the next Repo is made.
    w.term.send("q");
    EXPECT_EQ(w.exitStatus(), 0);
  }
}

// With TERM=dumb the program must fail with status 1 and one explanatory line. It must never
// switch to the alternate screen (\x1b[?1049h) first.
TEST(Terminals, ADumbTerminalEndsWithOneLine) {
  Repo repo;
  repo.set("TERM", "dumb");
  Wizard w(repo);
  EXPECT_EQ(w.exitStatus(), 1);
  EXPECT_EQ(w.after(), "cannot start the terminal UI: TERM is dumb, a terminal that cannot show a full screen\n");
  EXPECT_FALSE(w.term.output().find("\x1b[?1049h") != std::string::npos) << "the full screen was entered";
}

std::string numbered(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Every form in which terminals send the keys the wizard acts on.
TEST(Terminals, EveryFormOfTheKeys) {
  Repo repo;
  repo.set("E2E_PLAN", numbered(100));
  Wizard w(repo);  // 80x24: a page of 14
  ASSERT_TRUE(w.waitStage("Preset"));
  // \x1bOM is Enter in application keypad mode. It must advance the stage exactly as \r does.
  ASSERT_TRUE(w.pressToStage("\x1bOM", "Package sections")) << "keypad Enter";
  ASSERT_TRUE(w.waitText("[✓] base"));
  struct Move {
    const char* key;
    const char* name;
    const char* label;
  };
  const std::vector<Move> moves = {
      {"\x1bOB", "down, application cursor keys", "desktop"},
      {"\x1bOA", "up, application cursor keys", "base"},
      {"\x1b[F", "End", "tidewm (optional)"},
      {"\x1b[H", "Home", "base"},
      {"\x1bOF", "End, application form", "tidewm (optional)"},
      {"\x1bOH", "Home, application form", "base"},
      {"\x1b[4~", "End, VT form", "tidewm (optional)"},
      {"\x1b[1~", "Home, VT form", "base"},
      {"\x1b[6~", "PgDn", "tidewm (optional)"},
      {"\x1b[5~", "PgUp", "base"},
  };
  // Each key is sent in turn and must move the cursor onto the given label. Moves start from
  // wherever the previous one left the cursor, so Home and End each alternate with the other end.
  for (const Move& m : moves) ASSERT_TRUE(w.pressToCursor(m.key, m.label)) << m.name;
  // Keypad Enter walks through the next three stages, then a plain carriage return reaches the
  // final preview, so both Enter forms are used on the way.
  for (const char* title : {"Optional app configs", "Kernel, bootloader and extras", "Flatpaks and optional services"})
    ASSERT_TRUE(w.pressToStage("\x1bOM", title));
  ASSERT_TRUE(w.pressToStage("\r", "Final preview"));
  ASSERT_TRUE(w.waitText("line 0"));

  struct Scroll {
    std::string keys;
    const char* name;
    const char* top;  // the first preview line shown
  };
  const std::vector<Scroll> scrolls = {
      {"\x1b[6~", "PgDn", "  line 14"},
      {"\x1b[6~\x1b[6~", "two PgDn read together", "  line 42"},
      {"\x1b[5~", "PgUp", "  line 28"},
      {"\x1bOF", "End: the last page whole", "  line 87"},
      {"\x1b[1~", "Home", "  line 0"},
      {"jjj", "a typed run acts letter by letter", "  line 3"},
      {"jjkjj", "in order", "  line 6"},
      {"\x1bOB\x1bOB", "down, application cursor keys", "  line 8"},
  };
  // Scrolls are cumulative with a page of 14: PgDn goes from 0 to 14, two more go to 42, and PgUp
  // goes back to 28. After Home, "jjj" gives 3, "jjkjj" gives 3+2-1+2=6, and two down keys give 8.
  for (const Scroll& s : scrolls) {
    w.term.send(s.keys);
    // Row 3 is the first preview line on screen. The whole screen is printed on failure to show
    // where scrolling stopped.
    EXPECT_TRUE(w.term.waitUntil([&](const VirtualScreen& screen) { return screen.row(3) == s.top; }))
        << s.name << "\n" << w.term.screenText();
  }
  // Two q read together: the first quits.
  w.term.send("qq");
  EXPECT_EQ(w.exitStatus(), 0);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The config update diff in colour at each depth: added lines green, removed
// red, hunk headers cyan, file headers bold, a wrapped line in its colour on
// both rows; nothing of it with NO_COLOR.
TEST(Terminals, DiffColoursAtEachDepth) {
  // The line is 102 characters: '+', 60 a's, a space and 40 b's. In a 100-column terminal with a
  // two-column margin it wraps at the space, and row 12 carries the 40 b's, which must stay green.
  const std::string added = "+" + std::string(60, 'a') + " " + std::string(40, 'b');
  struct Case {
    const char* name;
    const char* term;
    const char* colorterm;
    const char* noColor;
    bool colour;
  };
  const Case cases[] = {
      {"24-bit", "xterm-256color", "truecolor", "", true},
      {"256 colours", "xterm-256color", "", "", true},
      {"Linux console", "linux", "", "", true},
      {"NO_COLOR", "xterm-256color", "truecolor", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo;
    repo.set("TERM", c.term);
    repo.set("COLORTERM", c.colorterm);
    repo.set("NO_COLOR", c.noColor);
    repo.set("E2E_DIFF", "--- a/editor.conf\n+++ b/editor.conf\n@@ -1,2 +1,2 @@\n keep\n-old line\n" + added);
    // The 100x30 size fixes where the diff wraps and which rows the body occupies.
    Wizard w(repo, 100, 30);
    ASSERT_TRUE(w.waitStage("Preset"));
    ASSERT_TRUE(w.walkToPreview());
    ASSERT_TRUE(w.pressToStage("p", "Pending config updates"));
    ASSERT_TRUE(w.waitText("editor-update"));
    ASSERT_TRUE(w.pressToStage(keys::enter, "Config update diff"));
    ASSERT_TRUE(w.waitText("bbbb"));
    const VirtualScreen& s = w.term.screen();
    const std::vector<std::string> body = {"  Proposal editor-update",
                                           "  Target: somewhere",
                                           "  Status: ready",
                                           "  --- a/editor.conf",
                                           "  +++ b/editor.conf",
                                           "  @@ -1,2 +1,2 @@",
                                           "   keep",
                                           "  -old line",
                                           "  +" + std::string(60, 'a'),
                                           "  " + std::string(40, 'b'),
                                           ""};
    // The body starts on row 3. The final empty entry asserts that nothing follows the wrapped
    // line.
    for (std::size_t i = 0; i < body.size(); ++i) EXPECT_EQ(s.row(3 + static_cast<int>(i)), body[i]) << i;
    struct Shown {
      int row;
      Colour colour;
      bool bold;
    };
    const Colour plain = Colour::standardColour();
    // Row 8 is the hunk header (cyan), rows 6 and 7 are the file headers (bold), row 10 is the
    // removed line (red), and rows 11 and 12 are both halves of the added line (green). Other rows
    // stay plain.
    const Shown shown[] = {
        {3, plain, false},  {5, plain, false},
        {6, plain, c.colour},  {7, plain, c.colour},
        {8, c.colour ? Colour::palette(6) : plain, false},
        {9, plain, false},
        {10, c.colour ? Colour::palette(1) : plain, false},
        {11, c.colour ? Colour::palette(2) : plain, false},
        {12, c.colour ? Colour::palette(2) : plain, false},
    };
    for (const Shown& want : shown) {
      SCOPED_TRACE("row " + std::to_string(want.row) + ": " + s.row(want.row));
      // Columns 2, 3 and 10 sample the first two text cells and one inside each row's text.
      for (int column : {2, 3, 10}) {
        EXPECT_EQ(s.cell(want.row, column).foreground, want.colour) << column;
        EXPECT_EQ(s.cell(want.row, column).bold, want.bold) << column;
      }
      // The margin stays outside the colour.
      EXPECT_EQ(s.cell(want.row, 0).foreground, plain);
    }
    // With NO_COLOR, none of these style sequences may be sent at all, not just left unshown.
    if (!c.colour) {
      for (const char* sequence : {"\x1b[1m", "\x1b[31m", "\x1b[32m", "\x1b[36m"}) {
        // sequence + 1 skips the escape byte so the failure message stays printable.
        EXPECT_EQ(w.term.output().find(sequence), std::string::npos) << "sent " << sequence + 1;
      }
    }
    w.term.send("q");
    EXPECT_EQ(w.exitStatus(), 0);
  }
}

}  // namespace
}  // namespace e2e
