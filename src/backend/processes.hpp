#pragma once
// The system's process table as /proc shows it, and ending a set of processes
// politely, then for sure. Internal to backend/.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <vector>

namespace backend::detail {

// How long a process asked to end with SIGTERM has before SIGKILL.
inline constexpr std::chrono::milliseconds kEndGrace{500};

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  bool zombie = false;  // ended, not yet reaped
};

// Every process visible in /proc; empty where /proc is missing.
std::vector<ProcessEntry> processTable();

// The processes below `root` (not `root` itself) that still run, found through
// their parents; orphans that a child subreaper adopted count as its own.
std::vector<pid_t> livingDescendants(pid_t root, const std::vector<ProcessEntry>& table);

// Sends `signal` to what `find` returns, then SIGKILL to whatever it still
// returns after `grace`; returns early once it returns nothing. `find` is asked
// again each time, so processes started meanwhile are caught too.
void endProcesses(const std::function<std::vector<pid_t>()>& find, int signal,
                  std::chrono::milliseconds grace = kEndGrace);

}  // namespace backend::detail
