#include "tui/renderer.hpp"

#include "text/text.hpp"
#include "tui/safe_text.hpp"

namespace tui {
namespace {

struct Fitted {
  std::string text;
  int cells = 0;
};

// Only printable text and colours reach the terminal. Lines are written one
// by one and only when they change, so a colour must not carry over from one
// line to the next: a line that sets one ends with a reset.
Fitted fit(std::string_view raw, int cells) {
  std::string line = safeLine(raw);
  const bool coloured = line.find('\x1b') != std::string::npos;
  const int width = text::width(line);
  if (cells > 0 && width > cells) line = text::truncate(line, cells, "");
  if (coloured) line += "\x1b[0m";
  return {line, cells > 0 && width > cells ? text::width(line) : width};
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
