#pragma once
// Where the terminal's cursor stands and in which style it writes, as far as
// the bytes written so far tell, and the fewest bytes that move it or change
// its style.
#include <string>
#include <vector>

#include "tui/cells.hpp"

namespace tui::detail {

class Pen {
 public:
  // A screen of `width` x `height` cells (0 when not known), the cursor and
  // the style not known.
  Pen(int width = 0, int height = 0) : width_(width), height_(height) {}

  // Nothing known any more: what the terminal did meanwhile is not ours.
  void forget() {
    row_ = -1;
    styleKnown_ = false;
  }
  // `bytes` that shift rows within a scroll region and reset it, which
  // leaves the cursor at the top left corner. The rows brought in take the
  // pen's background.
  void shift(std::string& out, std::string_view bytes);

  // Moves to `row`, `column` with the fewest bytes: absolute, relative
  // (carriage return, line feed, backspace, the cursor keys' sequences) or,
  // on the same row, by writing again the cells of `cells` in between when
  // that is shorter and they look the same in the pen's style.
  void moveTo(std::string& out, int row, int column, const std::vector<Cell>* cells = nullptr);
  void setStyle(std::string& out, const Style& style);
  // Writes `cell` where the cursor stands (not the right half of a wide character).
  void put(std::string& out, const Cell& cell);
  // Erases from the cursor to the end of its row, or of the screen, in the
  // terminal's own colours.
  void eraseRow(std::string& out);
  void eraseBelow(std::string& out);
  // `bytes`, which leave the cursor `cells` further on the same row, in the
  // terminal's own style.
  void writeLine(std::string& out, std::string_view bytes, int cells);

  // Whether the cursor stands at `row`, `column` now.
  bool at(int row, int column) const { return row_ == row && column_ == column; }
  int row() const { return row_; }

 private:
  std::string moveBytes(int row, int column) const;
  // Erases and shifts fill with the pen's colours on many terminals, and
  // with some of its attributes on some: they start from a plain pen.
  void plainBackground(std::string& out);
  bool pendingWrap() const { return width_ > 0 && column_ >= width_; }
  void advance(int cells);

  int width_ = 0, height_ = 0;
  int row_ = -1, column_ = 0;  // row -1: not known; column == width: the last cell written, a wrap pending
  Style style_;
  bool styleKnown_ = false;
};

}  // namespace tui::detail
