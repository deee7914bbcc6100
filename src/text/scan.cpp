// Escape sequences, control characters and grapheme clusters.
#include "text/scan.hpp"

#include <utf8proc.h>

#include "base/utf8.hpp"
#include "text/text.hpp"

namespace text::detail {
namespace {

constexpr unsigned char esc = 0x1b;

bool inRange(unsigned char b, unsigned char low, unsigned char high) { return b >= low && b <= high; }

// Decodes the code point at `at`; 0 bytes for an invalid or cut sequence.
std::size_t decode(std::string_view s, std::size_t at, utf8proc_int32_t& cp) {
  const base::utf8::Sequence sequence = base::utf8::decode(s.substr(at));
  if (sequence.form != base::utf8::Form::valid) return 0;
  cp = static_cast<utf8proc_int32_t>(sequence.point);
  return sequence.length;
}

bool isControl(utf8proc_int32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

// White space where a line may break: the space separators other than the
// no-break ones (U+00A0, U+2007 figure space, U+202F narrow no-break space).
bool isBreakingSpace(utf8proc_int32_t cp) {
  if (cp == ' ') return true;
  if (cp < 0x80 || cp == 0xa0 || cp == 0x2007 || cp == 0x202f) return false;
  return utf8proc_category(cp) == UTF8PROC_CATEGORY_ZS;
}

}  // namespace

// One grapheme cluster from `at`, which holds a printable code point. An escape
// sequence or an invalid byte ends the cluster. The cluster takes the cells of
// its first code point, and two when it asks for emoji presentation (U+FE0F) or
// is a flag.
Unit Scanner::clusterAt(std::size_t at) const {
  const std::size_t n = s_.size();
  utf8proc_int32_t first = 0;
  std::size_t len = decode(s_, at, first);
  Unit u{UnitKind::cluster, at, at + len, utf8proc_charwidth(first), false};
  // ASCII followed by ASCII is always a cluster of its own (CR LF aside,
  // and CR is a control character here).
  if (first < 0x80 && (u.end >= n || static_cast<unsigned char>(s_[u.end]) < 0x80)) {
    u.hyphen = first == '-';
    return u;
  }
  utf8proc_int32_t prev = first;
  utf8proc_int32_t state = 0;
  bool single = true;
  while (u.end < n && static_cast<unsigned char>(s_[u.end]) != esc) {
    utf8proc_int32_t cp = 0;
    std::size_t k = decode(s_, u.end, cp);
    if (k == 0 || utf8proc_grapheme_break_stateful(prev, cp, &state)) break;
    if (cp == 0xfe0f) u.cells = 2;
    u.end += k;
    prev = cp;
    single = false;
  }
  u.hyphen = single && (first == '-' || first == 0x2010);
  // A pair of regional indicators is a flag, drawn as one emoji.
  if (!single && first >= 0x1f1e6 && first <= 0x1f1ff) u.cells = 2;
  return u;
}

Unit Scanner::next() {
  const std::size_t at = pos_;
  Unit u;
  if (static_cast<unsigned char>(s_[at]) == esc) {
    u = Unit{UnitKind::escape, at, at + escapeLength(s_.substr(at)), 0, false};
  } else {
    utf8proc_int32_t cp = 0;
    std::size_t len = decode(s_, at, cp);
    if (len == 0) {
      // An invalid byte: the terminal shows one replacement character.
      u = Unit{UnitKind::cluster, at, at + 1, 1, false};
    } else if (cp == '\n') {
      u = Unit{UnitKind::lineFeed, at, at + len, 0, false};
    } else if (cp == '\t') {
      u = Unit{UnitKind::tab, at, at + len, 0, false};
    } else if (isControl(cp)) {
      u = Unit{UnitKind::control, at, at + len, 0, false};
    } else {
      u = clusterAt(at);
      // White space followed by a combining mark is a visible character.
      if (u.end == at + len && isBreakingSpace(cp)) u.kind = UnitKind::space;
    }
  }
  pos_ = u.end;
  return u;
}

}  // namespace text::detail

namespace text {

std::size_t escapeLength(std::string_view s) {
  using detail::inRange;
  const std::size_t n = s.size();
  std::size_t i = 1;
  if (i >= n) return n;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char kind = byte(i);
  if (kind == '[') {
    ++i;
    while (i < n && inRange(byte(i), 0x20, 0x3f)) ++i;
    if (i < n && inRange(byte(i), 0x40, 0x7e)) ++i;
    return i;
  }
  if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
    for (++i; i < n; ++i) {
      if (byte(i) == 0x07) return i + 1;
      if (byte(i) == detail::esc) return (i + 1 < n && s[i + 1] == '\\') ? i + 2 : i;
    }
    return n;
  }
  while (i < n && inRange(byte(i), 0x20, 0x2f)) ++i;
  if (i < n && inRange(byte(i), 0x30, 0x7e)) ++i;
  return i;
}

}  // namespace text
