#include "tui/renderer.hpp"

#include "text/text.hpp"

namespace tui {
namespace {

struct Fitted {
  std::string text;
  int cells = 0;
};

// Cutting drops the characters past the width but keeps the escape sequences,
// so a colour set after the cut could stay open: a reset closes the line.
Fitted fit(std::string_view line, int cells) {
  const int width = text::width(line);
  if (cells <= 0 || width <= cells) return {std::string(line), width};
  std::string out = text::truncate(line, cells, "");
  if (line.find('\x1b') != std::string_view::npos) out += "\x1b[0m";
  return {out, text::width(out)};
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
