// Attached runs: a workflow step on our own terminal, in our process group.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <vector>

#include "backend/backend.hpp"
#include "backend/child_wait.hpp"
#include "backend/processes.hpp"
#include "backend/spawn.hpp"
#include "backend/wait_status.hpp"
#include "base/caught_signals.hpp"

namespace backend {
namespace {

// How long a workflow step has to end after we passed a termination on.
constexpr std::chrono::seconds kStepGrace{3};

}  // namespace

std::optional<ProcessError> runAttached(const CommandLine& command, int cancel) {
  // One step at a time: the dispositions put aside belong to one run.
  static std::mutex attached;
  std::lock_guard lock(attached);
  // Our own lines must reach the terminal before the step's.
  std::fflush(stdout);

  // As system(3) does: a Ctrl+C at the terminal is meant for the step, and we
  // still have its outcome to report.
  const base::IgnoredSignals interrupts({SIGINT, SIGQUIT});

  // The step stays in our process group, in the terminal's foreground, so that
  // it can read the keyboard (a password prompt) and gets the terminal's keys.
  const std::pair<pid_t, int> started = detail::spawn(command, detail::SpawnSetup{});
  const pid_t pid = started.first;
  if (pid <= 0) return startFailure(command.program, started.second);
  const base::Descriptor pidfd = detail::openPidDescriptor(pid);
  while (!detail::hasEnded(pid)) {
    pollfd fds[2] = {{pidfd.get(), POLLIN, 0}, {cancel, POLLIN, 0}};
    if (::poll(fds, 2, pidfd.valid() ? -1 : detail::kFallbackPollMs) < 0 && errno != EINTR) break;
    if (fds[1].revents == 0) continue;
    const int signal = detail::takeCancel(cancel);
    if (signal == 0) continue;
    // Passed on to the step and everything it started, then a few seconds
    // to wind down before nothing of it may run any more.
    const auto step = [pid] {
      std::vector<pid_t> all = detail::livingDescendants(pid, detail::processTable());
      if (!detail::hasEnded(pid)) all.push_back(pid);
      return all;
    };
    detail::endProcesses(step, signal, kStepGrace);
  }
  int error = 0;
  const int status = detail::reap(pid, error);
  return error != 0 ? detail::waitFailure(error) : failureOf(status);
}

}  // namespace backend
