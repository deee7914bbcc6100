#pragma once
// The word wrap of text::wrap, the short way for lines of printable ASCII
// (every character one cell, the space the only white space), and a line
// wrapped a block of lines at a time. Plans are mostly such lines, and a
// resize far down a long one wraps everything above.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.hpp"

namespace text {

// Whether `line` is printable ASCII only.
bool isPrintableAscii(std::string_view line);

// The lines of wrap(line, cells) for a printable ASCII `line`, as views of
// `line` appended to `out`, without scanning for graphemes. With `hang` (the
// line's hangingIndent, or 0) the lines of wrap(line, cells, Hang::indent),
// those after the first without the `hang` spaces they start with.
void wrapAscii(std::string_view line, int cells, std::vector<std::string_view>& out, int hang = 0);

// Goes on with the wrap of `line` (one line, no line feeds) with its hanging
// indent from `mark` until `lines` more lines are whole or the line ends, as
// wrapLines(..., Hang::indent) does, and moves
// `mark` there (`done` at the end). A printable ASCII line (`ascii`) is wrapped
// from line start to line start without reading what comes before: each line
// ends at the last place it may break within the width, so its marks hold only
// where the next line starts. When `out` is not null the lines are appended
// to it as views: of `line` when it is ASCII and the line not indented,
// otherwise of what is appended to `*made` (then not null, and not to change
// while the views are used).
// Returns the lines made whole.
std::size_t wrapLineBlock(std::string_view line, bool ascii, int cells, WrapMark& mark, std::size_t lines,
                          std::string* made, std::vector<std::string_view>* out);

}  // namespace text
