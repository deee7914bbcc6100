#pragma once
// A line of the screen as cells: what each cell shows and in which style, so
// that two frames can be compared cell by cell and only the cells that look
// different are written.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.hpp"

namespace tui::detail {

// Attribute bits of a Style.
enum Attribute : std::uint8_t {
  bold = 1,
  faint = 2,
  italic = 4,
  underline = 8,
  blink = 16,
  reverse = 32,
  strike = 64,
};

// What the SGR sequences of a line set: the colours and the attributes.
// A colour is 0 for the terminal's own, 1 + n for palette entry n, or
// rgbColour with the red, green and blue bytes below it.
struct Style {
  static constexpr std::uint32_t rgbColour = 0x80000000u;
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
  std::uint8_t attributes = 0;
  bool operator==(const Style&) const = default;
};

// `style` after the parameters of one SGR sequence (what stands between
// "ESC [" and "m"); parameters no terminal agrees on are passed over.
void applySgr(Style& style, std::string_view parameters);

// The SGR sequence that turns the pen's `from` into `to`, the shortest of
// the changes alone and a reset followed by `to`; empty when nothing
// changes. With `known` false the pen's style is not known, and the
// sequence sets `to` from a reset.
std::string sgrBetween(const Style& from, const Style& to, bool known = true);

struct Cell {
  std::string_view glyph;  // empty: a blank, or the right half of a wide character
  Style style;
  std::uint8_t width = 1;  // 2 for a wide character, 0 for its right half

  bool blank() const { return glyph.empty() && width == 1; }
};

// What a person sees of `cell`'s style: a blank shows its background alone,
// unless an attribute draws on it (reverse, underline, strike).
Style lookOf(const Cell& cell);

// Whether two cells look the same on the screen.
bool sameLook(const Cell& a, const Cell& b);

// A blank in the terminal's own colours: what an erase leaves.
bool erased(const Cell& cell);

// The cells of `line`, which holds only text and SGR sequences (as a fitted
// line does), in place of what `out` held. A space is a blank; a character
// that takes no cells joins the cell before it when it follows it directly,
// and is dropped otherwise. The glyphs point into `line`. `scratch` is
// working room, kept between calls to save allocations.
void cellsOf(std::string_view line, std::vector<Cell>& out, std::vector<text::Piece>& scratch);

}  // namespace tui::detail
