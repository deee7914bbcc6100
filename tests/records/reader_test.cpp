// Syntax errors as values: where the reader stopped and why, the same whether
// it skips a value or a decoder reads it into a record.
#include <gtest/gtest.h>

#include <string>

#include "records/json.hpp"
#include "records/reader.hpp"

namespace records::json {
namespace {

// Each case pairs one malformed input with the SyntaxError the reader must record and the text
// every decoder must report; `name` goes to SCOPED_TRACE so a failure names its case.
struct BrokenDocument {
  const char* name;
  std::string json;
  // In every case the flag is true exactly when `text` carries "at offset N", and false for the
  // empty and cut-short inputs, whose text gives no offset.
  SyntaxError want;
  std::string text;  // the error text that decoders give
};

// Offsets point at the first offending byte: in "[1,,2]" the second comma is at 3. Input that ends
// early fails at its length, e.g. 3 for "[1,", 4 for the four blanks and 8 for the 8-byte {"a":
// "x. The byte order mark is not skipped, so it fails at 0. Of the 10001 opening brackets, the one
// at offset 10000 would open level 10001.
const BrokenDocument kBroken[] = {
    {"empty", "", {0, "empty input", false}, "invalid JSON: empty input"},
    {"white space only", " \n\t ", {4, "empty input", false}, "invalid JSON: empty input"},
    {"cut short in a list", "[1,", {3, "unexpected end of input", false}, "invalid JSON: unexpected end of input"},
    {"cut short in a string", R"({"a": "x)", {8, "unexpected end of input", false},
     "invalid JSON: unexpected end of input"},
    {"text after the value", "{} x", {3, "text after the value", true},
     "invalid JSON at offset 3: text after the value"},
    {"text after white space and the value", "[]\n\nx", {4, "text after the value", true},
     "invalid JSON at offset 4: text after the value"},
    {"text before the value", "hello\n{}", {0, "expected a value", true}, "invalid JSON at offset 0: expected a value"},
    {"byte order mark", "\xEF\xBB\xBF[]", {0, "expected a value", true}, "invalid JSON at offset 0: expected a value"},
    {"missing element", "[1,,2]", {3, "expected a value", true}, "invalid JSON at offset 3: expected a value"},
    // The first error stays: the key's own check fails before the member's.
    {"missing colon", R"({"a" 1})", {5, "expected ':' after a member key", true},
     "invalid JSON at offset 5: expected ':' after a member key"},
    {"bare key", "{1: 2}", {1, "expected a member key", true}, "invalid JSON at offset 1: expected a member key"},
    {"missing comma in an object", R"({"a": 1 "b": 2})", {8, "expected ',' or '}'", true},
     "invalid JSON at offset 8: expected ',' or '}'"},
    {"leading zero", "[01]", {2, "expected ',' or ']'", true}, "invalid JSON at offset 2: expected ',' or ']'"},
    {"dot without digits", "[1.]", {3, "invalid number", true}, "invalid JSON at offset 3: invalid number"},
    {"misspelt literal", "[tru]", {1, "invalid literal", true}, "invalid JSON at offset 1: invalid literal"},
    {"bad escape", R"(["a\x"])", {4, "invalid escape in a string", true},
     "invalid JSON at offset 4: invalid escape in a string"},
    {"short unicode escape", R"(["\u12"])", {4, "invalid \\u escape", true},
     "invalid JSON at offset 4: invalid \\u escape"},
    {"raw control character", "[\"a\tb\"]", {3, "control character in a string", true},
     "invalid JSON at offset 3: control character in a string"},
    {"too deep", std::string(10001, '[') + std::string(10001, ']'), {10000, "nesting deeper than 10000 levels", true},
     "invalid JSON at offset 10000: nesting deeper than 10000 levels"},
};

// Only the bare reader is used here, so whatever error is recorded comes from skipping alone, with
// no decoder involved.
TEST(SyntaxError, TheReaderKeepsWhereAndWhy) {
  for (const BrokenDocument& c : kBroken) {
    SCOPED_TRACE(c.name);
    Reader reader(c.json);
    // finish runs only once skipValue has accepted a value; it is what catches the trailing-text
    // cases, such as "{} x", where the object itself parses and the error lands at offset 3.
    ASSERT_FALSE(reader.skipValue() && reader.finish());
    ASSERT_TRUE(reader.syntaxError());
    EXPECT_EQ(*reader.syntaxError(), c.want);
    // The reader's position stays at the error's offset rather than moving past the bad byte.
    EXPECT_EQ(reader.offset(), c.want.offset);
    EXPECT_EQ(describe(*reader.syntaxError()), c.text);
    // Texts that place the error themselves keep only the reason.
    EXPECT_EQ(describeUnplaced(*reader.syntaxError()), "invalid JSON: " + c.want.reason);
  }
}

// All four decoders must give the same error that the bare reader gives for each input.
TEST(SyntaxError, EveryDecoderReportsTheReadersErrorWithAFreshValue) {
  // The lambda is generic because each decoder returns a different Decoded type. An ASSERT inside
  // it only leaves the lambda, so the loop still goes on to the next decoder.
  const auto expectSyntax = [](const auto& decoded, const BrokenDocument& c) {
    ASSERT_TRUE(decoded.error);
    EXPECT_EQ(decoded.error->text, c.text);
    EXPECT_TRUE(decoded.syntaxError);
    ASSERT_TRUE(decoded.syntax);
    EXPECT_EQ(*decoded.syntax, c.want);
    EXPECT_EQ(decoded.errorOffset, c.want.offset);
    // A failed parse leaves the value equal to a default-constructed one: nothing read before the
    // error is kept.
    EXPECT_EQ(decoded.value, decltype(decoded.value){});
    EXPECT_TRUE(decoded.notes.empty());
  };
  for (const BrokenDocument& c : kBroken) {
    SCOPED_TRACE(c.name);
    expectSyntax(decodeCatalog(c.json), c);
    expectSyntax(decodeSelection(c.json), c);
    expectSyntax(decodeBackups(c.json), c);
    expectSyntax(decodeProposals(c.json), c);
  }
}

TEST(SyntaxError, AMismatchIsNoSyntaxError) {
  // Values of the wrong kind and a syntax error after them: the syntax error
  // is what the read gives, and a mismatch alone carries no syntax value.
  const auto broken = decodeSelection(R"({"name": 1, "groups": "a" "x"})");
  ASSERT_TRUE(broken.syntax);
  EXPECT_EQ(*broken.syntax, (SyntaxError{26, "expected ',' or '}'", true}));
  const auto mismatched = decodeSelection(R"({"name": 1})");
  ASSERT_TRUE(mismatched.error);
  EXPECT_FALSE(mismatched.syntaxError);
  EXPECT_FALSE(mismatched.syntax);
  // The mismatch is placed at the value 1, offset 9, not at its key "name" at offset 1.
  EXPECT_EQ(mismatched.errorOffset, 9u);
}

}  // namespace
}  // namespace records::json
