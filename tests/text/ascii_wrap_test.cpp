// The short way of wrapping printable ASCII, and a line wrapped block by
// block: the same lines as the word wrap of any text.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/ascii_wrap.hpp"
#include "text/text.hpp"
#include "text/wrap_fixture.hpp"

namespace text {
namespace {

using text::fixture::randomLine;
using text::fixture::wrapWhole;

using Texts = std::vector<std::string>;

Texts strings(const std::vector<std::string_view>& views) { return Texts(views.begin(), views.end()); }

const std::vector<std::string> asciiPieces = {"a", "bb", "word", "-", "--", " ", "  ", "x-y", "longerwordthanaline",
                                              "end-"};

TEST(AsciiWrap, WhichLinesArePrintableAscii) {
  struct Case {
    std::string_view line;
    bool want;
  };
  const Case cases[] = {
      {"", true},
      {"words, - and ~ too", true},
      {"a\ttab", false},
      {"\x1b[1mbold", false},
      {"\x7f", false},
      {"caf\xc3\xa9", false},
      {"\xc2\xa0", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPrintableAscii(c.line), c.want) << c.line;
}

// Lines of printable ASCII take a shorter way through the wrap than others:
// it must give the same lines for every arrangement of words, spaces and
// hyphens, with and without the hanging indent of an indented line.
TEST(AsciiWrap, PlainLinesWrapAsAnyOther) {
  std::mt19937 random(11);
  const std::string pieces[] = {"a", "bb", "word", "-", "--", " ", "  ", "x-y", "longerwordthanaline", "end-"};
  for (int round = 0; round < 3000; ++round) {
    std::string line(random() % 4 == 0 ? random() % 8 : 0, ' ');
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) line += pieces[random() % std::size(pieces)];
    const int cells = 1 + static_cast<int>(random() % 14);
    SCOPED_TRACE("\"" + line + "\" at " + std::to_string(cells));
    std::vector<std::string_view> lines;
    wrapAscii(line, cells, lines);
    ASSERT_EQ(strings(lines), wrapWhole(line, cells));
    const int hang = hangingIndent(line, cells);
    std::vector<std::string_view> hanging;
    wrapAscii(line, cells, hanging, hang);
    Texts indented = strings(hanging);
    for (std::size_t k = 1; k < indented.size(); ++k) indented[k].insert(0, static_cast<std::size_t>(hang), ' ');
    ASSERT_EQ(indented, wrapWhole(line, cells, Hang::indent));
  }
}

// The way a plain long line is wrapped from line start to line start gives
// the lines of the whole wrap for every arrangement of words, spaces and
// hyphens.
TEST(AsciiWrap, PlainLongLinesWrapAsAnyOther) {
  std::mt19937 random(31);
  for (int round = 0; round < 3000; ++round) {
    const std::string indent(random() % 4 == 0 ? random() % 8 : 0, ' ');
    const std::string line = indent + randomLine(random, asciiPieces, static_cast<int>(random() % 12));
    const int cells = 1 + static_cast<int>(random() % 14);
    const std::size_t block = 1 + random() % 3;
    SCOPED_TRACE("\"" + line + "\" at " + std::to_string(cells));
    const Texts whole = wrapWhole(line, cells, Hang::indent);
    WrapMark mark;
    std::string made;
    made.reserve(4 * line.size() * static_cast<std::size_t>(cells) + 64);  // the views must stay where they are
    std::vector<std::string_view> lines;
    std::size_t count = 0;
    while (!mark.done) count += wrapLineBlock(line, true, cells, mark, block, &made, &lines);
    ASSERT_EQ(count, whole.size());
    ASSERT_EQ(strings(lines), whole);
  }
}

// Counted a block at a time, then made again from the mark where each block
// began, in any order, a line gives the blocks of its whole wrap: for ASCII
// with indentation, runs of spaces and hyphens and a word longer than a line,
// and for wide characters, tabs, combining marks and escape sequences, whose
// lines are views of what the block made.
TEST(WrapLineBlock, BlocksFromTheirMarksGiveTheWholeWrap) {
  std::mt19937 random(23);
  const std::vector<std::string> rich = {"word", " ", "日本語", "é", "e\u0301", "\t", "-", "x-y", "\x1b[31m", "\x1b[0m",
                                         "\u00a0", "longerwordthanaline", "🇩🇪", "\x07"};
  struct Case {
    std::string name;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"ASCII words", randomLine(random, asciiPieces, 300)},
      {"ASCII, indented, ending in spaces", "     " + randomLine(random, asciiPieces, 200) + "      "},
      {"indentation longer than a line", std::string(40, ' ') + randomLine(random, asciiPieces, 100)},
      {"one word", std::string(500, 'x') + "-" + std::string(300, 'y')},
      {"hyphens only", std::string(300, '-')},
      {"spaces only", std::string(300, ' ')},
      {"wide characters and escapes", randomLine(random, rich, 300)},
      {"wide characters, indented with a tab", " \t" + randomLine(random, rich, 300)},
  };
  for (const Case& c : cases) {
    const bool ascii = isPrintableAscii(c.line);
    for (const int cells : {6, 7, 13, 76}) {
      const Texts whole = wrapWhole(c.line, cells, Hang::indent);
      for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{128}}) {
        SCOPED_TRACE(c.name + " at " + std::to_string(cells) + " in blocks of " + std::to_string(block));
        std::vector<WrapMark> marks;
        std::size_t count = 0;
        for (WrapMark next; !next.done;) {
          marks.push_back(next);
          const std::size_t made = wrapLineBlock(c.line, ascii, cells, next, block, nullptr, nullptr);
          count += made;
          ASSERT_TRUE(made == block || next.done);
        }
        ASSERT_EQ(count, whole.size());
        // The last block first, then back up: each made on its own.
        for (std::size_t b = marks.size(); b-- > 0;) {
          WrapMark mark = marks[b];
          std::string made;
          std::vector<std::string_view> lines;
          const std::size_t n = wrapLineBlock(c.line, ascii, cells, mark, block, &made, &lines);
          ASSERT_EQ(n, lines.size());
          const std::size_t first = b * block;
          ASSERT_EQ(strings(lines), Texts(whole.begin() + first, whole.begin() + first + n)) << b;
          // Plain lines without a hanging indent are views of the line itself.
          if (ascii && hangingIndent(c.line, cells) == 0) EXPECT_TRUE(made.empty());
        }
      }
    }
  }
}

}  // namespace
}  // namespace text
