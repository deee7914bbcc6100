#include "text/safe_line.hpp"

#include <algorithm>
#include <vector>

#include "base/utf8.hpp"
#include "text/text.hpp"

namespace text {
namespace {

constexpr char esc = '\x1b';

// Whether `sequence` (a whole escape sequence) is a plain SGR sequence: CSI,
// digits, semicolons and colons, and the final "m".
bool isColour(std::string_view sequence) {
  if (sequence.size() < 3 || sequence[1] != '[' || sequence.back() != 'm') return false;
  const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  return std::all_of(parameters.begin(), parameters.end(),
                     [](char c) { return c == ';' || c == ':' || (c >= '0' && c <= '9'); });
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
      const std::string_view sequence = line.substr(i, escapeLength(line.substr(i)));
      if (colours == Colours::keep && isColour(sequence)) out += withoutConceal(sequence);
      i += sequence.size();
    } else if (c == '\t') {
      out += ' ';
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      ++i;
    } else if (std::size_t n = base::utf8::validLength(line.substr(i))) {
      // U+0080 to U+009F are C1 controls: some terminals act on them.
      const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(line[i + 1]) < 0xA0;
      if (!c1 && !bidiControl(line, i, n)) out.append(line.substr(i, n));
      i += n;
    } else {
      out += base::utf8::replacement;
      ++i;
    }
  }
  return out;
}

}  // namespace text
