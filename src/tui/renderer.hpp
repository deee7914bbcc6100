#pragma once
// Turns successive views into the bytes that update the alternate screen.
// Pure: it only remembers what it drew last.
#include <string>
#include <string_view>
#include <vector>

#include "tui/colours.hpp"
#include "tui/events.hpp"

namespace tui {

// `line` made safe for the terminal (only text and colours) and cut to `cells`
// without wrapping; escape sequences take no cells and are never split. A line
// with colours ends with a reset, so none leaks into the next.
std::string fitLine(std::string_view line, int cells);

class Renderer {
 public:
  // Colours are sent as `colours` allows (see withColours).
  explicit Renderer(ColourDepth colours = ColourDepth::direct) : colours_(colours) {}

  // The bytes that turn the screen drawn last into `view` on a screen of
  // `size`: only changed lines are written, each cut to the width and cleared
  // to its end, everything below the last line is cleared, and the whole frame
  // is one synchronized update. Empty when nothing changed.
  std::string frame(std::string_view view, WindowSize size);

  // The next frame repaints every line (after a resize, or when the screen
  // was lost to a suspension).
  void invalidate() { full_ = true; }

  // Rows the last frame looked at, its lines and the diff's passes over them
  // together: the work a frame does, which grows with the rows drawn alone.
  std::size_t visits() const { return visits_; }

 private:
  std::vector<std::string> shown_;  // lines on the screen, as written
  std::vector<int> cells_;          // the cells each of them takes
  std::string view_;                     // the last view given
  std::vector<std::string_view> given_;  // its lines, into view_
  WindowSize size_;
  bool full_ = true;
  std::size_t visits_ = 0;
  ColourDepth colours_;
};

}  // namespace tui
