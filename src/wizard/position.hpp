#pragma once
// Where the page stands when a preview or a list is longer than it: "41–68 of
// 300" for the lines of a preview, "row 12 of 120" for a list. It stands at
// the right end of the header's first line, beside the product's name, so it
// takes no line from the page; on a screen too narrow for both, it takes the
// header's empty third line instead.
#include <string>

#include "wizard/model.hpp"

namespace wizard {

// The position of the page on the current stage; empty when everything fits
// on it, while a job loads, and on stages without a page.
std::string pagePosition(const model& m);

// The blanks that put `position` two cells before the right edge of a line
// of `width` cells (0: not known yet, taken as 80) whose first `usedCells`
// are taken; -1 when fewer than two would be left between them.
int positionPadding(const std::string& position, int usedCells, int width);

}  // namespace wizard
