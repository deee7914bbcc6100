#pragma once
// What the fuzz targets share: a check that stops the run where a property
// fails, so libFuzzer records the input that broke it.
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "property failed: %s\n", what);
  if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  __builtin_trap();
}

inline void require(bool ok, const char* what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

// Whether `s` is valid UTF-8: shortest forms only, no surrogates, nothing past
// U+10FFFF.
inline bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t need = 0;
    unsigned point = 0;
    unsigned min = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xc0 && lead < 0xe0) {
      need = 2, point = lead & 0x1fu, min = 0x80;
    } else if (lead >= 0xe0 && lead < 0xf0) {
      need = 3, point = lead & 0x0fu, min = 0x800;
    } else if (lead >= 0xf0 && lead < 0xf8) {
      need = 4, point = lead & 0x07u, min = 0x10000;
    } else {
      return false;
    }
    if (i + need > s.size()) return false;
    for (std::size_t k = 1; k < need; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xc0) != 0x80) return false;
      point = (point << 6) | (c & 0x3fu);
    }
    if (point < min || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return false;
    i += need;
  }
  return true;
}

}  // namespace fuzz
