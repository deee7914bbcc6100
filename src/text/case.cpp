// Unicode case mapping, one code point at a time.
#include <utf8proc.h>

#include "text/text.hpp"

namespace text {
namespace {

// Applies `map` to every code point of `s`; bytes that are not valid UTF-8
// become U+FFFD.
template <class Map>
std::string mapCodePoints(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(bytes, left, &cp);
    if (n <= 0) {
      cp = 0xFFFD;
      n = 1;
    } else {
      cp = map(cp);
    }
    utf8proc_uint8_t buf[4];
    utf8proc_ssize_t len = utf8proc_encode_char(cp, buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
    bytes += n;
    left -= n;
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
