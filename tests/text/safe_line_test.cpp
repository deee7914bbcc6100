// The filter for text from outside (plans, diffs, labels, a backend's
// standard error) before it reaches a terminal.
#include "text/safe_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text.hpp"

namespace text {
namespace {

// A line as given to the screen filter, and what should come out.
struct LineCase {
  const char* name;
  std::string line;
  std::string want;
};

void expectSafeLines(const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(safeLine(c.line), c.want);
  }
}

// Text from outside (plans, diffs, labels) must not act on the terminal: only
// printable text and colours get through.
TEST(SafeLine, KeepsTextAndColoursOnly) {
  const std::vector<LineCase> cases = {
      {"plain text untouched", "plain - text \xc3\xa9\xe6\x97\xa5", "plain - text \xc3\xa9\xe6\x97\xa5"},
      {"colours kept", "\x1b[1;38;2;1:2:3mx\x1b[0m", "\x1b[1;38;2;1:2:3mx\x1b[0m"},
      {"clear screen dropped", "a\x1b[2Jb", "ab"},
      {"cursor moves dropped", "a\x1b[10;10Hb\x1b[Ac", "abc"},
      {"leaving the alternate screen dropped", "a\x1b[?1049lb", "ab"},
      {"private SGR-like sequence dropped", "a\x1b[>4;2mb", "ab"},
      {"OSC with BEL dropped", "a\x1b]52;c;aGVsbG8=\ab", "ab"},
      {"OSC with ST dropped", "a\x1b]0;title\x1b\\b", "ab"},
      {"DCS dropped", "a\x1bPq#0;2;0;0;0\x1b\\b", "ab"},
      {"two-byte escapes dropped", "a\x1b" "cb\x1b(0c", "abc"},
      {"unterminated sequence at the end dropped", "ab\x1b[31", "ab"},
      {"lone escape at the end dropped", "ab\x1b", "ab"},
      {"control characters dropped", "a\rb\bc\ad\x7f" "e\x0e", "abcde"},
      {"tab becomes a space", "a\tb", "a b"},
      {"C1 controls dropped", "a\xc2\x9b" "2Jb\xc2\x85" "c", "a2Jbc"},
      {"invalid bytes become U+FFFD", "a\x9b" "b\xff", "a\xef\xbf\xbd" "b\xef\xbf\xbd"},
      {"truncated UTF-8 becomes U+FFFD", "a\xe6\x97", "a\xef\xbf\xbd\xef\xbf\xbd"},
      {"encoded surrogate becomes U+FFFD", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"bidi overrides and isolates dropped, neighbours kept",
       "a\xe2\x80\xae" "b\xe2\x80\xaa" "c\xe2\x81\xa6" "d\xe2\x81\xa9" "e\xe2\x80\xa9" "f\xe2\x81\xaa" "g",
       "abcde\xe2\x80\xa9" "f\xe2\x81\xaa" "g"},
      {"every bidi control in both ranges dropped",
       "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9x", "x"},
  };
  expectSafeLines(cases);
}

// Conceal (8) would hide text; it is an attribute, whereas an 8 that is an
// argument of an extended colour is a colour and stays.
TEST(SafeLine, DropsConcealButNotColourIndexEight) {
  const std::vector<LineCase> cases = {
      {"conceal alone: the sequence goes, no reset instead", "a\x1b[8mb", "ab"},
      {"conceal with leading zeros", "a\x1b[08mb", "ab"},
      {"conceal among attributes", "\x1b[1;8mx", "\x1b[1mx"},
      {"conceal first and last", "\x1b[8;31;8mx", "\x1b[31mx"},
      {"conceal with a sub-parameter is one parameter", "\x1b[8:1;4mx", "\x1b[4mx"},
      {"an empty parameter stays a reset", "\x1b[;8mx", "\x1b[mx"},
      {"indexed colour 8 kept", "\x1b[38;5;8mx\x1b[48;5;8my\x1b[58;5;8mz",
       "\x1b[38;5;8mx\x1b[48;5;8my\x1b[58;5;8mz"},
      {"direct colour with 8s kept", "\x1b[38;2;8;8;8mx\x1b[48;2;1;8;200mx", "\x1b[38;2;8;8;8mx\x1b[48;2;1;8;200mx"},
      {"colon colours are one parameter", "\x1b[38:5:8;8mx\x1b[38:2::8:8:8mx", "\x1b[38:5:8mx\x1b[38:2::8:8:8mx"},
      {"conceal after an extended colour dropped", "\x1b[38;5;8;8mx\x1b[38;2;8;8;8;8mx", "\x1b[38;5;8mx\x1b[38;2;8;8;8mx"},
      {"other parameters with an 8 in them kept", "\x1b[28;18;80;38;5;88mx", "\x1b[28;18;80;38;5;88mx"},
      {"bright colours untouched", "\x1b[98;108mx", "\x1b[98;108mx"},
  };
  expectSafeLines(cases);
}

// The screen filter and the layout read escape sequences alike: where the
// filter drops a sequence, the layout counts no cells, and the text after it
// is the same text to both. An OSC (or other string sequence) ends at BEL, at
// ST, or before any other ESC, which begins a sequence of its own; with no
// end at all it runs to the end of the line.
TEST(SafeLine, EndsEscapeSequencesWhereTheLayoutDoes) {
  // `want`: what is left without the sequences.
  const std::vector<LineCase> cases = {
      {"OSC ended by BEL", "a\x1b]0;t\ab", "ab"},
      {"OSC ended by ST", "a\x1b]0;t\x1b\\b", "ab"},
      {"OSC cut by a CSI", "a\x1b]0;t\x1b[1mb", "ab"},
      {"OSC cut by a two-byte escape", "a\x1b]0;t\x1b" "cb", "ab"},
      {"DCS cut by a CSI", "a\x1bPq\x1b[2Jb", "ab"},
      {"unterminated OSC runs to the end", "a\x1b]0;title b", "a"},
      {"CSI with a parameter after an intermediate", "a\x1b[1 2mb", "ab"},
      {"CSI cut by a control byte", "a\x1b[31\nb", "ab"},
      {"ESC before a character ends alone", "a\x1b\xc3\xa9", "a\xc3\xa9"},
      {"lone ESC at the end", "ab\x1b", "ab"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(safeLine(c.line, Colours::drop), c.want);
    EXPECT_EQ(width(c.line), width(c.want));
  }
  // The colour after a cut OSC is a colour of its own, and stays.
  EXPECT_EQ(safeLine("a\x1b]0;t\x1b[1mb"), "a\x1b[1mb");
}

}  // namespace
}  // namespace text
