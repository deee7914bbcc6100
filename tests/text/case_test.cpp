// Lower-casing and case folding of whole texts.
#include <gtest/gtest.h>

#include <string>

#include "text/text.hpp"

namespace text {
namespace {

TEST(Case, LowerAndFold) {
  struct Case {
    const char* name;
    std::string s;
    std::string lower;
    std::string folded;
  };
  // Lowered and folded differ only for the final sigma: lowering keeps an existing ς while folding
  // turns it into σ. A sequence cut off at the end gives one U+FFFD, as a single invalid byte
  // does.
  const Case cases[] = {
      {"ascii", "Profile NAME", "profile name", "profile name"},
      {"accented capitals", "ÉCOLE Ångström", "école ångström", "école ångström"},
      {"final sigma folds with sigma", "ΟΔΟΣ οδος", "οδοσ οδος", "οδοσ οδοσ"},
      {"Kelvin sign folds with k", "\u212A", "k", "k"},
      {"sharp s keeps one code point", "Straße", "straße", "straße"},
      {"invalid bytes become U+FFFD", "A\xff" "B", "a\uFFFD" "b", "a\uFFFD" "b"},
      {"cut sequence at the end", "A\xc3", "a\uFFFD", "a\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toLower(c.s), c.lower);
    EXPECT_EQ(foldCase(c.s), c.folded);
  }
}

}  // namespace
}  // namespace text
