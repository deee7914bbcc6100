/*
 * Watches a child without reaping it, and waits for its end on a pidfd or, without one, by
 * sleeping kFallbackPollMs at a time. Then it reaps the child and turns a wait error into a
 * ProcessError. takeCancel reads one signal byte from a cancel descriptor. Callers test hasEnded
 * or awaitEnd first and reap last.
 */
#include "backend/child_wait.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "base/errno_text.hpp"

namespace backend::detail {

base::Descriptor openPidDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return base::Descriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  (void)pid;
  return base::Descriptor();
#endif
}

bool hasEnded(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child a zombie, so its pid and group number stay taken until reap. An error
  // other than EINTR counts as ended.
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
    if (errno != EINTR) return true;
  }
  return info.si_pid == pid;
}

bool awaitEnd(pid_t pid, const base::Descriptor& pidfd, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (hasEnded(pid)) return true;
    int timeout = -1;
    // A negative limit, as finish passes, waits with no end.
    if (limit.count() >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      timeout = static_cast<int>(left.count());
    }
    if (!pidfd.valid()) {
      ::usleep(kFallbackPollMs * 1000);
      continue;
    }
    pollfd p{pidfd.get(), POLLIN, 0};
    ::poll(&p, 1, timeout);
  }
}

int reap(pid_t pid, int& error) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = errno;
      return 0;
    }
  }
  error = 0;
  return status;
}

std::optional<ProcessError> waitFailure(int error) {
  return ProcessError{std::string("wait: ") + base::errnoText(error), {}};
}

int takeCancel(int cancel) {
  unsigned char signal = 0;
  ssize_t n;
  while ((n = ::read(cancel, &signal, 1)) < 0 && errno == EINTR) {
  }
  // End of file, or an empty non-blocking pipe, gives 0: no signal.
  return n == 1 ? signal : 0;
}

}  // namespace backend::detail
