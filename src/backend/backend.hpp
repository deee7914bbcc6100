#pragma once
// The backend script's command lines, as pure functions, and the one place that
// spawns child processes: argument vectors only, never a shell.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

// A program found through PATH and its arguments (argv[1..]).
struct CommandLine {
  std::string program;
  std::vector<std::string> arguments;
  bool operator==(const CommandLine&) const = default;
};

enum class Sudo { no, yes };

// `repo` joined with "lib/rice.py".
std::string scriptPath(std::string_view repo);
// python3 <script> <options...>
CommandLine query(std::string_view repo, std::vector<std::string> options);
// A workflow step: [sudo] python3 <script> --selection <selectionPath> --run-id <runID>
// <option> <extra...>
CommandLine step(std::string_view repo, std::string_view selectionPath, std::string_view runID,
                 std::string_view option, Sudo sudo, const std::vector<std::string>& extra);

// Why a child failed. `text` is one of the fixed forms: "exit status N",
// "signal: NAME", or the reason it could not start. `exitStatus` is set only for
// a normal exit with a non-zero status.
struct ProcessError {
  std::string text;
  std::optional<int> exitStatus;
  bool operator==(const ProcessError&) const = default;
};

enum class Capture {
  standardOutput,  // stdout captured; stderr captured and dropped
  combined,        // stdout and stderr captured together, in the order written
};

// What a captured run printed, and its failure if any. The output is kept in
// every case.
struct Captured {
  std::string output;
  std::optional<ProcessError> error;
};

// Runs `command` with stdin on /dev/null, in a process group of its own, and
// waits for its end. Safe to call from several threads at once.
Captured capture(const CommandLine& command, Capture how);

// Ends every child that `capture` is still waiting for (the whole process
// group), so nothing keeps running once the wizard is gone.
void endCapturedChildren();

// Runs `command` on the terminal (our own stdin, stdout and stderr) in the
// foreground and waits. SIGINT and SIGQUIT are ignored by us meanwhile, so a
// Ctrl+C cancels the step, not us; the child starts with default dispositions.
std::optional<ProcessError> runAttached(const CommandLine& command);

}  // namespace backend
