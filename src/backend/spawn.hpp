#pragma once
// Starting one child: pipes and /dev/null for it, and the spawn itself.
// Internal to backend/; everything else goes through backend.hpp.
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/backend.hpp"
#include "base/descriptor.hpp"
#include "base/pipe.hpp"

namespace backend::detail {

// A pipe for a child: both ends close-on-exec and above the standard numbers.
inline base::Result<base::Pipe> makePipe() { return base::Pipe::open({.aboveStandard = true}); }

// /dev/null for reading, close-on-exec and above the standard numbers.
std::optional<int> openNull(base::Descriptor& null);

// How the child is set up between the fork and the exec.
struct SpawnSetup {
  // `to` (0, 1 or 2) becomes a copy of `from`; everything else of ours is
  // close-on-exec and vanishes.
  std::vector<std::pair<int, int>> redirect;  // {from, to}
  // A session of its own, so no controlling terminal: /dev/tty cannot be
  // opened, and the terminal's signals never reach it. Otherwise the child
  // stays in our process group, in the foreground with us.
  bool ownSession = false;
  // With ownSession: the terminal on standard input (after the redirects)
  // becomes the session's controlling terminal, the child its foreground.
  bool controllingTerminal = false;
  // Killed when the thread that spawned it ends, which for us means when the
  // program is gone, however it went.
  bool dieWithParent = false;
};

// Where a PATH search looks for `program`, in order; the name itself when it
// holds a slash. An empty PATH entry is the working directory.
std::vector<std::string> candidatesFor(const std::string& program);

// Spawns `command` through PATH with default signal dispositions for the
// signals we catch and an empty signal mask. Returns the child's pid, or the
// error number of the failed start (fork, or the exec of every candidate).
std::pair<pid_t, int> spawn(const CommandLine& command, const SpawnSetup& setup);

}  // namespace backend::detail
