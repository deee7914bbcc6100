/*
 * Chooses ASCII or Unicode glyphs from the environment. environmentGlyphs briefly sets LC_CTYPE
 * from the environment to read its codeset, then restores the previous locale. utf8Locale judges
 * that codeset, or the locale variables' names when it is missing, and glyphsFor combines the
 * answer with TERM.
 */
#include "app/glyph_choice.hpp"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string>

#include "base/strings.hpp"

namespace app {
namespace {

// Lowercases and drops '-' and '_', so "UTF-8", "utf8" and "Utf_8" all fold to "utf8".
std::string folded(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != '-' && c != '_') out.push_back(base::lowerAscii(c));
  }
  return out;
}

// An empty variable counts as unset, so the next one in line is tried.
bool set(const char* variable) { return variable != nullptr && *variable != '\0'; }

}  // namespace

bool utf8Locale(std::optional<std::string_view> codeset, const char* lcAll, const char* lcCtype, const char* lang) {
  if (codeset) return folded(*codeset) == "utf8";
  const char* name = set(lcAll) ? lcAll : set(lcCtype) ? lcCtype : set(lang) ? lang : nullptr;
  if (name == nullptr) return false;
  // language_TERRITORY.CODESET@modifier
  std::string_view n = name;
  const std::size_t dot = n.find('.');
  // A name without a codeset, such as "en_US", counts as not UTF-8.
  if (dot == std::string_view::npos) return false;
  n = n.substr(dot + 1);
  // "en_US.UTF-8@euro" keeps "UTF-8" between the dot and '@', which folds to "utf8".
  return folded(n.substr(0, n.find('@'))) == "utf8";
}

wizard::Glyphs glyphsFor(const char* term, bool utf8) {
  const std::string_view name = term != nullptr ? term : "";
  const bool console = name == "linux" || name.starts_with("linux-");
  return console || !utf8 ? wizard::Glyphs::ascii : wizard::Glyphs::unicode;
}

wizard::Glyphs environmentGlyphs() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, since the next setlocale call may overwrite the string it returned.
  const std::string before = current != nullptr ? current : "C";
  std::optional<std::string> codeset;
  // If the named locale cannot be set, codeset stays empty and utf8Locale falls back to the
  // variable names.
  if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = ::nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, before.c_str());
  const bool utf8 = utf8Locale(codeset ? std::optional<std::string_view>(*codeset) : std::nullopt,
                               std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  return glyphsFor(std::getenv("TERM"), utf8);
}

}  // namespace app
