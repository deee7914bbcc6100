#pragma once
// Runs a program to its end without a terminal, as a script or a job runner
// would: in a session of its own, standard input from /dev/null, standard
// output and error each read back whole. Header-only, for every test program.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/files.hpp"

extern char** environ;

namespace testsupport {

struct Ran {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out, err;
};

// Our environment with `overrides` ("NAME=value" entries) set over it.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = ::environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool overridden = false;
    for (const std::string& o : overrides) overridden = overridden || nameOf(o) == nameOf(entry);
    if (!overridden) entries.push_back(entry);
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

// Runs `argv` (argv[0] is the program's path) in `workingDirectory` (empty:
// ours) with `environment` ("NAME=value" entries; empty: ours), and waits for
// its end; `meanwhile`, when given, gets the program's pid first, e.g. to
// send it a signal.
inline Ran runProgram(const std::vector<std::string>& argv, const std::string& workingDirectory = {},
                      const std::vector<std::string>& environment = {},
                      const std::function<void(pid_t)>& meanwhile = {}) {
  const ScratchDir folder("run");
  const std::string outPath = folder / "out", errPath = folder / "err";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);  // no controlling terminal

  std::vector<char*> args, env;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(),
                                    environment.empty() ? environ : env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  Ran ran;
  if (spawned == 0) {
    if (meanwhile) meanwhile(pid);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {}
    if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ran.signal = WTERMSIG(status);
  } else {
    ran.err = "spawn failed";
  }
  if (spawned == 0) {
    ran.out = readFile(outPath).value_or("");
    ran.err = readFile(errPath).value_or("");
  }
  return ran;
}

}  // namespace testsupport
