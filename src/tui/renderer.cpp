#include "tui/renderer.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "text/text.hpp"
#include "text/safe_line.hpp"
#include "tui/pen.hpp"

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
  // Most lines are printable ASCII: nothing to filter, one cell a byte.
  if (std::all_of(raw.begin(), raw.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) {
    const std::size_t kept = cells > 0 ? std::min(raw.size(), static_cast<std::size_t>(cells)) : raw.size();
    return {std::string(raw.substr(0, kept)), static_cast<int>(kept)};
  }
  std::string line = withColours(text::safeLine(raw), colours);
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

// The most bytes of a frame that every terminal takes in one read.
constexpr std::size_t kOneRead = 1024;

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
         "\x1b[" + (shift.by == 1 ? std::string() : std::to_string(shift.by)) + (shift.up ? "M" : "L") + "\x1b[r";
}

// How many places a row's text may stand on the old screen and still be
// counted as where it came from: the nearest ones on either side. Only rows
// whose text repeats more often than this can miss a shift that would have
// saved them; the screen is right either way.
constexpr std::size_t nearestPlaces = 4;

// The shift of the changed rows that would leave the most of them right
// where `next` wants them, when one does; ties go to the shortest shift, up
// before down. Only rows shown both before and after take part. Every changed
// row votes for the distances from the places its text stood before, so the
// search costs a pass over the rows, not one per distance. `visits` grows by
// the rows looked at.
std::optional<Shift> bestShift(const std::vector<std::string>& shown, const std::vector<std::string>& next,
                               std::size_t& visits) {
  const std::size_t n = std::min(shown.size(), next.size());
  std::size_t top = n, bottom = 0;
  for (std::size_t r = 0; r < n; ++r) {
    ++visits;
    if (shown[r] == next[r]) continue;
    top = std::min(top, r);
    bottom = r;
  }
  if (top >= bottom) return std::nullopt;
  const std::size_t span = bottom - top;

  // The old rows by their text, each text's places in order.
  std::unordered_map<std::string_view, std::size_t> group;
  std::vector<std::size_t> groupOf(span + 1, SIZE_MAX), firstOf, places;
  group.reserve(span + 1);
  for (std::size_t r = top; r <= bottom; ++r) {
    ++visits;
    if (shown[r].empty()) continue;
    groupOf[r - top] = group.try_emplace(shown[r], group.size()).first->second;
  }
  firstOf.assign(group.size() + 1, 0);
  for (std::size_t g : groupOf)
    if (g != SIZE_MAX) ++firstOf[g + 1];
  for (std::size_t g = 0; g < group.size(); ++g) firstOf[g + 1] += firstOf[g];
  places.resize(firstOf.back());
  std::vector<std::size_t> filled(firstOf.begin(), firstOf.end() - 1);
  for (std::size_t r = top; r <= bottom; ++r)
    if (groupOf[r - top] != SIZE_MAX) places[filled[groupOf[r - top]]++] = r;

  // votes[span + d]: rows that stood d rows further down before (d > 0: the
  // rows moved up).
  std::vector<std::size_t> votes(2 * span + 1, 0);
  for (std::size_t to = top; to <= bottom; ++to) {
    ++visits;
    if (next[to].empty() || next[to] == shown[to]) continue;
    const auto found = group.find(next[to]);
    if (found == group.end()) continue;
    const auto begin = places.begin() + static_cast<std::ptrdiff_t>(firstOf[found->second]);
    const auto end = places.begin() + static_cast<std::ptrdiff_t>(firstOf[found->second + 1]);
    const auto at = std::lower_bound(begin, end, to);
    const auto below = end - at < static_cast<std::ptrdiff_t>(nearestPlaces) ? end : at + nearestPlaces;
    const auto above = at - begin < static_cast<std::ptrdiff_t>(nearestPlaces) ? begin : at - nearestPlaces;
    for (auto from = above; from != below; ++from) {
      ++visits;
      if (*from != to) ++votes[span + *from - to];
    }
  }

  std::optional<Shift> best;
  std::size_t bestSaved = 0;
  for (std::size_t by = 1; by <= span; ++by) {
    for (bool up : {true, false}) {
      const std::size_t saved = votes[up ? span + by : span - by];
      if (saved > bestSaved) {
        bestSaved = saved;
        best = Shift{top, bottom, by, up};
      }
    }
  }
  if (!best) return best;
  // The region runs from the first row the shift puts in place to the last
  // one it takes from: a header that changed above the list stays where it is.
  std::size_t first = bottom, last = top;
  for (std::size_t to = top; to <= bottom; ++to) {
    ++visits;
    const std::size_t by = best->by;
    if (best->up ? to + by > bottom : to < top + by) continue;
    const std::size_t from = best->up ? to + by : to - by;
    if (next[to].empty() || next[to] == shown[to] || next[to] != shown[from]) continue;
    first = std::min(first, best->up ? to : from);
    last = std::max(last, best->up ? from : to);
  }
  if (first < last) {
    best->top = first;
    best->bottom = last;
  }
  return best;
}

}  // namespace

