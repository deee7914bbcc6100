#pragma once
// Which form of our own characters the terminal can show, from the
// environment: the terminal's name and the locale's character set.
#include <optional>
#include <string_view>

#include "wizard/glyphs.hpp"

namespace app {

// Whether the locale's character set is UTF-8. `codeset` is the character
// set of LC_CTYPE as the C library set it up from the environment, or
// nothing when the locale the environment names is not installed: then the
// name itself tells (the first set of LC_ALL, LC_CTYPE and LANG; null stands
// for an unset variable). Without any, the locale is "C", which is ASCII.
bool utf8Locale(std::optional<std::string_view> codeset, const char* lcAll, const char* lcCtype, const char* lang);

// ASCII on the Linux console (TERM "linux" or "linux-" and a variant), whose
// fonts lack most of our characters, and wherever the locale is not UTF-8;
// the characters as written everywhere else.
wizard::Glyphs glyphsFor(const char* term, bool utf8);

// glyphsFor this process's environment. The locale is read and put back as
// it was: the rest of the program keeps to the "C" locale.
wizard::Glyphs environmentGlyphs();

}  // namespace app
