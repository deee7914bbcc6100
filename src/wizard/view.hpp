#pragma once
// The whole screen of the wizard as one text. Reads the model, changes nothing.
#include <string>

#include "tui/events.hpp"
#include "wizard/model.hpp"

namespace wizard {

std::string View(const model& m);

// Where the terminal's cursor stands on the screen View draws, where a
// screen reader should read: at the start of the row under the cursor mark
// on a list, on the first line of the page on a preview (or on its message
// while it loads), after the typed name on the name entry, on the first line
// of the help.
tui::CursorPlace cursorPlace(const model& m);

}  // namespace wizard
