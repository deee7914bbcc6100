// Cell widths and truncation with a tail.
#include <gtest/gtest.h>

#include <string>

#include "text/text.hpp"

namespace text {
namespace {

// An escape counts nothing even when the text ends inside it. A line feed ends an unfinished CSI,
// so in "a\x1b[12\nb" the b counts and the width is 2. A cluster counts as a whole: a combining
// mark adds nothing even with an SGR between it and its base. A skin tone, a ZWJ family, a flag
// pair or a U+FE0F selector each make one two-cell cluster. Control characters, tab included,
// count zero cells. The invalid byte in "a\xff" "b" counts one cell, giving 3.
TEST(Width, CountsCellsOfClustersAndNothingForEscapes) {
  struct Case {
    const char* name;
    std::string s;
    int cells;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"ascii", "abc def", 7},
      {"SGR around text", "\x1b[38;2;157;143;217mab\x1b[0m", 2},
      {"CSI with intermediate byte", "\x1b[1 qab", 2},
      {"OSC ended by BEL", "\x1b]0;window title\x07x", 1},
      {"OSC ended by ESC backslash", "\x1b]8;;https://example.org\x1b\\link\x1b]8;;\x1b\\", 4},
      {"two-byte escapes", "\x1b" "7x\x1b" "8", 1},
      {"charset designation", "\x1b(Bx", 1},
      {"lone escape at the end", "a\x1b", 1},
      {"CSI cut off by the end", "a\x1b[12", 1},
      {"CSI cut off by a line feed keeps the line feed", "a\x1b[12\nb", 2},
      {"OSC cut by another escape", "\x1b]0;t\x1b[1mx", 1},
      {"CJK", "日本語", 6},
      {"ideographic space", "\u3000", 2},
      {"no-break space", "a\u00a0b", 3},
      {"combining mark adds nothing", "e\u0301\u0302", 1},
      {"combining mark behind an escape", "e\x1b[1m\u0301", 1},
      {"emoji", "\U0001F600", 2},
      {"emoji with skin tone", "\U0001F44D\U0001F3FD", 2},
      {"ZWJ family", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},
      {"text symbol", "\u263A", 1},
      {"text symbol with emoji presentation", "\u263A\uFE0F", 2},
      {"flag", "\U0001F1E9\U0001F1EA", 2},
      {"two flags", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 4},
      {"Hangul jamo syllable", "\u1100\u1161\u11A8", 2},
      {"control characters", "a\rb\x07\x7f\u0085", 2},
      {"tab takes no cells by itself", "a\tb", 2},
      {"invalid byte shows as one replacement", "a\xff" "b", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(width(c.s), c.cells);
  }
}

// The tail's width comes out of the room, and only whole clusters that fit the rest are kept. For
// "日本語" at 4 with a one-cell tail, 3 cells remain: 日 takes 2 and 本 would need 4, so "日…". Escapes
// in the kept part stay where they are, while escapes of the cut part go after the tail, as
// "\x1b[0m" does. A tail wider than the room is returned alone: "..." at 1 is 3 cells.
TEST(Truncate, KeepsWholeClustersThatFitWithTheTail) {
  struct Case {
    const char* name;
    std::string s;
    int cells;
    std::string tail;
    std::string want;
  };
  const Case cases[] = {
      {"fits exactly", "abc", 3, "…", "abc"},
      {"shorter", "ab", 9, "…", "ab"},
      {"one too long", "abcd", 3, "…", "ab…"},
      {"escapes do not count when it fits", "\x1b[31mabc\x1b[0m", 3, "…", "\x1b[31mabc\x1b[0m"},
      {"escapes of the cut part follow the tail", "\x1b[1mabcdef\x1b[0m", 4, "…", "\x1b[1mabc…\x1b[0m"},
      {"escape inside the kept part", "ab\x1b[31mcdef", 4, "…", "ab\x1b[31mc…"},
      {"wide characters", "日本語", 5, "…", "日本…"},
      {"wide character does not fit the last cell", "日本語", 4, "…", "日…"},
      {"wide character right at the cut", "ab日", 3, "…", "ab…"},
      {"combining mark stays with its base", "ae\u0301bc", 3, "…", "ae\u0301…"},
      {"emoji cluster kept whole or not at all", "a\U0001F44D\U0001F3FDb", 3, "…", "a…"},
      {"ZWJ sequence kept whole", "\U0001F468\u200D\U0001F469\u200D\U0001F467xyz", 4, "…", "\U0001F468\u200D\U0001F469\u200D\U0001F467x…"},
      {"longer tail", "abcdefgh", 6, "...", "abc..."},
      {"empty tail", "abcdef", 3, "", "abc"},
      {"tail wider than the room", "abcdef", 1, "...", "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(truncate(c.s, c.cells, c.tail), c.want);
  }
}

// Every room from 1 up to the full width is tried. When the text is cut, the last three bytes must
// be the tail, since "…" is three bytes in UTF-8. Clusters in these samples are at most two cells
// wide, so width(cut) + 2 > cells means the next cluster would not have fitted. For example,
// "日本語テキスト" at 4 gives "日…", 3 cells, and 3 + 2 > 4.
TEST(Truncate, NeverWiderThanTheRoomWhenTheTailFits) {
  const std::string samples[] = {"日本語テキスト", "a日b本c語", "e\u0301e\u0301e\u0301e\u0301", "\U0001F600x\U0001F600y\U0001F600"};
  for (const std::string& s : samples) {
    for (int cells = 1; cells <= width(s); ++cells) {
      SCOPED_TRACE(s + " at " + std::to_string(cells));
      std::string cut = truncate(s, cells, "…");
      EXPECT_LE(width(cut), cells);
      if (cells < width(s)) {
        EXPECT_EQ(cut.substr(cut.size() - 3), "…");
        // One more cluster would not have fitted.
        EXPECT_GT(width(cut) + 2, cells);
      }
    }
  }
}

}  // namespace
}  // namespace text
