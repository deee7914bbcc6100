#include "tui/safe_text.hpp"

#include <algorithm>
#include <vector>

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

// The numeric value of an SGR parameter: its digits up to the first colon
// (sub-parameters belong to it); -1 when there are none.
long parameterValue(std::string_view parameter) {
  long value = -1;
  for (char c : parameter) {
    if (c < '0' || c > '9') break;
    value = std::min(10000L, (value < 0 ? 0 : value * 10) + (c - '0'));
  }
  return value;
}

// `sequence` (a whole SGR sequence) without the conceal attribute, which would
// hide text on screen; nothing when no parameter is left. The arguments of an
// extended colour (38;5;n, 38;2;r;g;b, and 48, 58 alike) are colours, not
// attributes, so an 8 among them stays.
std::string withoutConceal(std::string_view sequence) {
  const std::string_view body = sequence.substr(2, sequence.size() - 3);
  if (body.find('8') == std::string_view::npos) return std::string(sequence);
  std::vector<std::string_view> parameters;
  for (std::size_t start = 0;;) {
    const std::size_t end = body.find(';', start);
    parameters.push_back(body.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::string kept;
  bool any = false;
  auto keep = [&](std::string_view parameter) {
    if (any) kept += ';';
    kept += parameter;
    any = true;
  };
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    const std::string_view parameter = parameters[k];
    const long value = parameterValue(parameter);
    if (value == 8) continue;
    keep(parameter);
    const bool extended = (value == 38 || value == 48 || value == 58) &&
                          parameter.find(':') == std::string_view::npos;
    if (extended && k + 1 < parameters.size()) {
      const long kind = parameterValue(parameters[k + 1]);
      const std::size_t arguments = kind == 5 ? 1 : kind == 2 ? 3 : 0;
      if (arguments == 0) continue;
      for (std::size_t a = 0; a <= arguments && k + 1 < parameters.size(); ++a) keep(parameters[++k]);
    }
  }
  if (!any) return {};
  return "\x1b[" + kept + "m";
}

// Bidirectional overrides and isolates (U+202A-U+202E, U+2066-U+2069) make a
// line read in another order than it is written; they take no cell.
bool bidiControl(std::string_view s, std::size_t i, std::size_t n) {
  if (n != 3 || static_cast<unsigned char>(s[i]) != 0xE2) return false;
  const unsigned char second = static_cast<unsigned char>(s[i + 1]);
  const unsigned char third = static_cast<unsigned char>(s[i + 2]);
  return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
         (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

bool needsCleaning(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7F) return true;
  }
  return false;
}

}  // namespace

std::string safeLine(std::string_view line, Colours colours) {
  if (!needsCleaning(line)) return std::string(line);
  std::string out;
  out.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == esc) {
      bool colour = false;
      std::size_t end = sequenceEnd(line, i, colour);
      if (colour && colours == Colours::keep) out += withoutConceal(line.substr(i, end - i));
      i = end;
    } else if (c == '\t') {
      out += ' ';
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      ++i;
    } else if (std::size_t n = utf8Length(line, i)) {
      // U+0080 to U+009F are C1 controls: some terminals act on them.
      const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(line[i + 1]) < 0xA0;
      if (!c1 && !bidiControl(line, i, n)) out.append(line.substr(i, n));
      i += n;
    } else {
      out += replacement;
      ++i;
    }
  }
  return out;
}

}  // namespace tui
