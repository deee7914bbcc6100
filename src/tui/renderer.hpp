#pragma once
// Turns successive views into the bytes that update the alternate screen.
// Pure: it only remembers what it drew last.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.hpp"
#include "tui/cells.hpp"
#include "tui/colours.hpp"
#include "tui/events.hpp"
#include "tui/pen.hpp"

namespace tui {

// `line` made safe for the terminal (only text and colours) and cut to `cells`
// without wrapping; escape sequences take no cells and are never split. A line
// with colours ends with a reset, so none leaks into the next.
std::string fitLine(std::string_view line, int cells);

// How a frame changes what the screen shows.
enum class Redraw {
  // Only the cells that look different, moved to with the shortest cursor
  // moves, and rows the terminal shifts itself when a list scrolls.
  cells,
  // Every changed row written whole from its start, and nothing shifted:
  // what a screen reader follows best.
  rows,
};

class Renderer {
 public:
  // Colours are sent as `colours` allows (see withColours).
  explicit Renderer(ColourDepth colours = ColourDepth::direct, Redraw redraw = Redraw::cells)
      : colours_(colours), redraw_(redraw) {}

  // The bytes that turn the screen drawn last into `view` on a screen of
  // `size`: only what changed is written (see Redraw), lines are cut to the
  // width, everything below the last line is cleared, and the whole frame is
  // one synchronized update. Then the cursor goes to `cursor`, when given.
  // Empty when nothing changed.
  std::string frame(std::string_view view, WindowSize size, std::optional<CursorPlace> cursor = std::nullopt);

  // The next frame repaints the screen whole (after a resize, or when the
  // screen was lost to a suspension).
  void invalidate() { full_ = true; }

  // Rows the last frame looked at, its lines and the diff's passes over them
  // together: the work a frame does, which grows with the rows drawn alone.
  std::size_t visits() const { return visits_; }

 private:
  // The bytes that turn row `row` from `before` into `after`: the cells that
  // look different, or the line whole where that is fewer bytes, and always
  // with `wholeOnly` or whole rows.
  void paintRow(detail::Pen& pen, std::string& out, int row, std::string_view before, std::string_view after,
                int cells, WindowSize size, bool wholeOnly);

  std::vector<std::string> shown_;  // lines on the screen, as written
  std::vector<int> cells_;          // the cells each of them takes
  std::string view_;                     // the last view given
  std::vector<std::string_view> given_;  // its lines, into view_
  WindowSize size_;
  bool full_ = true;
  std::size_t visits_ = 0;
  ColourDepth colours_;
  Redraw redraw_;
  detail::Pen pen_;
  // Working room of paintRow, kept to save allocations.
  std::vector<detail::Cell> old_, new_;
  std::vector<bool> changed_;
  std::vector<text::Piece> pieces_;
};

}  // namespace tui
