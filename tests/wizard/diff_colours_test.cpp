// The colours of the config update diff, line by line and on the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "wizard/diff_colours.hpp"
#include "wizard/view.hpp"

namespace wizard {
namespace {

// The SGR escapes the colours are made of: bold for file headers, cyan for hunk headers, red for
// removed lines and green for added lines, with reset ending each.
const std::string bold = "\x1b[1m", red = "\x1b[31m", green = "\x1b[32m", cyan = "\x1b[36m", reset = "\x1b[0m";

TEST(DiffColours, EachKindOfLine) {
  const std::string diff =
      "Proposal kitty\n"
      "Status: ready\n"
      "--- a/kitty.conf\n"
      "+++ b/kitty.conf\n"
      "@@ -1,3 +1,3 @@ section\n"
      " context\n"
      "-old\n"
      "+new\n"
      "--- a removed line that looks like a header\n"
      "\n"
      "+++ an added line that looks like one\n"
      "-\n"
      "+";
  // Lines before the first header stay plain. After the @@ line, lines opening with --- or +++ are
  // coloured as removed and added lines, not as headers, and a bare - or + is still coloured. The
  // final + with no line feed after it counts as the 13th line.
  const std::vector<std::string> want = {"", "", bold, bold, cyan, "", red, green, red, "", green, red, green};
  const sourceLines text(std::make_shared<const std::string>(diff));
  ASSERT_EQ(text.count(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(std::string(text.line(i)));
    EXPECT_EQ(diffColour(text, i), want[i]);
  }
}

// Builds a model on the proposal diff page showing preview at the given size, scrolled down by
// scroll screen lines.
model diffAt(std::string preview, int width, int height, int scroll = 0) {
  model m;
  m.stage = stageProposalDiff;
  m.preview = std::move(preview);
  m.width = width;
  m.height = height;
  m.scroll = scroll;
  return m;
}

// Only the body of the page: the lines between the header and the hints.
std::string body(const std::string& screen) {
  std::size_t start = 0;
  // The body starts after the third line feed. It ends at the line feed before the empty line that
  // comes ahead of the hints, and that line feed stays in.
  for (int line = 0; line < 3; ++line) start = screen.find('\n', start) + 1;  // the header's three
  return screen.substr(start, screen.find("\n\n  ↑/↓") + 1 - start);
}

TEST(DiffColours, OnTheScreen) {
  struct Case {
    const char* name;
    model m;
    std::string want;
  };
  // Each piece of a line gets its own colour and reset after the two-space margin. With scroll 1,
  // the first piece "-removed" is off the page and the pieces after it stay red.
  const std::vector<Case> cases = {
      {"each line its colour, inside the margin",
       diffAt("--- a\n+++ b\n@@ -1 +1 @@\n keep\n-old\n+new", 80, 28),
       "  " + bold + "--- a" + reset + "\n  " + bold + "+++ b" + reset + "\n  " + cyan + "@@ -1 +1 @@" + reset +
           "\n   keep\n  " + red + "-old" + reset + "\n  " + green + "+new" + reset + "\n"},
      {"a wrapped line keeps its colour on every piece", diffAt("+added words that wrap\n plain", 14, 28),
       "  " + green + "+added" + reset + "\n  " + green + "words that" + reset + "\n  " + green + "wrap" + reset +
           "\n   plain\n"},
      {"scrolled into the middle of a wrapped line", diffAt("-removed words that wrap here\n-x", 14, 20, 1),
       "  " + red + "words that" + reset + "\n  " + red + "wrap here" + reset + "\n  " + red + "-x" + reset + "\n"},
      {"the backend's own sequences stay inside the colour", diffAt("+\x1b[33mnew\x1b[0m", 80, 28),
       "  " + green + "+\x1b[33mnew\x1b[0m" + reset + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(body(View(c.m)), c.want) << View(c.m);
  }
}

// The other previews show a plan's "+" and "-" lines as they are.
TEST(DiffColours, OnlyOnTheDiff) {
  for (Stage stage : {stagePreview, stageBackupPreview}) {
    model m = diffAt("+ install kitty\n- remove foot\n@@ x", 80, 28);
    m.stage = stage;
    SCOPED_TRACE(stageTitle(stage));
    EXPECT_EQ(body(View(m)), "  + install kitty\n  - remove foot\n  @@ x\n");
  }
}

}  // namespace
}  // namespace wizard
