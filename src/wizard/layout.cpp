// The key hints at any width, and the page that is left for the rows.
#include "wizard/layout.hpp"

#include <algorithm>
#include <vector>

#include "base/strings.hpp"
#include "text/text.hpp"
#include "wizard/geometry.hpp"
#include "wizard/glyphs.hpp"

namespace wizard {
namespace {

constexpr std::string_view separator = " · ";
constexpr std::string_view margin = "  ";
// The hint that stays when not every hint can: the way to all of them.
constexpr std::string_view helpHint = "? help";

bool isHintLine(std::string_view line) {
  return line.starts_with(margin) && line.find(separator) != std::string_view::npos;
}

std::vector<std::string_view> hintsOf(std::string_view line) {
  return base::split(line.substr(margin.size()), separator);
}

// Hints packed onto as few lines of `width` cells as they go; a hint is never
// broken, and one wider than a line has a line of its own.
void pack(const std::vector<std::string_view>& hints, int width, std::vector<std::string>& out) {
  std::string line;
  for (std::string_view hint : hints) {
    if (!line.empty() && text::width(line) + text::width(separator) + text::width(hint) <= width) {
      line.append(separator).append(hint);
      continue;
    }
    if (!line.empty()) out.push_back(std::move(line));
    line.assign(margin).append(hint);
  }
  if (!line.empty()) out.push_back(std::move(line));
}

// No character takes more cells than it has bytes, so a line of no more bytes
// than the width fits without measuring it: the hints on a wide screen cost
// no grapheme walk on every frame.
bool fits(const std::vector<std::string_view>& lines, int width) {
  return std::all_of(lines.begin(), lines.end(), [&](std::string_view l) {
    return static_cast<int>(l.size()) <= width || text::width(l) <= width;
  });
}

std::vector<std::string> reflow(const std::vector<std::string_view>& lines, int width) {
  std::vector<std::string> out;
  std::vector<std::string_view> run;
  for (std::string_view line : lines) {
    if (isHintLine(line)) {
      const std::vector<std::string_view> hints = hintsOf(line);
      run.insert(run.end(), hints.begin(), hints.end());
      continue;
    }
    pack(run, width, out);
    run.clear();
    out.emplace_back(line);
  }
  pack(run, width, out);
  return out;
}

// The last line that still shows ends with the help's hint, in place of the
// hints it has no room for.
std::string endWithHelp(std::string_view line, int width) {
  std::vector<std::string_view> hints = isHintLine(line) ? hintsOf(line) : std::vector<std::string_view>{};
  std::string out;
  for (;;) {
    out.assign(margin);
    for (std::string_view hint : hints) out.append(hint).append(separator);
    out.append(helpHint);
    if (hints.empty() || text::width(out) <= width) return out;
    hints.pop_back();
  }
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out.append(line).append("\n");
  return out;
}

}  // namespace

std::string fitHints(std::string_view block, int width) {
  const std::vector<std::string_view> lines = base::lines(block);
  if (width <= 0 || fits(lines, width)) return std::string(block);
  return joined(reflow(lines, width));
}

footer layoutFooter(const model& m) {
  // Our hints in the glyphs the screen draws, measured as they will stand.
  const std::string block = ownText(m.filter.typing ? typingHints() : stageHints(m), m.glyphs);
  const int filterLine = showsFilterLine(m) ? 1 : 0;
  const std::vector<std::string_view> lines = base::lines(block);
  if (m.width <= 0 || fits(lines, m.width)) {
    return {std::max(pageHeight(m) - filterLine, 1), std::string(block)};
  }
  std::vector<std::string> laid = reflow(lines, m.width);
  const int extra = static_cast<int>(laid.size()) - static_cast<int>(lines.size());
  const int page = std::max(pageHeight(m) - extra - filterLine, 1);
  // Not even a page of one row leaves room for every hint: the help's stays.
  const int room = std::max(m.height - headerLines - page - filterLine, 2);
  if (static_cast<int>(laid.size()) > room) {
    laid.resize(static_cast<std::size_t>(room));
    laid.back() = endWithHelp(laid.back(), m.width);
  }
  return {page, joined(laid)};
}

int pageRows(const model& m) { return layoutFooter(m).page; }

}  // namespace wizard
