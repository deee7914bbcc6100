#pragma once
// The one UTF-8 decoder: the key decoder, the screen filter, the JSON reader
// and writer and the text layout all read bytes through it, so that they agree
// on which bytes are text and which become U+FFFD.
#include <cstddef>
#include <string_view>

namespace base::utf8 {

// The replacement character U+FFFD in UTF-8.
inline constexpr std::string_view replacement = "\xEF\xBF\xBD";

enum class Form {
  valid,       // a well-formed sequence of `length` bytes
  incomplete,  // the bytes there begin a well-formed sequence but stop short
  invalid,     // the first byte begins no well-formed sequence
};

struct Sequence {
  Form form = Form::invalid;
  std::size_t length = 0;  // set when valid
  char32_t point = 0;      // set when valid
};

// The sequence at the front of `s`, which is not empty. Overlong forms,
// encoded surrogates and code points past U+10FFFF are invalid, and so is a
// prefix of one: the second byte is checked against the lead byte's range.
constexpr Sequence decode(std::string_view s) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {Form::valid, 1, lead};
  std::size_t need = 0;
  char32_t point = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2, point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3, point = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // overlong below
    if (lead == 0xED) high = 0x9F;  // surrogates above
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4, point = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // overlong below
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF above
  } else {
    return {};
  }
  for (std::size_t i = 1; i < need; ++i) {
    if (i >= s.size()) return {Form::incomplete, 0, 0};
    const unsigned char c = byte(i);
    if (i == 1 ? c < low || c > high : (c & 0xC0) != 0x80) return {};
    point = (point << 6) | (c & 0x3Fu);
  }
  return {Form::valid, need, point};
}

// Length of the well-formed sequence at the front of `s`, or 0 when there is
// none (an empty `s` included).
constexpr std::size_t validLength(std::string_view s) {
  if (s.empty()) return 0;
  const Sequence sequence = decode(s);
  return sequence.form == Form::valid ? sequence.length : 0;
}

// Appends code point `cp` (at most U+10FFFF, not a surrogate) to `out`.
template <class String>
void append(String& out, char32_t cp) {
  auto put = [&](char32_t v) { out.push_back(static_cast<char>(v)); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

}  // namespace base::utf8
