// The checker's judgements as values: what reading a backend's output met (a
// syntax error placed by line and column, with the reader's reason and no byte
// offset; the notes), the proposals' statuses and a diff's status line.
#include "check/contract.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace check {
namespace {

// Each case decodes a backend's raw output and expects exactly one error finding. Positions are
// given by line and column, never by byte offset. A failure inside a nested value adds the path of
// keys that leads to it. Empty or blank output gets no position at all.
TEST(ReadingFindings, PlaceErrorsByLineAndColumn) {
  struct Case {
    const char* name;
    std::string output;
    std::string text;  // the one error finding
  };
  // Only the cases that quote the line the error sits on carry this ending. The cut-short cases
  // and the nested cases carry neither the quote nor the ending.
  const std::string printed = ", and nothing but the JSON may be printed";
  // In "columns count characters" the é is two bytes but one column, so the x that breaks the
  // array is column 6 rather than 7. In "cut short" the input is 22 characters long, so the end of
  // input is column 23.
  const Case cases[] = {
      {"empty", "", "invalid JSON: empty input"},
      {"white space only", "  \n", "invalid JSON: empty input"},
      {"a line before the value", "loading\n{}",
       "line 1 of its output, column 1: invalid JSON: expected a value; the line there reads \"loading\"" + printed},
      {"a line after the value", "{}\ndone\n",
       "line 2 of its output, column 1: invalid JSON: text after the value; the line there reads \"done\"" + printed},
      {"columns count characters", "[\"\xC3\xA9\" x]",
       "line 1 of its output, column 6: invalid JSON: expected ',' or ']'; the line there reads \"[\\\"\xC3\xA9\\\" x]\"" + printed},
      {"inside a value", "{\"stock\": {\n  \"groups\": [\"a\" \"b\"]}}",
       "line 2 of its output, column 18 (in \"stock\".\"groups\"): invalid JSON: expected ',' or ']'"},
      {"cut short", "{\"ryzen\": {\"name\": \"x\"", "line 1 of its output, column 23 (in \"ryzen\"): invalid JSON: unexpected end of input"},
      {"cut short at the top", "[1,", "line 1 of its output, column 4 (in [1]): invalid JSON: unexpected end of input"},
      {"a value of the wrong kind", "{\n  \"groups\": \"base\"}",
       "line 2 of its output, column 13: \"groups\": expected an array, found a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first character picks the decoder: output opening with "[" goes to the backups decoder,
    // and everything else goes to the catalogue decoder. That includes the empty and blank
    // outputs, and "groups" given as a string.
    const std::vector<Finding> got = c.output.starts_with("[")
                                         ? readingFindings(c.output, records::decodeBackups(c.output))
                                         : readingFindings(c.output, records::decodeCatalog(c.output));
    // The whole vector is compared, so a stray second finding fails the case as surely as a wrong
    // text.
    EXPECT_EQ(got, (std::vector<Finding>{{Severity::error, c.text}}));
  }
}

// Columns count characters, not bytes; an offset past the end is the end.
TEST(LineAndColumn, CountsLinesAndCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t offset;
    std::string want;
  };
  const Case cases[] = {
      {"the start", "abc", 0, "line 1 of its output, column 1"},
      {"inside the first line", "abc", 2, "line 1 of its output, column 3"},
      {"just after a line feed", "ab\ncd", 3, "line 2 of its output, column 1"},
      {"on the line feed itself", "ab\ncd", 2, "line 1 of its output, column 3"},
      {"empty lines count", "\n\n\nx", 3, "line 4 of its output, column 1"},
      {"two-byte characters are one column", "\xC3\xA9\xC3\xA9x", 4, "line 1 of its output, column 3"},
      {"a four-byte character is one column", "\xF0\x9F\x99\x82x", 4, "line 1 of its output, column 2"},
      {"inside a character: its column", "\xE6\x97\xA5x", 2, "line 1 of its output, column 2"},
      {"past the end: the end", "ab\nc", 99, "line 2 of its output, column 2"},
      {"empty text", "", 5, "line 1 of its output, column 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected strings have the same form as the position that opens each finding in the other
    // tests.
    EXPECT_EQ(lineAndColumn(c.text, c.offset), c.want);
  }
}

// Each note the lenient reading made is a warning placed where it was met.
TEST(ReadingFindings, NotesAreWarningsPlacedByLineAndColumn) {
  using Kind = records::Note::Kind;
  struct Case {
    const char* name;
    records::Note note;
    std::string want;
  };
  const std::string output = "{\n  \"st\xC3\xB6" "ck\": 1}";
  // Judged by the expected texts, the third field is the offset being placed and the fourth is the
  // key being reported. The fifth is the suggested field. An empty path reads as "the top-level
  // value", and an empty suggestion drops the "did you mean" clause.
  const Case cases[] = {
      {"unknown key with a near field", {Kind::unknownKey, "\"stock\"", 2, "kernal", "kernel"},
       "line 2 of its output, column 1: unknown key \"kernal\" in \"stock\", ignored; did you mean \"kernel\"?"},
      {"unknown key at the top", {Kind::unknownKey, "", 3, "zzz", ""},
       "line 2 of its output, column 2: unknown key \"zzz\" in the top-level value, ignored"},
      {"key matched by case", {Kind::keyMatchedByCase, "\"stock\"", 11, "Kernel", "kernel"},
       "line 2 of its output, column 9: key \"Kernel\" in \"stock\" matches \"kernel\" only without regard to case"},
      {"invalid UTF-8", {Kind::invalidUtf8, "\"stock\".\"name\"", 0, "", ""},
       "line 1 of its output, column 1: \"stock\".\"name\": invalid UTF-8 or a lone surrogate escape, replaced by U+FFFD"},
      {"null list", {Kind::nullList, "\"groups\"", 2, "", ""},
       "line 2 of its output, column 1: \"groups\": null where a list belongs, read as an empty list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The Reading is built directly, with no error and no syntax error, so the one note is the
    // only thing that can yield a finding.
    const std::optional<base::Error> none;
    const std::optional<records::json::SyntaxError> noSyntax;
    const std::vector<records::Note> notes{c.note};
    EXPECT_EQ(readingFindings(output, Reading{none, noSyntax, 0, "", notes}),
              (std::vector<Finding>{{Severity::warning, c.want}}));
  }
}

TEST(ProposalFindings, WarnOnlyOnStatusesTheWizardDoesNotKnow) {
  // Only the status is set; every other field of the proposal keeps its default.
  const auto proposal = [](std::string status) {
    records::proposalChoice p;
    p.Status = std::move(status);
    return p;
  };
  // Only the exact lower-case statuses pass. "Ready" fails on case alone and "" fails for being
  // empty. The findings name them by zero-based position, [1] and [4].
  const std::vector<records::proposalChoice> proposals{proposal("ready"), proposal("Ready"), proposal("unchanged"),
                                                       proposal("stale"), proposal("")};
  const std::string known = "; Ombrel knows \"ready\", \"unchanged\" and \"stale\", and Enter does nothing on its diff";
  EXPECT_EQ(proposalFindings(proposals),
            (std::vector<Finding>{{Severity::warning, "[1].\"status\" is \"Ready\"" + known},
                                  {Severity::warning, "[4].\"status\" is \"\"" + known}}));
  // An empty list of proposals gives no findings.
  EXPECT_TRUE(proposalFindings({}).empty());
}

TEST(DiffFindings, TheThirdLineCarriesTheStatus) {
  struct Case {
    const char* name;
    std::string diff;
    std::vector<Finding> want;
  };
  // Anything after the third line, such as "@@", is not examined. A two-line diff warns that the
  // third line is missing. A lower-case "status:" is quoted back whole, because it is taken as the
  // status as it stands.
  const Case cases[] = {
      {"a status line", "--- a\n+++ b\nStatus: ready\n@@", {}},
      {"no third line", "--- a\n+++ b",
       {{Severity::warning, "the diff has no third line; it must be \"Status: \" and the proposal's status"}}},
      {"another third line", "--- a\n+++ b\nstatus: ready\n",
       {{Severity::warning, "the diff's third line is \"status: ready\", not \"Status: \" and the proposal's "
                            "status; the wizard takes it whole as the status"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(diffFindings(c.diff), c.want);
  }
}

}  // namespace
}  // namespace check
