#include "tui/renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <regex>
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

// A repaint, and any frame too long for a terminal to take in one read, is
// one synchronized update; a short change goes as it is.
TEST(Renderer, WritesOnlyWhatChangedLongFramesAsOneSynchronizedUpdate) {
  Renderer renderer;
  const WindowSize size{60, 30};
  const std::string first = renderer.frame("alpha\nbeta\ngamma", size);
  EXPECT_EQ(first.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_TRUE(first.ends_with("\x1b[?2026l"));

  const std::string second = renderer.frame("alpha\nBETA\ngamma", size);
  EXPECT_NE(second.find("BETA"), std::string::npos);
  EXPECT_EQ(second.find("alpha"), std::string::npos);
  EXPECT_EQ(second.find("gamma"), std::string::npos);
  EXPECT_EQ(second.find("\x1b[?2026"), std::string::npos) << second;

  EXPECT_EQ(renderer.frame("alpha\nBETA\ngamma", size), "") << "nothing changed, nothing written";

  std::string page;
  for (int row = 0; row < 30; ++row) page += std::string(50, static_cast<char>('a' + row % 26)) + "\n";
  const std::string long_ = renderer.frame(page, size);
  EXPECT_GT(long_.size(), 1024u);
  EXPECT_EQ(long_.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_TRUE(long_.ends_with("\x1b[?2026l"));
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

// What a person sees of a cell: a blank, written or erased, shows only its
// background.
testsupport::Cell lookOf(testsupport::Cell cell) {
  // The right half of a wide character shows what its left half does.
  if (cell.text.starts_with("\xff")) return {};
  if (cell.text == " ") cell.text.clear();
  if (cell.text.empty() && !cell.reverse && !cell.underline) {
    cell.foreground = Colour::standardColour();
    cell.bold = false;
  }
  return cell;
}

void expectSameLook(const VirtualScreen& screen, const VirtualScreen& want) {
  ASSERT_EQ(screen.rows(), want.rows());
  for (int row = 0; row < want.height(); ++row) {
    for (int column = 0; column < want.width(); ++column) {
      const testsupport::Cell got = lookOf(screen.cell(row, column)), wanted = lookOf(want.cell(row, column));
      ASSERT_EQ(got.text, wanted.text) << "row " << row << " column " << column;
      ASSERT_EQ(got.foreground, wanted.foreground) << "row " << row << " column " << column;
      ASSERT_EQ(got.background, wanted.background) << "row " << row << " column " << column;
      ASSERT_EQ(got.bold, wanted.bold) << "row " << row << " column " << column;
      ASSERT_EQ(got.reverse, wanted.reverse) << "row " << row << " column " << column;
      ASSERT_EQ(got.underline, wanted.underline) << "row " << row << " column " << column;
    }
  }
}

// The screen a fresh renderer draws for `view` at once.
void expectSameAsFullRepaint(const VirtualScreen& screen, const std::string& view, WindowSize size) {
  Renderer fresh;
  VirtualScreen repainted(size.width, size.height);
  repainted.feed(fresh.frame(view, size));
  expectSameLook(screen, repainted);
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
    VirtualScreen screen(size.width, size.height);
    Renderer whole;
    screen.feed(whole.frame(before, size));
    const std::string frame = renderer.frame(list.view(), size);
    screen.feed(frame);
    expectSameAsFullRepaint(screen, list.view(), size);
    EXPECT_NE(frame.find(down ? "\x1b[M" : "\x1b[L"), std::string::npos) << frame;
    // Rows in the middle of the window are not written again.
    const int middle = list.cursor + (down ? -list.page / 2 : list.page / 2);
    EXPECT_EQ(frame.find("item " + std::to_string(middle) + " "), std::string::npos) << frame;
    EXPECT_LT(frame.size(), 120u) << frame;
  }
}

// `height` lines of a long text from line `first`; every third line is the
// same rule, so most texts stand in many places on the screen. The other
// lines have few cells in common, as the lines of a plan have.
std::string textFrom(int first, int height) {
  std::string view;
  for (int i = first; i < first + height; ++i) {
    view += i % 3 == 0 ? "  ----\n" : "  " + std::string(8, static_cast<char>('a' + i * 7 % 26)) + std::to_string(i) + "\n";
  }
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
      {"down a line", 100, 101, "\x1b[M"},   {"up a line", 100, 99, "\x1b[L"},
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
    EXPECT_NE(frame.find("\x1b[M"), std::string::npos) << "the screen was shifted";
    EXPECT_LT(frame.size(), 200u);
    EXPECT_LE(renderer.visits(), 16u * static_cast<std::size_t>(height));
    EXPECT_GE(renderer.visits(), static_cast<std::size_t>(height));
  }
}

// Lines built from the pieces that make a cell diff go wrong: wide
// characters, combining marks, every kind of colour and attribute, spaces in
// a colour, lines longer than the screen.
class RandomLines {
 public:
  explicit RandomLines(unsigned seed) : random_(seed) {}

  std::string line() {
    static const std::vector<std::string> pieces = {
        "word",  "a",      " ",      "  ",        "\xe6\x97\xa5\xe6\x9c\xac",  // two wide characters
        "e\xcc\x81",                                                       // e and a combining acute
        "\xc2\xab" "d\xc3\xa9mo\xc2\xbb",  "\x1b[31m", "\x1b[1;32m", "\x1b[38;5;141m",
        "\x1b[38;2;157;143;217m", "\x1b[44m", "\x1b[7m", "\x1b[4m", "\x1b[0m", "\x1b[22m", "\x1b[39m",
        "\x1b[m", "-", "1", "2"};
    std::string out;
    const int count = static_cast<int>(random_() % 14);
    for (int i = 0; i < count; ++i) out += pieces[random_() % pieces.size()];
    return out;
  }

  // A few rows changed, moved or dropped, as successive frames change them.
  void change(std::vector<std::string>& rows, int height) {
    switch (random_() % 6) {
      case 0: rows[random_() % rows.size()] = line(); break;
      case 1: {  // one character changed in place
        std::string& row = rows[random_() % rows.size()];
        if (!row.empty()) row[random_() % row.size()] = static_cast<char>('a' + random_() % 3);
        break;
      }
      case 2: rows.erase(rows.begin() + static_cast<long>(random_() % rows.size())); break;
      case 3:
        rows.insert(rows.begin() + static_cast<long>(random_() % (rows.size() + 1)), line());
        break;
      case 4: std::rotate(rows.begin(), rows.begin() + 1, rows.end()); break;
      case 5: std::rotate(rows.rbegin(), rows.rbegin() + 1, rows.rend()); break;
    }
    if (rows.empty()) rows.push_back(line());
    if (static_cast<int>(rows.size()) > height) rows.resize(static_cast<std::size_t>(height));
  }

 private:
  std::mt19937 random_;
};

std::string joined(const std::vector<std::string>& rows) {
  std::string view;
  for (const std::string& row : rows) view += row + "\n";
  return view;
}

// What writing every changed line whole costs: each moved to, written and
// cleared to its end, the rows below a shorter view cleared.
std::size_t wholeLineBytes(const std::vector<std::string>& before, const std::vector<std::string>& after, WindowSize size) {
  std::size_t bytes = 0;
  for (std::size_t row = 0; row < after.size(); ++row) {
    const std::string fitted = fitLine(after[row], size.width);
    if (row < before.size() && fitLine(before[row], size.width) == fitted) continue;
    bytes += ("\x1b[" + std::to_string(row + 1) + "H").size() + fitted.size() + 3;
  }
  if (after.size() < before.size()) bytes += ("\x1b[" + std::to_string(after.size() + 1) + "H").size() + 3;
  return bytes;
}

// Random frames in both ways of redrawing: every screen looks as a full
// repaint of its view; cell by cell, no frame costs more than writing its
// changed lines whole.
TEST(Renderer, RandomFramesLookAsAFullRepaintAndCostNoMoreThanWholeLines) {
  for (const Redraw redraw : {Redraw::cells, Redraw::rows}) {
    for (const WindowSize size : {WindowSize{30, 12}, WindowSize{12, 6}}) {
      SCOPED_TRACE(std::string(redraw == Redraw::cells ? "cells " : "rows ") + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      RandomLines random(11);
      std::vector<std::string> rows;
      for (int i = 0; i < size.height - 2; ++i) rows.push_back(random.line());
      Renderer renderer(ColourDepth::direct, redraw);
      VirtualScreen screen(size.width, size.height);
      screen.feed(renderer.frame(joined(rows), size));
      for (int step = 0; step < 800; ++step) {
        const std::vector<std::string> before = rows;
        random.change(rows, size.height);
        const std::string frame = renderer.frame(joined(rows), size);
        screen.feed(frame);
        SCOPED_TRACE("step " + std::to_string(step) + ": " + joined(rows));
        expectSameAsFullRepaint(screen, joined(rows), size);
        if (HasFatalFailure()) return;
        if (redraw == Redraw::cells) EXPECT_LE(frame.size(), wholeLineBytes(before, rows, size)) << frame;
        if (redraw == Redraw::rows) EXPECT_FALSE(std::regex_search(frame, std::regex("\x1b\\[[0-9]+;[0-9]+r"))) << frame;
      }
    }
  }
}

// After every frame the cursor stands where it was asked to, also when
// nothing else changed; a place off the screen is brought onto its edge.
TEST(Renderer, PutsTheCursorWhereAsked) {
  struct Case {
    const char* name;
    std::string view;
    CursorPlace place;
    std::pair<int, int> want;
  };
  const std::vector<Case> cases = {
      {"start of a row", "a\nb\nc", {1, 0}, {1, 0}},
      {"after some text", "name: abc_\nx", {0, 9}, {0, 9}},
      {"nothing changed, the cursor moved", "name: abc_\nx", {1, 0}, {1, 0}},
      {"after a line that fills the width", "0123456789\nshort", {0, 0}, {0, 0}},
      {"below the screen", "a", {40, 3}, {5, 3}},
      {"right of the screen", "a", {2, 30}, {2, 9}},
  };
  const WindowSize size{10, 6};
  Renderer renderer;
  VirtualScreen screen(size.width, size.height);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.feed(renderer.frame(c.view, size, c.place));
    EXPECT_EQ(screen.cursor(), c.want);
  }
  EXPECT_EQ(renderer.frame("a", size, CursorPlace{2, 9}), "") << "the cursor is already there";
}

// A screen reader follows whole rows: every changed row is written from its
// start, and a scrolled list is written again rather than shifted.
TEST(Renderer, WholeRowsForScreenReaders) {
  const WindowSize size{60, 16};
  ListScreen list = listOf(100);
  list.cursor = list.page - 1;
  Renderer renderer(ColourDepth::direct, Redraw::rows);
  VirtualScreen screen(size.width, size.height);
  screen.feed(renderer.frame(list.view(), size));
  ++list.cursor;
  const std::string frame = renderer.frame(list.view(), size);
  screen.feed(frame);
  expectSameAsFullRepaint(screen, list.view(), size);
  EXPECT_EQ(frame.find("\x1b[M"), std::string::npos) << frame;
  for (int i = 1; i <= list.cursor; ++i) EXPECT_NE(frame.find("item " + std::to_string(i)), std::string::npos) << i;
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
