#include "tui/safe_text.hpp"

namespace tui {
namespace {

constexpr char esc = '\x1b';
constexpr std::string_view replacement = "\xef\xbf\xbd";

// Length of the valid UTF-8 sequence at `s[i]`, or 0 when it is not one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  const unsigned char second = n > 1 ? byte(i + 1) : 0;
  if (b == 0xE0 && second < 0xA0) return 0;   // overlong
  if (b == 0xED && second > 0x9F) return 0;   // surrogate
  if (b == 0xF0 && second < 0x90) return 0;   // overlong
  if (b == 0xF4 && second > 0x8F) return 0;   // past U+10FFFF
  return n;
}

// The end of the escape sequence starting at `s[i]` (an ESC), and whether it
// is a plain SGR sequence. An unterminated sequence runs to the end.
std::size_t sequenceEnd(std::string_view s, std::size_t i, bool& colour) {
  colour = false;
  if (i + 1 >= s.size()) return s.size();
  const char kind = s[i + 1];
  if (kind == '[') {
    std::size_t k = i + 2;
    bool plain = true;
    while (k < s.size() && s[k] >= 0x30 && s[k] <= 0x3F) {
      plain = plain && (s[k] == ';' || s[k] == ':' || (s[k] >= '0' && s[k] <= '9'));
      ++k;
    }
    while (k < s.size() && s[k] >= 0x20 && s[k] <= 0x2F) plain = false, ++k;
    if (k >= s.size()) return s.size();
    colour = plain && s[k] == 'm';
    return s[k] >= 0x40 && s[k] <= 0x7E ? k + 1 : k;  // a stray byte ends it unfinished
  }
  if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
    // String sequences end with BEL or ST (ESC \).
    for (std::size_t k = i + 2; k < s.size(); ++k) {
      if (s[k] == '\a') return k + 1;
      if (s[k] == esc && k + 1 < s.size() && s[k + 1] == '\\') return k + 2;
    }
    return s.size();
  }
  std::size_t k = i + 1;
  while (k < s.size() && s[k] >= 0x20 && s[k] <= 0x2F) ++k;  // intermediates
  return k < s.size() ? k + 1 : k;
}

bool needsCleaning(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7F) return true;
  }
  return false;
}

}  // namespace

std::string safeLine(std::string_view line) {
  if (!needsCleaning(line)) return std::string(line);
  std::string out;
  out.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == esc) {
      bool colour = false;
      std::size_t end = sequenceEnd(line, i, colour);
      if (colour) out.append(line.substr(i, end - i));
      i = end;
    } else if (c == '\t') {
      out += ' ';
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      ++i;
    } else if (std::size_t n = utf8Length(line, i)) {
      // U+0080 to U+009F are C1 controls: some terminals act on them.
      const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(line[i + 1]) < 0xA0;
      if (!c1) out.append(line.substr(i, n));
      i += n;
    } else {
      out += replacement;
      ++i;
    }
  }
  return out;
}

}  // namespace tui
