#pragma once
// The colours of a diff as version control shows them: added lines green,
// removed lines red, hunk headers cyan, file headers bold. The view writes
// them as basic colours, which every colour terminal has in its own shades;
// the renderer leaves them out where colour is refused.
#include <cstddef>
#include <string_view>

#include "wizard/preview_text.hpp"

namespace wizard {

// The select-graphic-rendition sequence that line `i` of `text` starts with,
// or nothing for a line shown plain. "--- " and "+++ " lines are file headers
// only as a pair, one right after the other; alone they are a removed or an
// added line.
std::string_view diffColour(const sourceLines& text, std::size_t i);

}  // namespace wizard
