#pragma once
// Letting a signal take its default action, for a program that caught it
// first to put things in order. Async-signal-safe.
#include <pthread.h>
#include <unistd.h>

#include <csignal>

namespace base {

// Restores the default action of `signal`, unblocks it and raises it: the
// process ends (or stops) as if it had never been caught, so that its parent
// sees the real cause. Returns only where the default action lets it go on.
inline void raiseDefault(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
}

// Ends the process by `signal` with its default action; by its number when
// that action lets the process go on.
[[noreturn]] inline void endBy(int signal) {
  raiseDefault(signal);
  ::_exit(128 + signal);
}

}  // namespace base
