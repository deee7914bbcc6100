#pragma once
// The wizard's reaction to one key press; Update's share for key messages.
#include <utility>

#include "tui/events.hpp"
#include "wizard/messages.hpp"
#include "wizard/model.hpp"

namespace wizard {

// Changes `m` in place and returns the command the key asks for, if any.
Cmd pressKey(model& m, const tui::KeyEvent& key);

}  // namespace wizard
