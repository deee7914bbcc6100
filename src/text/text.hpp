#pragma once
// Cell-width-aware layout of terminal text. Pure: no I/O, no globals.
// Escape sequences (CSI, OSC and two-byte ESC sequences) take no cells and are
// copied through whole; widths are counted per grapheme cluster.
#include <string>
#include <string_view>

namespace text {

// Cells that `s` takes on a terminal.
int width(std::string_view s);

// Word-wraps `s` to `cells` per line: breaks at white space other than the
// no-break space (dropped at the break) or after a hyphen; a word longer than a
// line is broken where the line is full; line feeds already in `s` stay.
std::string wrap(std::string_view s, int cells);

// `s` whole when it fits in `cells`; otherwise as many whole clusters as fit
// together with `tail`, followed by `tail`. Escape sequences are never cut.
std::string truncate(std::string_view s, int cells, std::string_view tail);

// Unicode lower-casing of the whole text.
std::string toLower(std::string_view s);

// Unicode simple case folding, for comparing keys without regard to case.
std::string foldCase(std::string_view s);

}  // namespace text
