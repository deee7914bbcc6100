#pragma once
// The key help: an overlay that lists every key of the current stage and what
// it does, made from the table that dispatches the keys.
#include <string>
#include <vector>

#include "tui/events.hpp"
#include "wizard/messages.hpp"
#include "wizard/model.hpp"

namespace wizard {

// The help's lines for the stage of `m`, laid out to its width, with no margin.
std::vector<std::string> helpLines(const model& m);
// Help lines shown at once.
int helpPage(const model& m);
// A key while the help shows: the line keys scroll a help longer than its
// page, Ctrl+C quits, and any other key closes it without acting.
Cmd helpKey(model& m, const tui::KeyEvent& key);
// The help over the body of the screen.
void appendHelp(const model& m, std::string& out);

}  // namespace wizard
