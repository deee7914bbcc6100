#pragma once
// What shares the screen with the page of rows or lines: the key hints, laid
// out to the screen's width, and the filter line. A terminal too narrow for
// the hints on their lines gets them broken between hints, and the page gives
// up the rows they need.
#include <string>
#include <string_view>

#include "wizard/model.hpp"

namespace wizard {

// The key hints of the screen `m` shows, as one block of lines, each ending
// with a line feed; the first is empty. Defined with the screens.
std::string_view stageHints(const model& m);

struct footer {
  int page;           // rows or preview lines shown at once
  std::string hints;  // the hint block as it is written
};

// The page and the hints for `m`. With hints that fit, the hints are exactly
// `stageHints` and the page is `pageHeight` (less the filter line).
footer layoutFooter(const model& m);
// The rows or preview lines shown at once.
int pageRows(const model& m);

// `block` with its hint lines broken between hints so that each fits in
// `width` cells (at 0, `block` as it is). Lines that hold no " · " stay.
std::string fitHints(std::string_view block, int width);

// `hints` without the hint `hint`, and the " · " that joined it to the
// others; nothing changes when no hint of the lines is `hint`.
std::string withoutHint(std::string hints, std::string_view hint);

// Whether the filter line shows: a filter is typed or kept on a list stage.
bool showsFilterLine(const model& m);
// The filter line: what was typed, and how many rows match of how many.
void appendFilterLine(const model& m, std::string& out);
// The hints while a filter is typed.
std::string_view typingHints();

}  // namespace wizard
