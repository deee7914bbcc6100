#pragma once
// The edge where the wizard's commands, plain values, become work: a query
// becomes a job that runs the backend on the runtime's background thread and
// answers with the message the query names.
#include <string>

#include "tui/runtime.hpp"
#include "wizard/messages.hpp"
#include "wizard/model.hpp"

namespace app {

tui::Command<wizard::Msg> carryOut(wizard::Cmd cmd, const std::string& repo);

// The wizard's init, update and view, with every command carried out against
// the repository at `repo`.
tui::Program<wizard::model, wizard::Msg> wizardProgram(std::string repo);

}  // namespace app
