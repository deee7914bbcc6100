#pragma once
// The command line, read GNU-style. Pure: no I/O, no globals; the caller acts.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace app {

// What the command line asks for. Help wins over the version, which wins over
// everything else, argument errors included. `run` and `plan` work without the
// wizard (see unattended.hpp); `check` checks the backend (see check.hpp).
enum class Request { wizard, help, version, run, plan, check, resume };

struct Invocation {
  Request request = Request::wizard;
  // Folders to enter in turn before anything else, as `-C` gives them.
  std::vector<std::string> folders;
  // The workflow `--run` names, one that actionOfWorkflow knows.
  std::string workflow{};
  // The device preset `--device` names; empty: the saved selection.
  std::string device{};
  // The preset `--preset` names, by its id; empty: the saved selection.
  std::string preset{};
  // `--accessible`: the wizard's screen for a screen reader.
  bool accessible = false;
  // The run `--resume` names; none: the newest.
  std::optional<std::string> runID{};
  bool operator==(const Invocation&) const = default;
};

// Reads the arguments after the program's name. The error's text is one line
// naming the offending argument, without a line break.
base::Result<Invocation> readCommandLine(std::span<const std::string_view> arguments);

// The line that follows an argument error, without a line break.
std::string_view helpHint();

// The usage text for `--help`, ending with a line break.
std::string usageText();

// The version line for `--version`, ending with a line break.
std::string versionLine();

}  // namespace app
