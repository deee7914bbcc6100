/*
 * Builds the command lines that run the backend script through kInterpreter. A query passes free
 * options, and a step passes a selection, a run ID and one option, under sudo when asked.
 * Environment settings go wherever the chosen program expects them.
 */
#include "backend/backend.hpp"

#include <utility>

namespace backend {

std::string shownQuery(std::string_view arguments) {
  // The shown text names kScript itself, not the repo path that scriptPath would build.
  std::string shown = std::string(kInterpreter) + " " + std::string(kScript);
  if (!arguments.empty()) shown.append(" ").append(arguments);
  return shown;
}

std::string scriptPath(std::string_view repo) {
  // Trailing slashes would double up; "/" itself must stay the root.
  while (repo.size() > 1 && repo.back() == '/') repo.remove_suffix(1);
  // An empty repo leaves the script relative to the working directory. "a//" is trimmed to "a" and
  // becomes "a/" + kScript, while "/" stays "/" and takes no second slash.
  if (repo.empty()) return std::string(kScript);
  std::string path(repo);
  if (path.back() != '/') path += '/';
  path += kScript;
  return path;
}

CommandLine query(std::string_view repo, std::vector<std::string> options) {
  CommandLine command{std::string(kInterpreter), {scriptPath(repo)}};
  for (std::string& option : options) command.arguments.push_back(std::move(option));
  return command;
}

CommandLine step(std::string_view repo, std::string_view selectionPath, std::string_view runID,
                 std::string_view option, Sudo sudo, const std::vector<std::string>& extra, RootBy by) {
  std::vector<std::string> arguments{scriptPath(repo),
                                     std::string(option::selection),
                                     std::string(selectionPath),
                                     std::string(option::runID),
                                     std::string(runID),
                                     std::string(option)};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  // Without sudo, or when already root, the interpreter runs itself. Otherwise sudo becomes the
  // program and the interpreter its first argument.
  if (sudo == Sudo::no || by == RootBy::direct) return {std::string(kInterpreter), std::move(arguments)};
  arguments.insert(arguments.begin(), std::string(kInterpreter));
  return {"sudo", std::move(arguments)};
}

CommandLine withEnvironment(CommandLine command, const std::vector<std::string>& settings) {
  // sudo accepts VAR=value arguments before the program it runs. Other programs get the settings
  // in the environment list that spawn merges into ours.
  if (command.program == "sudo") {
    command.arguments.insert(command.arguments.begin(), settings.begin(), settings.end());
  } else {
    command.environment.insert(command.environment.end(), settings.begin(), settings.end());
  }
  return command;
}

}  // namespace backend
