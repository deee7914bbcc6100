#pragma once
// Cell-width-aware layout of terminal text. Pure: no I/O, no globals.
// Escape sequences (CSI, OSC and two-byte ESC sequences) take no cells and are
// copied through whole; widths are counted per grapheme cluster.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Cells that `s` takes on a terminal. A grapheme cluster takes the cells of its
// first code point (two for wide ones), or two when it holds U+FE0F; control
// characters, tab included, take none.
int width(std::string_view s);

// Word-wraps `s` to `cells` per line: breaks at white space other than the
// no-break spaces (dropped at the break) or after a hyphen; a word longer than a
// line is broken where the line is full; line feeds already in `s` stay. White
// space inside a line is kept; tabs become spaces to the next multiple of eight
// cells of the line. No line is wider than `cells` unless one cluster is.
// With `Hang::indent` the lines a line of `s` wraps into after its first start
// with the spaces of its indentation (see hangingIndent), so a wrapped list item
// stays under its item.
enum class Hang { none, indent };
std::string wrap(std::string_view s, int cells, Hang hang = Hang::none);

// Cells of the leading spaces and tabs of `line` (a tab to the next multiple of
// eight) when they take at most half of `cells` and leave two cells, else 0: the
// indentation its wrapped lines keep, leaving them at least half the width (and
// room for a wide character) for their text.
int hangingIndent(std::string_view line, int cells);

// Where a word wrap stopped between two of its steps: enough to go on from
// there as if it never stopped. The start of a text is the empty mark.
struct WrapMark {
  std::size_t pos = 0;      // the next byte to read
  std::size_t wordEnd = 0;  // inside a word broken across lines: where the word ends
  int col = 0;              // cells on the current line
  std::string line;         // the current line so far
  int margin = 0;           // cells of indentation the current line starts with
  int hang = 0;             // cells of indentation the current line's wrapped lines get
  bool done = false;        // the text is wrapped to its end
  bool operator==(const WrapMark&) const = default;
};

// Goes on with wrap(s, cells) from `mark` until `lines` more lines are whole
// or the text ends, and moves `mark` to where it stopped (`done` once the
// text's last line is whole). The whole lines go to `out` (when not null), each
// with its line feed, and the last line of the text without one. Returns the
// lines made whole, the text's last line included: a wrap of a long text in
// steps, which can start again from any mark it passed, without keeping the
// lines it only counted.
std::size_t wrapLines(std::string_view s, int cells, WrapMark& mark, std::size_t lines, std::string* out,
                      Hang hang = Hang::none);

// `s` whole when it fits in `cells`; otherwise as many whole clusters as fit
// together with `tail`, followed by `tail`. Escape sequences are never cut, and
// those of the part cut away follow the tail.
std::string truncate(std::string_view s, int cells, std::string_view tail);

// Bytes of the escape sequence at the front of `s`, which starts with ESC: the
// one reading of where a sequence ends, for layout and for the screen filter.
// CSI runs to its final byte; OSC and the other string sequences (DCS, SOS, PM,
// APC) run to BEL or ESC "\\", and stop before any other ESC, which begins a
// sequence of its own as it does on a terminal; the rest are ESC, intermediate
// bytes and one final byte. A sequence cut off by the end of the text or by an
// unexpected byte ends there, so no text is swallowed.
std::size_t escapeLength(std::string_view s);

// One piece of terminal text as a screen takes it: an escape sequence (no
// cells), one grapheme cluster with the cells it takes (see width), or a
// control character (no cells).
struct Piece {
  std::string_view bytes;
  int cells = 0;
  bool escape = false;
};

// `s` cut into its pieces, in order, in place of what `out` held.
void pieces(std::string_view s, std::vector<Piece>& out);

// Unicode lower-casing of the whole text.
std::string toLower(std::string_view s);

// Unicode simple case folding, for comparing keys without regard to case.
std::string foldCase(std::string_view s);

}  // namespace text
