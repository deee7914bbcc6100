#include "app/stop_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "base/errno_text.hpp"
#include "base/signals.hpp"

namespace app {
namespace {

// What the handler may touch: a process has one set installed at a time.
struct HandlerState {
  int write = -1;
  volatile std::sig_atomic_t first = 0;
  struct sigaction previous[NSIG]{};
  bool replaced[NSIG]{};
};
HandlerState state;

// Async-signal-safe: a flag and a write.
void onStop(int signal) {
  const int saved = errno;
  if (state.first == 0) state.first = signal;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(state.write, &byte, 1);
  errno = saved;
}

}  // namespace

base::Result<std::unique_ptr<StopSignals>> StopSignals::install(std::initializer_list<int> signals) {
  if (state.write != -1) return base::Error{"stop signals are already caught"};
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    return base::Error{std::string("cannot create a pipe: ") + base::errnoText(errno)};
  std::unique_ptr<StopSignals> stop(new StopSignals());
  stop->read_.reset(fds[0]);
  stop->write_.reset(fds[1]);
  state.write = fds[1];
  state.first = 0;
  for (int signal : signals) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onStop;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, &state.previous[signal]);
    state.replaced[signal] = true;
  }
  return stop;
}

StopSignals::~StopSignals() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (state.replaced[signal]) ::sigaction(signal, &state.previous[signal], nullptr);
    state.replaced[signal] = false;
  }
  state.write = -1;
}

int StopSignals::received() const { return state.first; }

void StopSignals::endBy(int signal) {
  base::raiseDefault(signal);
  ::_exit(128 + signal);
}

}  // namespace app
