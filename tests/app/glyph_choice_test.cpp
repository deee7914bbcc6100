// Which form of our own characters the terminal and the locale can show.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "app/glyph_choice.hpp"

namespace app {
namespace {

// The cases fix utf8Locale's order of evidence. A codeset from an installed locale decides on its
// own: Latin-1 gives false even under LANG de_DE.UTF-8. Without a codeset, the first non-empty of
// LC_ALL, LC_CTYPE and LANG is judged by its name. A "UTF-8" or "utf8" part counts, also before an
// "@" modifier, so LC_ALL "C" gives false even though LC_CTYPE says UTF-8.
TEST(GlyphChoice, TheLocaleCharacterSet) {
  struct Case {
    const char* name;
    std::optional<std::string_view> codeset;  // nothing: the named locale is not installed
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {"installed UTF-8 locale", "UTF-8", nullptr, nullptr, "en_GB.UTF-8", true},
      {"installed Latin-1 locale", "ISO-8859-1", nullptr, nullptr, "de_DE.UTF-8", false},
      {"the C locale", "ANSI_X3.4-1968", nullptr, nullptr, nullptr, false},
      {"missing locale named UTF-8", std::nullopt, nullptr, nullptr, "de_DE.UTF-8", true},
      {"missing locale spelt utf8", std::nullopt, nullptr, nullptr, "fr_FR.utf8", true},
      {"missing locale with a modifier", std::nullopt, nullptr, nullptr, "ca_ES.UTF-8@valencia", true},
      {"missing Latin-1 locale", std::nullopt, nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {"missing locale without a character set", std::nullopt, nullptr, nullptr, "de_DE", false},
      {"LC_ALL wins", std::nullopt, "C", "en_US.UTF-8", "en_US.UTF-8", false},
      {"LC_CTYPE before LANG", std::nullopt, nullptr, "en_US.UTF-8", "C", true},
      {"empty variables count as unset", std::nullopt, "", "", "en_US.UTF-8", true},
      {"nothing set", std::nullopt, nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    // The trace names the case, so a failure among the twelve shows which one broke.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8Locale(c.codeset, c.lcAll, c.lcCtype, c.lang), c.utf8);
  }
}

// Per these cases, a TERM of exactly "linux", or "linux-" followed by anything, gets ASCII even in
// a UTF-8 locale, while names that merely contain linux ("linuxish", "xterm-linux") do not.
// Elsewhere the locale alone decides, also when TERM is unset.
TEST(GlyphChoice, TheConsoleAndTheLocale) {
  struct Case {
    const char* term;
    bool utf8;
    wizard::Glyphs glyphs;
  };
  const Case cases[] = {
      {"linux", true, wizard::Glyphs::ascii},
      {"linux-16color", true, wizard::Glyphs::ascii},
      {"linux-m1b", true, wizard::Glyphs::ascii},
      {"linuxish", true, wizard::Glyphs::unicode},
      {"xterm-linux", true, wizard::Glyphs::unicode},
      {"xterm-256color", true, wizard::Glyphs::unicode},
      {"xterm-256color", false, wizard::Glyphs::ascii},
      {nullptr, true, wizard::Glyphs::unicode},
      {nullptr, false, wizard::Glyphs::ascii},
  };
  for (const Case& c : cases) {
    // The label joins TERM, or "(unset)" for a null pointer, with the locale flag, because two
    // cases share "xterm-256color" and differ only in that flag.
    SCOPED_TRACE(std::string(c.term != nullptr ? c.term : "(unset)") + (c.utf8 ? " UTF-8" : " not UTF-8"));
    EXPECT_EQ(glyphsFor(c.term, c.utf8), c.glyphs);
  }
}

}  // namespace
}  // namespace app