// The bytes that turn row `row` from `before` into `after`: the cells that
// look different, or the whole line when that is fewer bytes (and always
// with whole rows). `pen` moves on as the bytes chosen leave it.
void Renderer::paintRow(detail::Pen& pen, std::string& out, int row, std::string_view before, std::string_view after,
                        int cells, WindowSize size, bool wholeOnly) {
  using detail::Cell;
  detail::Pen whole = pen;
  std::string wholeBytes;
  whole.moveTo(wholeBytes, row, 0);
  whole.writeLine(wholeBytes, after, cells);
  // A line that fills the width leaves the cursor on its last cell, which an
  // erase would blank.
  if (size.width <= 0 || cells < size.width) whole.eraseRow(wholeBytes);
  if (wholeOnly || redraw_ == Redraw::rows) {
    out += wholeBytes;
    pen = whole;
    return;
  }

  detail::cellsOf(before, old_, pieces_);
  detail::cellsOf(after, new_, pieces_);
  const std::size_t span = std::max(old_.size(), new_.size());
  static const Cell blank{};
  auto at = [](const std::vector<Cell>& v, std::size_t c) -> const Cell& { return c < v.size() ? v[c] : blank; };
  changed_.assign(span, false);
  for (std::size_t c = 0; c < span; ++c) changed_[c] = !detail::sameLook(at(old_, c), at(new_, c));
  // A wide character and its right half change together: their widths
  // differ from whatever stood there before, and the character is written
  // whole from its left half.
  // Past `tail` the new row is erased cells: one erase clears what changed there.
  std::size_t tail = new_.size();
  while (tail > 0 && detail::erased(new_[tail - 1])) --tail;

  detail::Pen diff = pen;
  std::string diffBytes;
  for (std::size_t c = 0; c < tail; ++c) {
    if (!changed_[c] || new_[c].width == 0) continue;
    diff.moveTo(diffBytes, row, static_cast<int>(c), &new_);
    diff.put(diffBytes, new_[c]);
  }
  for (std::size_t c = tail; c < span; ++c) {
    if (!changed_[c]) continue;
    diff.moveTo(diffBytes, row, static_cast<int>(c), &new_);
    diff.eraseRow(diffBytes);
    break;
  }
  // Every row leaves the pen in the terminal's own style, as a whole line
  // does: an erase or shift after it, or the next frame, starts from there.
  diff.setStyle(diffBytes, {});
  if (diffBytes.size() <= wholeBytes.size()) {
    out += diffBytes;
    pen = diff;
  } else {
    out += wholeBytes;
    pen = whole;
  }
}

