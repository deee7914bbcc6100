#pragma once
// The fixed failure texts of a child's end, shared by every spawning mode.
#include <optional>
#include <string>

#include "backend/backend.hpp"

namespace backend {

// A stable lower-case name for `signal` ("killed", "terminated", ...), or
// "signal N" for one without a name here.
std::string signalName(int signal);
// The failure that a waitpid status stands for; none for exit status 0.
std::optional<ProcessError> failureOf(int waitStatus);
// The text for a child that could not be started: `program` missing from PATH,
// or the reason behind the error number.
ProcessError startFailure(const std::string& program, int error);

}  // namespace backend
