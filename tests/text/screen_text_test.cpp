#include "text/screen_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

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
