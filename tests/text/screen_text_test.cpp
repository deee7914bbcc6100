#include "text/screen_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "text/text.hpp"

namespace {

// A line of a terminal as a row of cells, one character each, read a byte at
// a time from the whole output at once: what the screen text must come to
// however the output was cut into pieces.
std::string cellsModel(std::string_view bytes) {
  std::vector<std::string> cells;
  std::size_t cursor = 0;
  std::string text;
  const auto moveTo = [&](std::size_t column) {
    if (cells.size() < column) cells.resize(column, " ");
    cursor = column;
  };
  const auto put = [&](std::string_view character) {
    if (cursor == cells.size()) cells.emplace_back();
    cells[cursor++] = std::string(character);
  };
  const auto endLine = [&] {
    while (!cells.empty() && cells.back() == " ") cells.pop_back();
    for (const std::string& cell : cells) text += cell;
    text += '\n';
    cells.clear();
    cursor = 0;
  };
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      const std::string_view sequence = bytes.substr(i, text::escapeLength(bytes.substr(i)));
      i += std::max<std::size_t>(sequence.size(), 1);
      const char final = sequence.back();
      if (sequence.size() < 3 || sequence[1] != '[' || std::string_view("?<=>").find(sequence[2]) != std::string_view::npos)
        continue;
      std::size_t n = 0;
      for (std::size_t k = 2; k < sequence.size() && sequence[k] >= '0' && sequence[k] <= '9'; ++k)
        n = n * 10 + static_cast<std::size_t>(sequence[k] - '0');
      if (final == 'K' && n == 0) cells.resize(std::min(cells.size(), cursor));
      if (final == 'K' && n == 1) {
        cells.resize(std::max(cells.size(), cursor + 1));
        std::fill(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(cursor) + 1, " ");
      }
      if (final == 'K' && n >= 2) cells.assign(cursor, " ");
      if (final == 'G') moveTo(std::max<std::size_t>(n, 1) - 1);
      if (final == 'C') moveTo(cursor + std::max<std::size_t>(n, 1));
      if (final == 'D') moveTo(cursor - std::min(cursor, std::max<std::size_t>(n, 1)));
      continue;
    }
    if (c == '\n') endLine();
    if (c == '\r') cursor = 0;
    if (c == '\b' && cursor > 0) --cursor;
    if (c == '\t') moveTo((cursor / 8 + 1) * 8);
    if (c < 0x20 || c == 0x7f) {
      ++i;
      continue;
    }
    const base::utf8::Sequence character = base::utf8::decode(bytes.substr(i));
    if (character.form == base::utf8::Form::valid) {
      put(bytes.substr(i, character.length));
      i += character.length;
    } else {
      // A character cut off by the end shows as one replacement.
      put(base::utf8::replacement);
      i = character.form == base::utf8::Form::incomplete ? bytes.size() : i + 1;
    }
  }
  if (!cells.empty()) endLine();
  return text;
}

// Output made of what steps write: text in long and short runs, line ends of
// both kinds, redraws, moves, colours, titles and links, characters of every
// length, bytes that are no character, and every control byte.
std::string someOutput(std::mt19937& random) {
  static const char* const pieces[] = {
      "a line of a long install log, as a package manager writes it: 0123456789",
      "word", " ", "  ", "\r\n", "\n", "\r", "\b", "\t", "\x1b[1;31m", "\x1b[0m", "\x1b[K", "\x1b[1K",
      "\x1b[2K", "\x1b[5G", "\x1b[G", "\x1b[3C", "\x1b[2D", "\x1b[D", "\x1b[?25l", "\x1b[38;2;10;20;30m",
      "\x1b]0;a title\x07", "\x1b]8;;http://example.org\x1b\\", "\x1b(B", "\x1bM", "\x1b" "7",
      "h\xc3\xa9", "\xe2\x9c\x93", "\xf0\x9f\x8e\x89", "\xe4\xb8\xad\xe6\x96\x87", "\xff", "\x80",
      "\xc3", "\xe2\x9c", "\xf0\x9f\x8e", "\xed\xa0\x80", "\x7f", " 42%\r", "[####      ]\r"};
  std::string bytes;
  const std::size_t count = 20 + random() % 120;
  for (std::size_t i = 0; i < count; ++i) {
    switch (random() % 8) {
      case 0: bytes += static_cast<char>(random() % 0x20); break;  // any control byte, ESC included
      case 1: bytes += static_cast<char>(0x80 + random() % 0x80); break;
      default: bytes += pieces[random() % std::size(pieces)];
    }
  }
  return bytes;
}

