// Unicode case mapping, one code point at a time.
#include <utf8proc.h>

#include "base/utf8.hpp"
#include "text/text.hpp"

namespace text {
namespace {

// Applies `map` to every code point of `s`; bytes that are not valid UTF-8
// become U+FFFD.
template <class Map>
std::string mapCodePoints(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t at = 0; at < s.size();) {
    const base::utf8::Sequence sequence = base::utf8::decode(s.substr(at));
    if (sequence.form != base::utf8::Form::valid) {
      out.append(base::utf8::replacement);
      ++at;
      continue;
    }
    base::utf8::append(out, static_cast<char32_t>(map(static_cast<utf8proc_int32_t>(sequence.point))));
    at += sequence.length;
  }
  return out;
}

}  // namespace

std::string toLower(std::string_view s) {
  return mapCodePoints(s, [](utf8proc_int32_t cp) { return utf8proc_tolower(cp); });
}

// Simple folding keeps one code point per code point: going through the upper
// case first joins variants such as final sigma or the Kelvin sign with the
// ordinary small letter.
std::string foldCase(std::string_view s) {
  return mapCodePoints(s, [](utf8proc_int32_t cp) { return utf8proc_tolower(utf8proc_toupper(cp)); });
}

}  // namespace text
