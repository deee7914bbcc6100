#pragma once
// Waiting in tests: polls with generous patience, never a measure of speed,
// and whether a process has ended. Header-only, for every test program.
#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "support/files.hpp"

namespace testsupport {

using namespace std::chrono_literals;

// How long a wait goes on before it gives up: long, since CI machines are slow.
inline constexpr std::chrono::milliseconds kPatience = 20s;

// Polls `condition` until it holds; false once `patience` has passed.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds patience = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Whether process `pid` has ended: gone, or a zombie nobody reaped yet.
inline bool ended(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
  if (stat.empty()) return true;
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

}  // namespace testsupport