// The screen text of `bytes` given in pieces of `size` bytes, or of random
// sizes up to `size` with `random`.
std::string inPieces(std::string_view bytes, std::size_t size, std::mt19937* random = nullptr) {
  text::ScreenText screen;
  std::string text;
  while (!bytes.empty()) {
    const std::size_t piece = std::min(bytes.size(), random ? 1 + (*random)() % size : size);
    screen.add(bytes.substr(0, piece), text);
    bytes.remove_prefix(piece);
  }
  return text + screen.finish();
}

TEST(ScreenText, AgreesWithARowOfCellsHoweverTheOutputIsCut) {
  std::mt19937 random(27);
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = someOutput(random);
    const std::string expected = cellsModel(bytes);
    SCOPED_TRACE(::testing::PrintToString(bytes));
    ASSERT_EQ(text::screenText(bytes), expected);
    for (std::size_t size = 1; size <= 24; ++size) ASSERT_EQ(inPieces(bytes, size), expected) << "pieces of " << size;
    for (std::size_t size : {64, 4096}) ASSERT_EQ(inPieces(bytes, size, &random), expected) << "pieces up to " << size;
  }
}

TEST(ScreenText, WhatTheScreenShowedLineByLine) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain lines", "one\ntwo\n", "one\ntwo\n"},
      {"a last line without its feed", "one\ntwo", "one\ntwo\n"},
      {"a terminal's line ends", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"colours and modes go", "\x1b[1;31mred\x1b[0m and \x1b]0;title\x07plain\x1b[?25l\n", "red and plain\n"},
      {"a progress bar leaves its last state", "  0%\r 50%\r100%\n", "100%\n"},
      {"a shorter redraw leaves the tail it did not cover", "downloading\rdone\n", "doneloading\n"},
      {"erase to the end of the line", "downloading\rdone\x1b[K\n", "done\n"},
      {"erase the whole line, then write", "abcdef\r\x1b[2Kxy\n", "xy\n"},
      {"erase to the cursor", "abcdef\x1b[3G\x1b[1K\n", "   def\n"},
      {"a column and moves", "abc\x1b[6Gx\x1b[2Dy\n", "abc yx\n"},
      {"backspace overwrites", "ab\bc\n", "ac\n"},
      {"tabs reach the next stop", "a\tb\n", "a       b\n"},
      {"blanks at the end are not seen", "text   \n", "text\n"},
      {"characters overwrite characters", "h\xc3\xa9llo\rHE\n", "HEllo\n"},
      {"invalid bytes show as replacement", "a\xff" "b\n", "a\xef\xbf\xbd" "b\n"},
      {"a bell shows nothing", "ding\x07!\n", "ding!\n"},
      {"empty lines stay", "\n\nx\n", "\n\nx\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::screenText(c.bytes), c.text);
  }
}

// Output arrives in pieces that may cut a sequence or a character anywhere:
// every cut gives the same text as the whole.
TEST(ScreenText, PiecesCutAnywhereGiveTheSameText) {
  const std::string bytes = "\x1b[38;2;1;2;3mcolour\x1b[0m \xe2\x9c\x93 \x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\\r\n"
                            " 10%\r\x1b[K 99%\rdone\n\xf0\x9f\x8e\x89 end";
  const std::string whole = text::screenText(bytes);
  EXPECT_EQ(whole, "colour \xe2\x9c\x93 link\ndone\n\xf0\x9f\x8e\x89 end\n");
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    for (std::size_t second = cut; second <= bytes.size(); second += 7) {
      text::ScreenText screen;
      std::string got = screen.add(std::string_view(bytes).substr(0, cut));
      got += screen.add(std::string_view(bytes).substr(cut, second - cut));
      got += screen.add(std::string_view(bytes).substr(second));
      got += screen.finish();
      ASSERT_EQ(got, whole) << "cut at " << cut << " and " << second;
    }
  }
}

// A line is given out once its feed arrives, not before; finish gives the
// open one and starts afresh.
TEST(ScreenText, LinesLeaveAtTheirFeed) {
  text::ScreenText screen;
  EXPECT_EQ(screen.add("Continue? [y/N] "), "");
  EXPECT_EQ(screen.add("y\r\n"), "Continue? [y/N] y\n");
  EXPECT_EQ(screen.add("half"), "");
  EXPECT_EQ(screen.finish(), "half\n");
  EXPECT_EQ(screen.finish(), "");
  EXPECT_EQ(screen.add("\x1b[31"), "");
  EXPECT_EQ(screen.finish(), "");
}

}  // namespace
