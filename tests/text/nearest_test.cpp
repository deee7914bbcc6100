// Edit distance and the "did you mean" of an unknown key.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/nearest.hpp"

namespace text {
namespace {

TEST(EditDistance, Cases) {
  struct Case {
    std::string_view a, b;
    std::size_t want;
  };
  // ASCII letters compare without case, but other bytes compare as they are, so é and É, which
  // differ in their second byte, are one apart.
  const Case cases[] = {
      {"", "", 0},
      {"abc", "", 3},
      {"", "ab", 2},
      {"same", "same", 0},
      {"kitten", "sitting", 3},
      {"flatpak", "flatpaks", 1},      // an insertion
      {"colour", "color", 1},          // a deletion
      {"kernal", "kernel", 1},         // a substitution
      {"srevices", "services", 2},     // letters swapped count as two
      {"FlatPak", "flatpak", 0},       // ASCII case does not count
      {"\xc3\xa9", "\xc3\x89", 1},     // other case does: bytes differ
      {"abc", "xyz", 3},
  };
  // Each pair is also checked reversed, so the distance must not depend on the order.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(editDistance(c.a, c.b), c.want);
    EXPECT_EQ(editDistance(c.b, c.a), c.want);
  }
}

TEST(NearestWord, Cases) {
  struct Case {
    const char* name;
    std::string_view word;
    std::vector<std::string_view> known;
    std::string_view want;
  };
  const std::vector<std::string_view> keys = {"packages", "flatpaks", "services", "kernel"};
  // By these cases a known word is offered only when twice its distance is below its own length:
  // one edit of "id" (2 not below 2) is refused, two of "abcde" (4 below 5) accepted. Ties keep
  // the word considered first: for "abcd", "abcx" and "abxd" are both one edit away, and "abcx"
  // wins.
  const std::vector<Case> cases = {
      {"one edit", "flatpak", keys, "flatpaks"},
      {"two edits", "srevices", keys, "services"},
      {"three edits is too far", "sevrics", keys, ""},
      {"nothing near", "colour", keys, ""},
      {"case does not count", "KERNAL", keys, "kernel"},
      {"an exact match", "kernel", keys, "kernel"},
      {"no known words", "kernel", {}, ""},
      {"one edit of a two-letter word is half of it", "ix", {"id"}, ""},
      {"two edits of a four-letter word are half of it", "ab", {"abcd"}, ""},
      {"two edits of a five-letter word are fewer", "abc", {"abcde"}, "abcde"},
      {"the first of equals", "cat", {"bat", "cap"}, "bat"},
      {"a nearer one after", "abcd", {"abxy", "abcx", "abxd"}, "abcx"},
  };
  // Each case starts a fresh NearestWord and gives it the known words in order; best() is empty
  // when none is near enough, or none is given.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NearestWord nearest(c.word);
    for (std::string_view known : c.known) nearest.consider(known);
    EXPECT_EQ(nearest.best(), c.want);
  }
}

}  // namespace
}  // namespace text
