/*
 * Reads /proc into a table of each process's parent, group and zombie state. It walks that table
 * from a root down to its living descendants, and ends a set of processes with a signal, a grace
 * period and repeated SIGKILLs. endDescendants applies this to the current process with a fresh
 * table on every check. adoptOrphans makes it a child subreaper where the kernel allows, so that
 * orphaned grandchildren stay under it.
 */
#include "backend/processes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "backend/backend.hpp"
#include "base/descriptor.hpp"

namespace backend::detail {
namespace {

// "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses,
// so the fields after it are found from the last ')'.
bool parseStat(const char* text, std::size_t size, ProcessEntry& entry) {
  const std::string_view stat(text, size);
  const std::size_t close = stat.rfind(')');
  // For "12 (a) b) S 1 12 …", the last ')' comes after "b". The state 'S' sits two past it and "1
  // 12" follows, giving parent 1 and group 12. A text ending before the state is rejected.
  if (close == std::string_view::npos || close + 2 >= stat.size()) return false;
  // 'X' (dead) counts like 'Z': both have ended and must not be reported as running.
  entry.zombie = stat[close + 2] == 'Z' || stat[close + 2] == 'X';
  long parent = 0, group = 0;
  const std::string rest(stat.substr(close + 3));
  if (std::sscanf(rest.c_str(), "%ld %ld", &parent, &group) != 2) return false;
  entry.parent = static_cast<pid_t>(parent);
  entry.group = static_cast<pid_t>(group);
  return true;
}

}  // namespace

std::vector<ProcessEntry> processTable() {
  std::vector<ProcessEntry> table;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return table;
  while (const dirent* item = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(item->d_name, &end, 10);
    // Only all-digit names are processes. "self" parses to 0 and is skipped.
    if (pid <= 0 || *end != '\0') continue;
    const std::string path = std::string("/proc/") + item->d_name + "/stat";
    const base::Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) continue;  // gone meanwhile
    char buffer[1024];
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    ProcessEntry entry;
    entry.pid = static_cast<pid_t>(pid);
    // An entry that read nothing or did not parse is left out of the table.
    if (n > 0 && parseStat(buffer, static_cast<std::size_t>(n), entry)) table.push_back(entry);
  }
  ::closedir(proc);
  return table;
}

std::vector<pid_t> livingDescendants(pid_t root, const std::vector<ProcessEntry>& table) {
  std::multimap<pid_t, const ProcessEntry*> children;
  // Indexing by parent makes each step of the walk a lookup rather than a scan of the whole table.
  for (const ProcessEntry& entry : table) children.emplace(entry.parent, &entry);
  std::vector<pid_t> found;
  std::vector<pid_t> parents{root};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    const auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      const ProcessEntry& child = *it->second;
      // root is never reported, even where the table lists it under one of its own descendants.
      if (child.pid == root) continue;
      // A zombie's children have already been handed on; nothing below it.
      if (!child.zombie) found.push_back(child.pid);
      // Zombies are walked through as well, and the stack makes the walk depth-first.
      parents.push_back(child.pid);
    }
  }
  return found;
}

void endProcesses(const std::function<std::vector<pid_t>()>& find, int signal,
                  std::chrono::milliseconds grace) {
  std::vector<pid_t> running = find();
  if (running.empty()) return;
  for (pid_t pid : running) ::kill(pid, signal);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  // Checks every 20 ms. With the default 500 ms grace, that is about 25 calls of find before any
  // SIGKILL.
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    running = find();
    if (running.empty()) return;
  }
  // A process may fork while it is being killed: ask again a few times.
  for (int round = 0; round < 5 && !running.empty(); ++round) {
    for (pid_t pid : running) ::kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    running = find();
  }
}

}  // namespace backend::detail

namespace backend {

void adoptOrphans(bool on) {
#ifdef PR_SET_CHILD_SUBREAPER
  ::prctl(PR_SET_CHILD_SUBREAPER, on ? 1 : 0, 0, 0, 0);
#else
  (void)on;
#endif
}

void endDescendants() {
  const pid_t self = ::getpid();
  // The table is read anew on each call, so the set shrinks as processes exit and grows with any
  // forked meanwhile.
  detail::endProcesses([self] { return detail::livingDescendants(self, detail::processTable()); }, SIGTERM);
}

}  // namespace backend
