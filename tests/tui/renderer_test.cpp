#include "tui/renderer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen.hpp"

namespace tui {
namespace {

using testsupport::Colour;
using testsupport::VirtualScreen;

// Draws each view in turn on one emulated screen of `size`.
std::vector<std::string> drawAll(const std::vector<std::string>& views, WindowSize size) {
  Renderer renderer;
  VirtualScreen screen(size.width, size.height);
  for (const std::string& view : views) screen.feed(renderer.frame(view, size));
  return screen.rows();
}

std::vector<std::string> rowsOf(std::vector<std::string> lines, int height) {
  lines.resize(height);
  return lines;
}

TEST(Renderer, ScreensAfterSuccessiveViews) {
  struct Case {
    const char* name;
    std::vector<std::string> views;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"first view", {"a\nb\nc"}, {"a", "b", "c"}},
      {"trailing line feed adds no line", {"a\nb\n"}, {"a", "b"}},
      {"carriage returns before line feeds are ignored", {"a\r\nb"}, {"a", "b"}},
      {"changed middle line", {"alpha\nbeta\ngamma", "alpha\nBE\ngamma"}, {"alpha", "BE", "gamma"}},
      {"shorter view clears the rows below", {"one\ntwo\nthree", "one"}, {"one"}},
      {"shorter line clears the rest of the row", {"abcdefgh", "ab"}, {"ab"}},
      {"long lines are cut, never wrapped", {"0123456789abcdef\nnext"}, {"0123456789", "next"}},
      {"a line that fills the width keeps its last cell", {"0123456789\nx", "0123456789\ny"}, {"0123456789", "y"}},
      {"escape sequences take no cells", {"\x1b[1m01234\x1b[0m56789\nz"}, {"0123456789", "z"}},
      {"wide characters are cut whole", {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
       {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac"}},
      {"lines past the height are dropped without scrolling", {"1\n2\n3\n4\n5\n6\n7"}, {"1", "2", "3", "4", "5"}},
      {"empty view clears everything", {"a\nb", ""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drawAll(c.views, {10, 5}), rowsOf(c.want, 5));
  }
}

TEST(Renderer, WritesOnlyChangedLinesInOneSynchronizedUpdate) {
  Renderer renderer;
  const WindowSize size{20, 5};
  const std::string first = renderer.frame("alpha\nbeta\ngamma", size);
  EXPECT_EQ(first.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_TRUE(first.ends_with("\x1b[?2026l"));

  const std::string second = renderer.frame("alpha\nBETA\ngamma", size);
  EXPECT_NE(second.find("BETA"), std::string::npos);
  EXPECT_EQ(second.find("alpha"), std::string::npos);
  EXPECT_EQ(second.find("gamma"), std::string::npos);
  EXPECT_EQ(second.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_TRUE(second.ends_with("\x1b[?2026l"));

  EXPECT_EQ(renderer.frame("alpha\nBETA\ngamma", size), "") << "nothing changed, nothing written";
}

TEST(Renderer, ResizeAndInvalidateRepaintEverything) {
  Renderer renderer;
  (void)renderer.frame("alpha\nbeta", {20, 5});

  const std::string resized = renderer.frame("alpha\nbeta", {30, 6});
  EXPECT_NE(resized.find("alpha"), std::string::npos);
  EXPECT_NE(resized.find("beta"), std::string::npos);

  renderer.invalidate();
  const std::string again = renderer.frame("alpha\nbeta", {30, 6});
  EXPECT_NE(again.find("alpha"), std::string::npos);
  EXPECT_NE(again.find("beta"), std::string::npos);

  // A screen the terminal reflowed or lost is drawn whole again.
  VirtualScreen screen(30, 6);
  screen.feed("garbage everywhere\r\nmore garbage");
  screen.feed(again);
  EXPECT_EQ(screen.row(0), "alpha");
  EXPECT_EQ(screen.row(1), "beta");
}

TEST(Renderer, ColourCutOffAtTheEdgeDoesNotLeakIntoOtherLines) {
  Renderer renderer;
  VirtualScreen screen(10, 4);
  // The colour is set and never reset within the line; the cut must close it.
  screen.feed(renderer.frame("\x1b[31mxxxxxxxxxxxxxxxxxxxx\nplain", {10, 4}));
  EXPECT_EQ(screen.row(0), "xxxxxxxxxx");
  EXPECT_EQ(screen.cell(0, 9).foreground, Colour::palette(1));
  EXPECT_EQ(screen.cell(1, 0).foreground, Colour::standardColour());
  EXPECT_EQ(screen.cell(1, 0).text, "p");
}

TEST(FitLine, CutsByCellsKeepingEscapesWhole) {
  struct Case {
    const char* name;
    std::string line;
    int cells;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"fits", "abc", 5, "abc"},
      {"cut", "abcdef", 3, "abc"},
      {"escape before the cut kept, reset added", "\x1b[32mabcdef", 3, "\x1b[32mabc\x1b[0m"},
      {"no escape, no reset", "abcdef", 4, "abcd"},
      {"no width known: whole line", "abcdef", 0, "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fitLine(c.line, c.cells), c.want);
  }
}

}  // namespace
}  // namespace tui
