#pragma once
// Without the wizard: `--run WORKFLOW` does what the workflow's action key does
// after the wizard, and `--plan` prints the plan, on the saved selection or on
// one of the catalogue's device presets. No terminal is needed.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.hpp"
#include "wizard/model.hpp"

namespace app {

// The action key of the workflow that `--run` names ("restore" -> "r");
// nothing for a name it does not know.
std::optional<std::string_view> actionOfWorkflow(std::string_view workflow);

// Every workflow name, comma-separated, for the usage error.
std::string workflowList();

// Hands the model the wizard would have ended with to saveAndRunWorkflow
// (save, print, steps, summary); returns the exit status.
using Launch = std::function<int(const wizard::model& final)>;

// Acts on a run or plan request with `start`, the model start-up made of the
// catalogue and the saved selection. Takes the selection, runs its plan and
// prints it (plan), or hands it to `launch` as the workflow's action key would
// (run). Failures are one line on `err` and status 1; nothing is saved and no
// step runs then. Returns the exit status.
int runUnattended(wizard::model start, const Invocation& invocation, const Launch& launch,
                  std::FILE* out, std::FILE* err);

}  // namespace app
