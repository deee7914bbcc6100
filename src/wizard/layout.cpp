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

constexpr std::string_view margin = "  ";
// Shown only where it costs no line of the page.
constexpr std::string_view filterHint = "/ filter";

// What joins the hints of a block: the middle dot, or its ASCII form where
// the screen draws our characters in ASCII.
std::string_view separatorOf(std::string_view block) {
  static const std::string ascii = ownText(" · ", Glyphs::ascii);
  return block.find(" · ") == std::string_view::npos && block.find(ascii) != std::string_view::npos
             ? std::string_view(ascii)
             : std::string_view(" · ");
}

bool isHintLine(std::string_view line, std::string_view sep) {
  return line.starts_with(margin) && line.find(sep) != std::string_view::npos;
}

std::vector<std::string_view> hintsOf(std::string_view line, std::string_view sep) {
  return base::split(line.substr(margin.size()), sep);
}

// Hints packed onto as few lines of `width` cells as they go; a hint is never
// broken, and one wider than a line has a line of its own.
void pack(const std::vector<std::string_view>& hints, std::string_view sep, int width, std::vector<std::string>& out) {
  std::string line;
  for (std::string_view hint : hints) {
    if (!line.empty() && text::width(line) + text::width(sep) + text::width(hint) <= width) {
      line.append(sep).append(hint);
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

std::vector<std::string> reflow(const std::vector<std::string_view>& lines, std::string_view sep, int width) {
  std::vector<std::string> out;
  std::vector<std::string_view> run;
  for (std::string_view line : lines) {
    if (isHintLine(line, sep)) {
      const std::vector<std::string_view> hints = hintsOf(line, sep);
      run.insert(run.end(), hints.begin(), hints.end());
      continue;
    }
    pack(run, sep, width, out);
    run.clear();
    out.emplace_back(line);
  }
  pack(run, sep, width, out);
  return out;
}

// The help's hint: the last hint of the block, the way to all the others.
std::string_view helpHintOf(const std::vector<std::string_view>& lines, std::string_view sep) {
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (isHintLine(*line, sep)) return hintsOf(*line, sep).back();
  }
  return {};
}

// The last line that still shows ends with the help's hint, in place of the
// hints it has no room for.
std::string endWithHelp(std::string_view line, std::string_view help, std::string_view sep, int width) {
  std::vector<std::string_view> hints = isHintLine(line, sep) ? hintsOf(line, sep) : std::vector<std::string_view>{};
  if (!hints.empty() && hints.back() == help) hints.pop_back();
  std::string out;
  for (;;) {
    out.assign(margin);
    for (std::string_view hint : hints) out.append(hint).append(sep);
    out.append(help);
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

std::string withoutHint(std::string hints, std::string_view hint) {
  const std::string_view separator = separatorOf(hints);
  for (std::size_t at = hints.find(hint); at != std::string::npos; at = hints.find(hint, at + 1)) {
    const std::size_t end = at + hint.size();
    const bool endsLine = end == hints.size() || hints[end] == '\n';
    const bool beforeJoin = hints.compare(end, separator.size(), separator) == 0;
    if (!endsLine && !beforeJoin) continue;
    const std::size_t before = at >= separator.size() ? at - separator.size() : 0;
    if (at >= separator.size() && hints.compare(before, separator.size(), separator) == 0) {
      return hints.erase(before, end - before);
    }
    if (at >= 3 && hints.compare(at - 3, 3, "\n  ") == 0 && beforeJoin) {
      return hints.erase(at, end + separator.size() - at);
    }
  }
  return hints;
}

std::string fitHints(std::string_view block, int width) {
  const std::vector<std::string_view> lines = base::lines(block);
  if (width <= 0 || fits(lines, width)) return std::string(block);
  return joined(reflow(lines, separatorOf(block), width));
}

footer layoutFooter(const model& m) {
  // Our hints in the glyphs the screen draws, measured as they will stand.
  std::string block = ownText(m.filter.typing ? typingHints() : stageHints(m), m.glyphs);
  const int filterLine = showsFilterLine(m) ? 1 : 0;
  std::vector<std::string_view> lines = base::lines(block);
  if (m.width <= 0 || fits(lines, m.width)) {
    return {std::max(pageHeight(m) - filterLine, 1), std::move(block)};
  }
  const std::string_view sep = separatorOf(block);
  std::vector<std::string> laid = reflow(lines, sep, m.width);
  // The filter's hint goes first when keeping it would cost a line.
  if (block.find(filterHint) != std::string::npos) {
    std::string without = withoutHint(block, filterHint);
    const std::vector<std::string_view> shorter = base::lines(without);
    std::vector<std::string> fewer = reflow(shorter, sep, m.width);
    if (fewer.size() < laid.size()) {
      if (fits(shorter, m.width)) return {std::max(pageHeight(m) - filterLine, 1), std::move(without)};
      block = std::move(without);
      lines = base::lines(block);
      laid = std::move(fewer);
    }
  }
  const int extra = static_cast<int>(laid.size()) - static_cast<int>(lines.size());
  const int page = std::max(pageHeight(m) - extra - filterLine, 1);
  // Not even a page of one row leaves room for every hint: the help's stays.
  const int room = std::max(m.height - headerLines - page - filterLine, 2);
  if (static_cast<int>(laid.size()) > room) {
    laid.resize(static_cast<std::size_t>(room));
    laid.back() = endWithHelp(laid.back(), helpHintOf(lines, sep), sep, m.width);
  }
  return {page, joined(laid)};
}

int pageRows(const model& m) { return layoutFooter(m).page; }

}  // namespace wizard
