// The tail of a backend's output under one of our lines: the last lines, each
// indented, with nothing in them that acts on a terminal.
#include "text/plain_lines.hpp"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(IndentedPlainLines, KeepsTheLastLinesAsPlainText) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t last;
    std::string indent;
    std::string want;
  };
  const Case cases[] = {
      {"nothing printed", "", 3, "| ", ""},
      {"every line when there are few", "a\nb", 3, "| ", "\n| a\n| b"},
      {"a final line feed starts no empty line", "a\nb\n", 3, "| ", "\n| a\n| b"},
      {"only the last lines", "1\n2\n3\n4\n", 2, "  ", "\n  3\n  4"},
      {"blank lines inside count", "cause\n\nend\n", 2, "  ", "\n  \n  end"},
      {"a lone line feed is one empty line", "\n", 3, "| ", "\n| "},
      {"colours and controls go, tabs become spaces", "\x1b[31mTraceback\x1b[0m\r\n\tx\x1b[2J", 5, "| ",
       "\n| Traceback\n|  x"},
      {"invalid bytes become U+FFFD", "a\xff\n", 1, "", "\na\xef\xbf\xbd"},
      {"no limit", "1\n2\n3", std::string::npos, "-", "\n-1\n-2\n-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(indentedPlainLines(c.text, c.last, c.indent), c.want);
  }
}

}  // namespace
}  // namespace text
