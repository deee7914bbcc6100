// Word wrap and truncation on any text. The first byte of the input gives the
// width in cells, the second the tail for truncation; the rest is the text.
//
// Properties:
// - every escape sequence of the input comes out whole, in the same order,
//   and no other escape sequence appears (no text is added that starts one);
// - wrap keeps the visible text in order: only white space and line breaks
//   differ; no line is wider than the width unless one cluster is wider
//   (a cluster takes at most two cells);
// - truncate gives the text whole when it fits; otherwise a proper prefix of
//   its visible text with the tail after it, no wider than the width (or the
//   tail, when the tail alone is wider), and the escape sequences of the part
//   cut away after the tail.
//
// The escape sequences are found here on their own, after the rules the text
// layer documents, rather than with its scanner.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "text/text.hpp"

namespace {

constexpr unsigned char kEsc = 0x1b;

bool inRange(unsigned char b, unsigned char low, unsigned char high) { return b >= low && b <= high; }

// The length of the UTF-8 character at `i`, or 0 for an invalid byte.
std::size_t charLength(std::string_view s, std::size_t i) {
  for (std::size_t n = 1; n <= 4 && i + n <= s.size(); ++n) {
    if (fuzz::validUtf8(s.substr(i, n))) return n;
  }
  return 0;
}

// White space where wrap may break a line or that it turns into spaces: the
// space separators without the no-break ones, tab and line feed.
bool breakingSpace(std::string_view c) {
  static constexpr std::array<std::string_view, 16> spaces = {
      " ", "\t", "\n", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
      "\u2005", "\u2006", "\u2008", "\u2009", "\u200a", "\u205f", "\u3000"};
  return std::find(spaces.begin(), spaces.end(), c) != spaces.end();
}

// The characters of `s` without white space, each a UTF-8 character or an
// invalid byte. Read in pieces between escape sequences: the bytes on either
// side of a sequence are not one character, even when they would make one.
using Chars = std::vector<std::string_view>;

void appendShown(Chars& to, std::string_view piece) {
  for (std::size_t i = 0; i < piece.size();) {
    const std::size_t n = std::max<std::size_t>(1, charLength(piece, i));
    if (!breakingSpace(piece.substr(i, n))) to.push_back(piece.substr(i, n));
    i += n;
  }
}

// The length of the escape sequence at `at` (which holds ESC). CSI runs to its
// final byte; OSC, DCS, SOS, PM and APC to BEL or ESC "\" and stop before any
// other ESC; the rest are ESC, intermediate bytes and one final byte. A
// sequence cut off by an unexpected byte or the end ends there.
std::size_t escapeLength(std::string_view s, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  std::size_t i = at + 1;
  if (i >= s.size()) return 1;
  const unsigned char kind = byte(i);
  if (kind == '[') {
    for (++i; i < s.size() && inRange(byte(i), 0x20, 0x3f);) ++i;
    if (i < s.size() && inRange(byte(i), 0x40, 0x7e)) ++i;
    return i - at;
  }
  if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
    for (++i; i < s.size(); ++i) {
      if (byte(i) == 0x07) return i + 1 - at;
      if (byte(i) == kEsc) return (i + 1 < s.size() && s[i + 1] == '\\' ? i + 2 : i) - at;
    }
    return s.size() - at;
  }
  while (i < s.size() && inRange(byte(i), 0x20, 0x2f)) ++i;
  if (i < s.size() && inRange(byte(i), 0x30, 0x7e)) ++i;
  return i - at;
}

struct Parts {
  std::vector<std::string_view> escapes;
  std::string visible;  // the bytes outside escape sequences
  Chars shown;          // the characters outside them, white space left out
};

Parts split(std::string_view s) {
  Parts p;
  std::size_t piece = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) == kEsc) {
      appendShown(p.shown, s.substr(piece, i - piece));
      const std::size_t n = escapeLength(s, i);
      p.escapes.push_back(s.substr(i, n));
      i += n;
      piece = i;
    } else {
      p.visible.push_back(s[i++]);
    }
  }
  appendShown(p.shown, s.substr(piece));
  return p;
}

// Splits `out` along the escape sequences of its input `escapes`: each ESC in
// `out` must start the next of them, whole. Gives the bytes outside them and
// the lines of `out` (cut at line feeds outside them).
struct Walked {
  std::string visible;
  Chars shown;
  std::vector<std::string_view> lines;
};

Walked walk(std::string_view out, const std::vector<std::string_view>& escapes, const char* what) {
  Walked w;
  std::size_t next = 0;
  std::size_t lineStart = 0;
  std::size_t piece = 0;
  for (std::size_t i = 0; i < out.size();) {
    if (static_cast<unsigned char>(out[i]) == kEsc) {
      fuzz::require(next < escapes.size() && out.substr(i).starts_with(escapes[next]), what, out);
      appendShown(w.shown, out.substr(piece, i - piece));
      i += escapes[next++].size();
      piece = i;
      continue;
    }
    if (out[i] == '\n') {
      w.lines.push_back(out.substr(lineStart, i - lineStart));
      lineStart = i + 1;
    }
    w.visible.push_back(out[i++]);
  }
  fuzz::require(next == escapes.size(), what, out);
  appendShown(w.shown, out.substr(piece));
  w.lines.push_back(out.substr(lineStart));
  return w;
}

void checkWrap(std::string_view s, int cells, const Parts& in) {
  const std::string out = text::wrap(s, cells);
  const Walked w = walk(out, in.escapes, "wrap keeps every escape sequence whole and in order");
  fuzz::require(w.shown == in.shown, "wrap keeps the visible text in order", out);
  // A cluster takes at most two cells, so a line wider than the width holds
  // one cluster only when the width is one and the line two cells; and that
  // cluster is no ASCII character, which always takes one cell.
  const int width = std::max(cells, 1);
  for (const auto line : w.lines) {
    const int taken = text::width(line);
    if (taken <= width) continue;
    const std::string shown = split(line).visible;
    const bool ascii = std::all_of(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    fuzz::require(width == 1 && taken == 2 && !ascii, "no wrapped line is wider than the width unless one cluster is", line);
  }
}

void checkTruncate(std::string_view s, int cells, std::string_view tail, const Parts& in) {
  const std::string out = text::truncate(s, cells, tail);
  if (text::width(s) <= cells) {
    fuzz::require(out == s, "a text that fits is kept whole", out);
    return;
  }
  const Walked w = walk(out, in.escapes, "truncate keeps every escape sequence whole and in order");
  fuzz::require(w.visible.ends_with(tail), "the tail ends the visible text", out);
  const std::string_view kept = std::string_view(w.visible).substr(0, w.visible.size() - tail.size());
  fuzz::require(std::string_view(in.visible).starts_with(kept) && kept.size() < in.visible.size(),
                "truncate keeps a proper prefix of the visible text", out);
  fuzz::require(text::width(out) <= std::max(cells, text::width(tail)), "a truncated text fits the width", out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static constexpr std::array<std::string_view, 4> tails = {"", "\u2026", "...", "~"};
  const int cells = data[0] % 64;
  const std::string_view tail = tails[data[1] % tails.size()];
  const std::string_view s(reinterpret_cast<const char*>(data) + 2, size - 2);

  const Parts in = split(s);
  checkWrap(s, cells, in);
  checkTruncate(s, cells, tail, in);
  // Case mapping must cope with any bytes too.
  (void)text::toLower(s);
  (void)text::foldCase(s);
  return 0;
}
