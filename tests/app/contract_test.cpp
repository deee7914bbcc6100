// The checker's texts for what reading a backend's output met: a syntax error
// placed by line and column, with the reader's reason and no byte offset.
#include "app/contract.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// Each output is read by one of two decoders, and the findings must be that single error; the
// first character picks the decoder, so "[1," and the bracketed case go to decodeBackups and all
// the others, the empty ones included, to decodeCatalog.
TEST(ReadingFindings, PlaceErrorsByLineAndColumn) {
  struct Case {
    const char* name;
    std::string output;
    std::string text;  // the one error finding
  };
  // Added only where the error lies outside any value, before or after it. Columns count
  // characters, not bytes: in the case with a two-byte character, the x stands at column 6, not 7.
  const std::string printed = ", and nothing but the JSON may be printed";
  const Case cases[] = {
      {"empty", "", "invalid JSON: empty input"},
      {"white space only", "  \n", "invalid JSON: empty input"},
      {"a line before the value", "loading\n{}",
       "line 1, column 1: invalid JSON: expected a value; the line there reads \"loading\"" + printed},
      {"a line after the value", "{}\ndone\n",
       "line 2, column 1: invalid JSON: text after the value; the line there reads \"done\"" + printed},
      {"columns count characters", "[\"\xC3\xA9\" x]",
       "line 1, column 6: invalid JSON: expected ',' or ']'; the line there reads \"[\\\"\xC3\xA9\\\" x]\"" + printed},
      {"inside a value", "{\"stock\": {\n  \"groups\": [\"a\" \"b\"]}}",
       "line 2, column 18 (in \"stock\".\"groups\"): invalid JSON: expected ',' or ']'"},
      {"cut short", "{\"ryzen\": {\"name\": \"x\"", "line 1, column 23 (in \"ryzen\"): invalid JSON: unexpected end of input"},
      {"cut short at the top", "[1,", "line 1, column 4 (in [1]): invalid JSON: unexpected end of input"},
      {"a value of the wrong kind", "{\n  \"groups\": \"base\"}",
       "line 2, column 13: \"groups\": expected an array, found a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Finding> got = c.output.starts_with("[")
                                         ? readingFindings(c.output, records::decodeBackups(c.output))
                                         : readingFindings(c.output, records::decodeCatalog(c.output));
    // Exactly one finding, of error severity.
    EXPECT_EQ(got, (std::vector<Finding>{{Severity::error, c.text}}));
  }
}

}  // namespace
}  // namespace app
