#include "tui/renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/screen.hpp"
#include "text/text.hpp"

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

// A list screen as the wizard draws one: a header, a window of rows that
// follows the cursor, the cursor's row in a colour, and a footer.
struct ListScreen {
  std::vector<std::string> labels;
  std::vector<bool> ticked;
  int cursor = 0;
  int page = 8;
  bool note = false;  // an extra line under the footer

  std::string view() const {
    std::string out = "\x1b[38;2;157;143;217m  Title\n\x1b[0m  Stage\n\n";
    const int first = cursor < page ? 0 : cursor - page + 1;
    const int end = std::min(first + page, static_cast<int>(labels.size()));
    for (int i = first; i < end; ++i) {
      const auto at = static_cast<std::size_t>(i);
      std::string line = std::string("  ") + (i == cursor ? "› " : "  ") + (ticked[at] ? "[✓] " : "[ ] ") + labels[at];
      out += i == cursor ? "\x1b[38;2;157;143;217m" + line + "\x1b[0m\n" : line + "\n";
    }
    out += "\n  ↑/↓ move · Space select\n";
    if (note) out += "  something to say\n";
    return out;
  }
};

ListScreen listOf(int rows) {
  ListScreen list;
  for (int i = 0; i < rows; ++i) {
    list.labels.push_back("item " + std::to_string(i) + (i % 3 == 0 ? " with a longer label" : ""));
    list.ticked.push_back(i % 4 == 0);
  }
  return list;
}

// The screen a fresh renderer draws for `view` at once.
void expectSameAsFullRepaint(const VirtualScreen& screen, const std::string& view, WindowSize size) {
  Renderer fresh;
  VirtualScreen repainted(size.width, size.height);
  repainted.feed(fresh.frame(view, size));
  ASSERT_EQ(screen.rows(), repainted.rows());
  for (int row = 0; row < size.height; ++row) {
    for (int column = 0; column < size.width; ++column) {
      ASSERT_EQ(screen.cell(row, column).foreground, repainted.cell(row, column).foreground)
          << "row " << row << " column " << column;
      ASSERT_EQ(screen.cell(row, column).text, repainted.cell(row, column).text) << "row " << row << " column " << column;
    }
  }
}

// Every kind of move a list makes, in a long random walk: the screen after
// each frame equals a full repaint of the same view, colours included.
TEST(Renderer, ScrolledScreenEqualsAFullRepaint) {
  for (const WindowSize size : {WindowSize{40, 16}, WindowSize{24, 14}, WindowSize{40, 9}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ListScreen list = listOf(60);
    list.page = std::max(size.height - 8, 1);
    std::mt19937 random(7);
    Renderer renderer;
    VirtualScreen screen(size.width, size.height);
    screen.feed(renderer.frame(list.view(), size));
    for (int step = 0; step < 600; ++step) {
      const int last = static_cast<int>(list.labels.size()) - 1;
      switch (random() % 9) {
        case 0: case 1: case 2: list.cursor = std::min(list.cursor + 1, last); break;
        case 3: case 4: list.cursor = std::max(list.cursor - 1, 0); break;
        case 5: list.cursor = std::clamp(list.cursor + static_cast<int>(random() % 21) - 10, 0, last); break;
        case 6: list.cursor = random() % 2 ? 0 : last; break;
        case 7: list.ticked[static_cast<std::size_t>(list.cursor)] = !list.ticked[static_cast<std::size_t>(list.cursor)]; break;
        case 8: list.note = !list.note; break;
      }
      const std::string view = list.view();
      screen.feed(renderer.frame(view, size));
      SCOPED_TRACE("step " + std::to_string(step));
      expectSameAsFullRepaint(screen, view, size);
      if (HasFatalFailure()) return;
    }
  }
}

// Scrolling by a row moves the rows already shown with the terminal's line
// delete and insert: only the row that came in and the row that lost the
// cursor are written.
TEST(Renderer, ScrollingByARowWritesOnlyTheRowsThatChanged) {
  const WindowSize size{60, 16};
  ListScreen list = listOf(100);
  Renderer renderer;
  list.cursor = list.page - 1;
  (void)renderer.frame(list.view(), size);
  for (const bool down : {true, false}) {
    SCOPED_TRACE(down ? "down" : "up");
    if (!down) list.cursor = list.page + 5;
    const std::string before = list.view();
    (void)renderer.frame(before, size);
    list.cursor += down ? 1 : -1;
    const std::string frame = renderer.frame(list.view(), size);
    EXPECT_NE(frame.find(down ? "M" : "L"), std::string::npos) << frame;
    // Rows in the middle of the window are not written again.
    const int middle = list.cursor + (down ? -list.page / 2 : list.page / 2);
    EXPECT_EQ(frame.find("item " + std::to_string(middle) + " "), std::string::npos) << frame;
    EXPECT_NE(frame.find("item " + std::to_string(list.cursor)), std::string::npos) << frame;
    EXPECT_LT(frame.size(), 200u) << frame;
  }
}

// `height` lines of a long text from line `first`; every third line is the
// same rule, so most texts stand in many places on the screen.
std::string textFrom(int first, int height) {
  std::string view;
  for (int i = first; i < first + height; ++i) view += i % 3 == 0 ? "  ----\n" : "  line " + std::to_string(i) + "\n";
  return view;
}

// A text moved by any distance either way is shifted by the terminal and
// ends as a full repaint would draw it, also where its lines repeat; a view
// with nothing in common with the screen is written plainly.
TEST(Renderer, ShiftsTextMovedByAnyDistance) {
  struct Case {
    const char* name;
    int from, to;
    std::string shift;  // the line delete or insert expected, or none
  };
  const std::vector<Case> cases = {
      {"down a line", 100, 101, "\x1b[1M"},   {"up a line", 100, 99, "\x1b[1L"},
      {"down three lines", 100, 103, "\x1b[3M"}, {"up seven lines", 100, 93, "\x1b[7L"},
      {"down most of a page", 100, 112, "\x1b[12M"}, {"a page further, the rules in place", 100, 121, ""},
  };
  const WindowSize size{20, 20};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer renderer;
    VirtualScreen screen(size.width, size.height);
    screen.feed(renderer.frame(textFrom(c.from, size.height), size));
    const std::string view = textFrom(c.to, size.height);
    const std::string frame = renderer.frame(view, size);
    screen.feed(frame);
    expectSameAsFullRepaint(screen, view, size);
    if (c.shift.empty()) {
      EXPECT_EQ(frame.find("r\x1b["), std::string::npos) << frame;
    } else {
      EXPECT_NE(frame.find(c.shift), std::string::npos) << frame;
      // Only the lines that came in are written, and the rules among them.
      const int moved = std::abs(c.to - c.from);
      EXPECT_LT(std::count(frame.begin(), frame.end(), 'H'), moved + 3) << frame;
    }
  }
}

