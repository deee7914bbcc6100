#include "tui/renderer.hpp"

#include <algorithm>
#include <cstdint>

namespace tui {
namespace {

// Length of the escape sequence at the front of `s` (which starts with ESC):
// CSI up to its final byte, OSC/DCS/APC up to BEL or ST, else ESC and one byte.
std::size_t escapeLength(std::string_view s) {
  if (s.size() < 2) return s.size();
  const char kind = s[1];
  if (kind == '[') {
    std::size_t i = 2;
    while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7e)) ++i;
    return i < s.size() ? i + 1 : s.size();
  }
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
    for (std::size_t i = 2; i < s.size(); ++i) {
      if (s[i] == '\a') return i + 1;
      if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '\\') return i + 2;
    }
    return s.size();
  }
  return 2;
}

// Bytes of the UTF-8 character whose lead byte is `lead` (1 for stray bytes).
std::size_t charLength(unsigned char lead) {
  if (lead >= 0xf0) return 4;
  if (lead >= 0xe0) return 3;
  if (lead >= 0xc0) return 2;
  return 1;
}

// Cells of one character: combining marks and zero-width characters take
// none, the common wide ranges take two, everything else one.
int charCells(std::string_view ch) {
  const auto lead = static_cast<unsigned char>(ch[0]);
  if (lead < 0x80) return lead < 0x20 ? 0 : 1;
  std::uint32_t point = ch.size() == 2 ? lead & 0x1fu : ch.size() == 3 ? lead & 0x0fu : lead & 0x07u;
  for (std::size_t i = 1; i < ch.size(); ++i) point = (point << 6) | (static_cast<unsigned char>(ch[i]) & 0x3fu);
  if ((point >= 0x300 && point <= 0x36f) || (point >= 0x200b && point <= 0x200f) || point == 0xfe0f) return 0;
  if ((point >= 0x1100 && point <= 0x115f) || (point >= 0x2e80 && point <= 0xa4cf) ||
      (point >= 0xac00 && point <= 0xd7a3) || (point >= 0xf900 && point <= 0xfaff) ||
      (point >= 0xfe30 && point <= 0xfe4f) || (point >= 0xff00 && point <= 0xff60) ||
      (point >= 0xffe0 && point <= 0xffe6) || (point >= 0x1f300 && point <= 0x1faff) ||
      (point >= 0x20000 && point <= 0x3fffd))
    return 2;
  return 1;
}

struct Fitted {
  std::string text;
  int cells = 0;
};

Fitted fit(std::string_view line, int cells) {
  Fitted out;
  bool sgrOpen = false;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '\x1b') {
      const std::size_t n = escapeLength(line.substr(i));
      const std::string_view seq = line.substr(i, n);
      if (seq.size() > 2 && seq[1] == '[' && seq.back() == 'm') sgrOpen = seq != "\x1b[m" && seq != "\x1b[0m";
      out.text.append(seq);
      i += n;
      continue;
    }
    const std::size_t n = std::min(charLength(static_cast<unsigned char>(line[i])), line.size() - i);
    const std::string_view ch = line.substr(i, n);
    const int w = charCells(ch);
    if (cells > 0 && out.cells + w > cells) {
      if (sgrOpen) out.text.append("\x1b[0m");
      return out;
    }
    out.text.append(ch);
    out.cells += w;
    i += n;
  }
  return out;
}

std::vector<std::string_view> splitLines(std::string_view view) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < view.size()) {
    std::size_t end = view.find('\n', start);
    if (end == std::string_view::npos) end = view.size();
    std::string_view line = view.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string fitLine(std::string_view line, int cells) { return fit(line, cells).text; }

std::string Renderer::frame(std::string_view view, WindowSize size) {
  std::vector<std::string_view> lines = splitLines(view);
  if (size.height > 0 && lines.size() > static_cast<std::size_t>(size.height)) lines.resize(size.height);
  if (size != size_) full_ = true;

  std::string body;
  std::vector<std::string> next;
  next.reserve(lines.size());
  for (std::size_t row = 0; row < lines.size(); ++row) {
    Fitted fitted = fit(lines[row], size.width);
    if (full_ || row >= shown_.size() || shown_[row] != fitted.text) {
      body += "\x1b[" + std::to_string(row + 1) + ";1H" + fitted.text;
      // A line that fills the width leaves the cursor on its last cell, which
      // an erase would blank.
      if (size.width <= 0 || fitted.cells < size.width) body += "\x1b[K";
    }
    next.push_back(std::move(fitted.text));
  }
  if ((full_ || next.size() < shown_.size()) && (size.height <= 0 || next.size() < static_cast<std::size_t>(size.height)))
    body += "\x1b[" + std::to_string(next.size() + 1) + ";1H\x1b[J";

  shown_ = std::move(next);
  size_ = size;
  full_ = false;
  if (body.empty()) return body;
  return "\x1b[?2026h\x1b[H" + body + "\x1b[?2026l";
}

}  // namespace tui
