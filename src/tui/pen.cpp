#include "tui/pen.hpp"

namespace tui::detail {
namespace {

// CSI with one count, left out when it is 1 (the default of these sequences).
std::string csi(int n, char final) {
  return n == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(n) + final;
}

std::string absolute(int row, int column) {
  if (column == 0) return row == 0 ? "\x1b[H" : "\x1b[" + std::to_string(row + 1) + "H";
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

void consider(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

// From column `from` to `to` on the cursor's row; backspaces and relative
// moves only when the cursor is not waiting to wrap.
std::string across(int from, int to, bool pending) {
  if (from == to && !pending) return {};
  std::string best = csi(to + 1, 'G');
  if (to == 0) return "\r";
  consider(best, "\r" + csi(to, 'C'));
  if (pending) return best;
  if (to < from) {
    if (from - to <= 3) consider(best, std::string(static_cast<std::size_t>(from - to), '\b'));
    consider(best, csi(from - to, 'D'));
  } else {
    consider(best, csi(to - from, 'C'));
  }
  return best;
}

}  // namespace

std::string Pen::moveBytes(int row, int column) const {
  std::string best = absolute(row, column);
  if (row_ < 0) return best;
  if (row == row_) {
    consider(best, across(column_, column, pendingWrap()));
  } else if (row > row_ && row - row_ <= 4 && height_ > 0 && row < height_) {
    // Line feeds above the last row never scroll: no scroll region is left set.
    const std::string down(static_cast<std::size_t>(row - row_), '\n');
    if (pendingWrap()) {
      consider(best, "\r" + down + across(0, column, false));
    } else {
      consider(best, down + across(column_, column, false));
    }
  }
  return best;
}

void Pen::moveTo(std::string& out, int row, int column, const std::vector<Cell>* cells) {
  if (row_ == row && column_ == column && !pendingWrap()) return;
  std::string move = moveBytes(row, column);
  // The cells in between written again, when they are fewer bytes and look
  // as they are in the pen's style.
  if (cells != nullptr && row_ == row && column_ < column && !pendingWrap() && styleKnown_ &&
      static_cast<std::size_t>(column) <= cells->size() && (*cells)[static_cast<std::size_t>(column_)].width != 0) {
    std::string over;
    bool fits = true;
    for (int c = column_; c < column && fits; ++c) {
      const Cell& cell = (*cells)[static_cast<std::size_t>(c)];
      Cell inPen = cell;
      inPen.style = style_;
      if (!sameLook(inPen, cell)) fits = false;
      else if (cell.width != 0) over += cell.blank() ? std::string_view(" ") : cell.glyph;
      if (over.size() >= move.size()) fits = false;
    }
    if (fits) move = std::move(over);
  }
  out += move;
  row_ = row;
  column_ = column;
}

void Pen::setStyle(std::string& out, const Style& style) {
  out += sgrBetween(style_, style, styleKnown_);
  style_ = style;
  styleKnown_ = true;
}

void Pen::advance(int cells) {
  column_ += cells;
  if (width_ > 0 && column_ > width_) column_ = width_;
}

void Pen::put(std::string& out, const Cell& cell) {
  setStyle(out, cell.style);
  if (cell.blank()) {
    out += ' ';
  } else {
    out += cell.glyph;
  }
  advance(cell.width);
}

void Pen::plainBackground(std::string& out) {
  if (!styleKnown_ || style_ != Style{}) setStyle(out, Style{});
}

void Pen::eraseRow(std::string& out) {
  plainBackground(out);
  out += "\x1b[K";
}

void Pen::eraseBelow(std::string& out) {
  plainBackground(out);
  out += "\x1b[J";
}

void Pen::shift(std::string& out, std::string_view bytes) {
  plainBackground(out);
  out += bytes;
  row_ = 0;
  column_ = 0;
}

void Pen::writeLine(std::string& out, std::string_view bytes, int cells) {
  setStyle(out, Style{});
  out += bytes;
  advance(cells);
}

}  // namespace tui::detail
