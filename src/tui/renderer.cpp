#include "tui/renderer.hpp"

#include <algorithm>
#include <optional>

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
Fitted fit(std::string_view raw, int cells, ColourDepth colours) {
  std::string line = withColours(safeLine(raw), colours);
  const bool coloured = line.find('\x1b') != std::string::npos;
  const int width = text::width(line);
  if (cells > 0 && width > cells) line = text::truncate(line, cells, "");
  if (coloured && !line.ends_with("\x1b[0m")) line += "\x1b[0m";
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

std::string fitLine(std::string_view line, int cells) { return fit(line, cells, ColourDepth::direct).text; }

namespace {

std::string moveTo(std::size_t row) { return "\x1b[" + std::to_string(row + 1) + "H"; }

// A shift of the rows `top` to `bottom` by `by` rows, up (the rows move to
// lower numbers; blank rows come in at the bottom) or down.
struct Shift {
  std::size_t top = 0, bottom = 0, by = 0;
  bool up = true;
};

// What the screen shows after `shift`.
std::vector<std::string> shifted(std::vector<std::string> rows, const Shift& shift) {
  if (shift.up) {
    for (std::size_t r = shift.top; r <= shift.bottom; ++r)
      rows[r] = r + shift.by <= shift.bottom ? std::move(rows[r + shift.by]) : std::string();
  } else {
    for (std::size_t r = shift.bottom + 1; r-- > shift.top;)
      rows[r] = r >= shift.top + shift.by ? std::move(rows[r - shift.by]) : std::string();
  }
  return rows;
}

// The scroll region, then the terminal's own line delete or insert, then the
// whole screen as the region again.
std::string shiftBytes(const Shift& shift) {
  return "\x1b[" + std::to_string(shift.top + 1) + ";" + std::to_string(shift.bottom + 1) + "r" + moveTo(shift.top) +
         "\x1b[" + std::to_string(shift.by) + (shift.up ? "M" : "L") + "\x1b[r";
}

// The shift of the changed rows that would leave the most of them right
// where `next` wants them, when one does. Only rows shown both before and
// after take part.
std::optional<Shift> bestShift(const std::vector<std::string>& shown, const std::vector<std::string>& next) {
  const std::size_t n = std::min(shown.size(), next.size());
  std::size_t top = n, bottom = 0;
  for (std::size_t r = 0; r < n; ++r) {
    if (shown[r] == next[r]) continue;
    top = std::min(top, r);
    bottom = r;
  }
  if (top >= bottom) return std::nullopt;
  std::optional<Shift> best;
  std::size_t bestSaved = 0;
  for (std::size_t by = 1; by <= bottom - top; ++by) {
    for (bool up : {true, false}) {
      std::size_t saved = 0;
      for (std::size_t r = top; r + by <= bottom; ++r) {
        const std::size_t to = up ? r : r + by;
        const std::size_t from = up ? r + by : r;
        if (next[to] == shown[from] && next[to] != shown[to] && !next[to].empty()) ++saved;
      }
      if (saved > bestSaved) {
        bestSaved = saved;
        best = Shift{top, bottom, by, up};
      }
    }
  }
  return best;
}

}  // namespace

std::string Renderer::frame(std::string_view view, WindowSize size) {
  std::vector<std::string_view> lines = splitLines(view);
  if (size.height > 0 && lines.size() > static_cast<std::size_t>(size.height)) lines.resize(size.height);
  if (size != size_) full_ = true;

  std::vector<std::string> next;
  std::vector<int> cells;
  next.reserve(lines.size());
  cells.reserve(lines.size());
  for (std::string_view line : lines) {
    Fitted fitted = fit(line, size.width, colours_);
    next.push_back(std::move(fitted.text));
    cells.push_back(fitted.cells);
  }

  // The rows that differ from what `before` shows, each moved to, written and
  // cleared to its end.
  auto rewrite = [&](const std::vector<std::string>& before, bool all) {
    std::string body;
    for (std::size_t row = 0; row < next.size(); ++row) {
      if (!all && row < before.size() && before[row] == next[row]) continue;
      body += moveTo(row) + next[row];
      // A line that fills the width leaves the cursor on its last cell, which
      // an erase would blank.
      if (size.width <= 0 || cells[row] < size.width) body += "\x1b[K";
    }
    return body;
  };

  std::string body = rewrite(shown_, full_);
  // When a list scrolls, its rows are already on the screen one or more rows
  // off: the terminal moves them, and only rows that came in or changed are
  // written. Chosen only when that is fewer bytes.
  if (!full_) {
    if (const std::optional<Shift> shift = bestShift(shown_, next)) {
      std::string moved = shiftBytes(*shift) + rewrite(shifted(shown_, *shift), false);
      if (moved.size() < body.size()) body = std::move(moved);
    }
  }
  if ((full_ || next.size() < shown_.size()) && (size.height <= 0 || next.size() < static_cast<std::size_t>(size.height)))
    body += moveTo(next.size()) + "\x1b[J";

  shown_ = std::move(next);
  size_ = size;
  full_ = false;
  if (body.empty()) return body;
  return "\x1b[?2026h" + body + "\x1b[?2026l";
}

}  // namespace tui