std::string Renderer::frame(std::string_view view, WindowSize size, std::optional<CursorPlace> cursor) {
  std::vector<std::string_view> lines = splitLines(view);
  if (size.height > 0 && lines.size() > static_cast<std::size_t>(size.height)) lines.resize(size.height);
  if (size != size_) full_ = true;
  visits_ = lines.size();

  std::vector<std::string> next;
  std::vector<int> cells;
  next.reserve(lines.size());
  cells.reserve(lines.size());
  // A line given as it was last time at the same row is fitted as it was:
  // the header and the hints of a scrolling screen are not filtered again.
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const std::string_view line = lines[row];
    if (!full_ && row < given_.size() && given_[row] == line) {
      next.push_back(shown_[row]);
      cells.push_back(cells_[row]);
      continue;
    }
    Fitted fitted = fit(line, size.width, colours_);
    next.push_back(std::move(fitted.text));
    cells.push_back(fitted.cells);
  }

  std::string body;
  detail::Pen pen = pen_;
  const bool repaint = full_;
  if (full_) {
    // What the terminal shows now is not known: every row is written whole
    // and cleared to its end, and the rest of the screen below.
    pen = detail::Pen(size.width, size.height);
    shown_.clear();
  }

  // The rows that differ from what `before` shows; `limit` ends the work
  // early once the bytes pass it (they would not be chosen).
  auto paintRows = [&](const std::vector<std::string>& before, detail::Pen& p, std::string& out, std::size_t limit) {
    for (std::size_t row = 0; row < next.size(); ++row) {
      if (row < before.size() && before[row] == next[row]) continue;
      paintRow(p, out, static_cast<int>(row), row < before.size() ? std::string_view(before[row]) : std::string_view(),
               next[row], cells[row], size, repaint);
      if (out.size() > limit) return;
    }
  };

  // When a list scrolls, its rows are already on the screen one or more rows
  // off: the terminal can move them, and only rows that came in or changed
  // are written. Chosen only when that is fewer bytes.
  std::optional<Shift> shift;
  if (!full_ && redraw_ == Redraw::cells) shift = bestShift(shown_, next, visits_);
  if (shift) {
    detail::Pen moved = pen;
    std::string movedBytes;
    moved.shift(movedBytes, shiftBytes(*shift));
    paintRows(shifted(shown_, *shift), moved, movedBytes, SIZE_MAX);
    detail::Pen plain = pen;
    std::string plainBytes;
    paintRows(shown_, plain, plainBytes, movedBytes.size());
    if (movedBytes.size() < plainBytes.size()) {
      body += movedBytes;
      pen = moved;
    } else {
      body += plainBytes;
      pen = plain;
    }
  } else {
    paintRows(shown_, pen, body, SIZE_MAX);
  }
  if ((repaint || next.size() < shown_.size()) &&
      (size.height <= 0 || next.size() < static_cast<std::size_t>(size.height))) {
    pen.moveTo(body, static_cast<int>(next.size()), 0);
    pen.eraseBelow(body);
  }
  // Where a screen reader reads, and a shown cursor stands.
  if (cursor) {
    const int row = size.height > 0 ? std::clamp(cursor->row, 0, size.height - 1) : std::max(cursor->row, 0);
    const int column = size.width > 0 ? std::clamp(cursor->column, 0, size.width - 1) : std::max(cursor->column, 0);
    pen.moveTo(body, row, column);
  }

  shown_ = std::move(next);
  cells_ = std::move(cells);
  pen_ = pen;
  // The view's lines, kept in one piece.
  view_.assign(view.data(), lines.empty() ? 0 : static_cast<std::size_t>(lines.back().data() + lines.back().size() - view.data()));
  given_.clear();
  for (std::string_view line : lines) given_.emplace_back(view_.data() + (line.data() - view.data()), line.size());
  size_ = size;
  full_ = false;
  // A terminal that draws between two reads could show half of a long
  // frame; one that it takes in a single read is drawn whole anyway.
  if (body.empty() || (!repaint && body.size() <= kOneRead)) return body;
  return "\x1b[?2026h" + body + "\x1b[?2026l";
}

}  // namespace tui
