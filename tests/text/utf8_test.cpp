// The one UTF-8 decoder that the key decoder, the screen filter, the JSON
// reader and writer and the layout share.
#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace base::utf8 {
namespace {

// The table drives decode and validLength from the same bytes. Only a valid case fixes the length
// and code point. validLength must give that length for valid input and zero for both invalid and
// incomplete input.
TEST(Utf8, DecodesWellFormedAndRejectsTheRest) {
  struct Case {
    const char* name;
    std::string bytes;
    Form form;
    // Together with point below, read only when form is valid; other cases leave zeros that are
    // never compared.
    std::size_t length;  // when valid
    char32_t point;      // when valid
  };
  // Incomplete is kept for a prefix that could still become a valid sequence, such as "\xe6\x97".
  // A prefix already ruled out by its second byte is invalid at once, even though bytes are
  // missing: E0 80 can only be overlong, ED A0 only a surrogate, F4 90 only past U+10FFFF. "a\xff"
  // is valid with length 1 because decode reads one sequence and never looks at what follows.
  const Case cases[] = {
      {"ASCII, the rest not looked at", "a\xff", Form::valid, 1, U'a'},
      {"NUL is a character", std::string(1, '\0'), Form::valid, 1, 0},
      {"two bytes", "\xc3\xa9", Form::valid, 2, 0xE9},
      {"three bytes", "\xe6\x97\xa5", Form::valid, 3, 0x65E5},
      {"four bytes", "\xf0\x9f\x98\x80", Form::valid, 4, 0x1F600},
      {"lowest of two bytes", "\xc2\x80", Form::valid, 2, 0x80},
      {"lowest of three bytes", "\xe0\xa0\x80", Form::valid, 3, 0x800},
      {"lowest of four bytes", "\xf0\x90\x80\x80", Form::valid, 4, 0x10000},
      {"last before the surrogates", "\xed\x9f\xbf", Form::valid, 3, 0xD7FF},
      {"first after the surrogates", "\xee\x80\x80", Form::valid, 3, 0xE000},
      {"U+10FFFF", "\xf4\x8f\xbf\xbf", Form::valid, 4, 0x10FFFF},
      {"overlong two bytes (C0)", "\xc0\x80", Form::invalid, 0, 0},
      {"overlong two bytes (C1)", "\xc1\xbf", Form::invalid, 0, 0},
      {"overlong three bytes", "\xe0\x9f\xbf", Form::invalid, 0, 0},
      {"overlong four bytes", "\xf0\x8f\xbf\xbf", Form::invalid, 0, 0},
      {"high surrogate", "\xed\xa0\x80", Form::invalid, 0, 0},
      {"low surrogate", "\xed\xbf\xbf", Form::invalid, 0, 0},
      {"past U+10FFFF", "\xf4\x90\x80\x80", Form::invalid, 0, 0},
      {"lead byte past U+10FFFF", "\xf5\x80\x80\x80", Form::invalid, 0, 0},
      {"FF", "\xff", Form::invalid, 0, 0},
      {"lone continuation byte", "\x80", Form::invalid, 0, 0},
      {"continuation missing", "\xc3" "a", Form::invalid, 0, 0},
      {"third byte no continuation", "\xe6\x97" "a", Form::invalid, 0, 0},
      {"fourth byte no continuation", "\xf0\x9f\x98" "a", Form::invalid, 0, 0},
      {"truncated two bytes", "\xc3", Form::incomplete, 0, 0},
      {"truncated three bytes", "\xe6\x97", Form::incomplete, 0, 0},
      {"truncated four bytes", "\xf0\x9f\x98", Form::incomplete, 0, 0},
      {"truncated overlong is no beginning", "\xe0\x80", Form::invalid, 0, 0},
      {"truncated surrogate is no beginning", "\xed\xa0", Form::invalid, 0, 0},
      {"truncated past U+10FFFF is no beginning", "\xf4\x90", Form::invalid, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Sequence got = decode(c.bytes);
    EXPECT_EQ(got.form, c.form);
    // validLength does not tell incomplete from invalid: both give 0 here.
    EXPECT_EQ(validLength(c.bytes), c.form == Form::valid ? c.length : 0);
    if (c.form == Form::valid) {
      EXPECT_EQ(got.length, c.length);
      EXPECT_EQ(got.point, c.point);
    }
  }
  // Empty input has no sequence to measure, so the result is 0.
  EXPECT_EQ(validLength(""), 0u);
}

// What append writes, decode reads back whole, at every length's edges.
TEST(Utf8, AppendWritesWhatDecodeReads) {
  // Each pair sits on the edge between two lengths: 0x7F/0x80 (one/two bytes), 0x7FF/0x800
  // (two/three) and 0xFFFF/0x10000 (three/four). 0xD7FF and 0xE000 border the surrogates.
  for (char32_t point : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    SCOPED_TRACE(static_cast<unsigned>(point));
    std::string bytes;
    append(bytes, point);
    const Sequence got = decode(bytes);
    EXPECT_EQ(got.form, Form::valid);
    // A length equal to the whole string shows append wrote exactly one sequence and nothing after
    // it.
    EXPECT_EQ(got.length, bytes.size());
    EXPECT_EQ(got.point, point);
  }
  std::string replacementChar;
  append(replacementChar, 0xFFFD);
  // The replacement constant must be the same bytes append writes for U+FFFD.
  EXPECT_EQ(replacementChar, replacement);
}

}  // namespace
}  // namespace base::utf8