// A frame's work grows with the rows it draws alone: finding how far a tall
// screen scrolled looks at each row a bounded number of times, not once per
// distance it might have moved.
TEST(Renderer, WorkOfAFrameGrowsWithItsRows) {
  for (const int height : {100, 1000, 10000}) {
    SCOPED_TRACE(height);
    const WindowSize size{40, height};
    Renderer renderer;
    (void)renderer.frame(textFrom(0, height), size);
    const std::string frame = renderer.frame(textFrom(1, height), size);
    EXPECT_NE(frame.find("\x1b[1M"), std::string::npos) << "the screen was shifted";
    EXPECT_LT(frame.size(), 200u);
    EXPECT_LE(renderer.visits(), 16u * static_cast<std::size_t>(height));
    EXPECT_GE(renderer.visits(), static_cast<std::size_t>(height));
  }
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
      {"a colour that fits is closed too", "\x1b[32mab", 5, "\x1b[32mab\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fitLine(c.line, c.cells), c.want);
  }
}

TEST(Renderer, ConcealedAndReorderedTextShowsAsWritten) {
  Renderer renderer;
  const std::string frame =
      renderer.frame("keep \x1b[1;8msecret\x1b[0m\nabc\xe2\x80\xae" "def\xe2\x80\xac" "ghi", {30, 3});
  EXPECT_EQ(frame.find("8m"), std::string::npos) << frame;
  EXPECT_EQ(frame.find("\xe2\x80"), std::string::npos) << frame;
  VirtualScreen screen(30, 3);
  screen.feed(frame);
  EXPECT_EQ(screen.row(0), "keep secret");
  EXPECT_TRUE(screen.cell(0, 5).bold);
  EXPECT_EQ(screen.row(1), "abcdefghi");
}

TEST(Renderer, HostileSequencesInAViewDoNotReachTheScreen) {
  Renderer renderer;
  VirtualScreen screen(20, 4);
  screen.feed("\x1b[?1049h");  // as the runtime does on entry
  screen.feed(renderer.frame("header\nplan \x1b[2J\x1b[H\x1b[?1049lX\x1b]0;t\a\nfooter", {20, 4}));
  EXPECT_TRUE(screen.altScreen());
  EXPECT_EQ(screen.row(0), "header");
  EXPECT_EQ(screen.row(1), "plan X");
  EXPECT_EQ(screen.row(2), "footer");
}

}  // namespace
}  // namespace tui
