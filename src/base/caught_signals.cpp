/*
 * Installs the process's single set of signal handlers according to a Plan, and reports arrivals
 * through a self-pipe. install records each disposition it replaces in the global HandlerState.
 * The handlers write the signal number as one byte to the pipe, and the owner reads it through
 * fd() and received(). reset puts everything back and sets state.write to -1 so another install
 * can succeed; the destructor and move-assignment both call it. IgnoredSignals sets SIG_IGN for
 * its lifetime and restores what it found, in reverse order.
 */
#include "base/caught_signals.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/errno_text.hpp"
#include "base/pipe.hpp"
#include "base/signals.hpp"

namespace base {
namespace {

// What the handlers may touch. The process has one set of handlers, so this
// is their one global.
struct HandlerState {
  int write = -1;  // -1 while no set is installed
  // Written inside a handler and read outside it, hence volatile sig_atomic_t.
  volatile std::sig_atomic_t first = 0;
  void (*beforeFatal)() = nullptr;
  std::terminate_handler previousTerminate = nullptr;
  bool terminateReplaced = false;
  // These three arrays are indexed by signal number, so only 1 to NSIG-1 are meaningful.
  struct sigaction previous[NSIG]{};
  bool replaced[NSIG]{};
  void (*handler[NSIG])(int){};
};
HandlerState state;

// Async-signal-safe: a flag and a write.
void onPassed(int signal) {
  // write() may change errno under the code the signal interrupted, so it is saved and restored.
  const int saved = errno;
  // Only the first passed signal is remembered; later ones reach only the pipe.
  if (state.first == 0) state.first = signal;
  const auto byte = static_cast<unsigned char>(signal);
  // The result is ignored: on a full non-blocking pipe the write fails with EAGAIN, and the bytes
  // already waiting tell the reader enough.
  [[maybe_unused]] const ssize_t n = ::write(state.write, &byte, 1);
  errno = saved;
}

// Same as onPassed, except it leaves `first` alone, so received() never reports a noticed signal.
void onNoticed(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(state.write, &byte, 1);
  errno = saved;
}

// The signal is re-raised with its default action so the parent sees the real cause.
void onFatal(int signal) {
  if (state.beforeFatal) state.beforeFatal();
  raiseDefault(signal);
}

void onTerminate() {
  if (state.beforeFatal) state.beforeFatal();
  if (state.previousTerminate) state.previousTerminate();
  // Reached when there is no previous terminate handler or it returns.
  std::abort();
}

void setHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls interrupted by these handlers resume instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

// Installs `handler`, keeping the disposition found to put back later.
void install(int signal, void (*handler)(int)) {
  ::sigaction(signal, nullptr, &state.previous[signal]);
  state.replaced[signal] = true;
  state.handler[signal] = handler;
  setHandler(signal, handler);
}

bool ignored(int signal) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

}  // namespace

Result<CaughtSignals> CaughtSignals::install(const Plan& plan) {
  // state.write is -1 exactly while no set is installed.
  if (state.write != -1) return Error{"signals are already caught"};
  CaughtSignals caught;
  // Non-blocking both: a handler must never wait, and a full pipe has
  // already said that a signal came.
  Result<Pipe> pipe = Pipe::open({.nonBlockingRead = true, .nonBlockingWrite = true});
  if (!pipe) return Error{"cannot create a pipe: " + pipe.error().text};
  caught.read_ = std::move(pipe.value().read);
  caught.write_ = std::move(pipe.value().write);
  // Handlers cannot reach this object, so they get the number through the global.
  state.write = caught.write_.get();
  // Cleared so a signal seen under an earlier set is not reported.
  state.first = 0;
  state.beforeFatal = plan.beforeFatal;
  for (int signal : plan.passed) {
    // A passed signal that is already ignored, as under nohup, is left ignored.
    if (!ignored(signal)) base::install(signal, onPassed);
  }
  for (int signal : plan.alwaysPassed) base::install(signal, onPassed);
  for (int signal : plan.noticed) base::install(signal, onNoticed);
  for (int signal : plan.fatal) base::install(signal, onFatal);
  if (plan.beforeFatal) {
    state.previousTerminate = std::set_terminate(onTerminate);
    state.terminateReplaced = true;
  }
  return caught;
}

CaughtSignals& CaughtSignals::operator=(CaughtSignals&& other) noexcept {
  if (this != &other) {
    // Restores this object's own set, if it holds one, before taking over the other's ends. The
    // moved-from object then holds no write end, so its reset does nothing.
    reset();
    read_ = std::move(other.read_);
    write_ = std::move(other.write_);
  }
  return *this;
}

void CaughtSignals::reset() {
  // Default-constructed and moved-from objects hold no write end and restore nothing.
  if (!write_.valid()) return;
  if (state.terminateReplaced) std::set_terminate(state.previousTerminate);
  state.terminateReplaced = false;
  state.previousTerminate = nullptr;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (state.replaced[signal]) ::sigaction(signal, &state.previous[signal], nullptr);
    state.replaced[signal] = false;
    state.handler[signal] = nullptr;
  }
  state.beforeFatal = nullptr;
  state.write = -1;
  read_.reset();
  write_.reset();
}

// 0 while no set is held.
int CaughtSignals::received() const { return write_.valid() ? state.first : 0; }

void CaughtSignals::catchAgain(int signal) const {
  // Puts back the handler from the plan and leaves state.previous untouched, so reset still
  // restores the disposition found at install.
  if (write_.valid() && signal > 0 && signal < NSIG && state.handler[signal] != nullptr)
    setHandler(signal, state.handler[signal]);
}

IgnoredSignals::IgnoredSignals(std::initializer_list<int> signals) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  for (int signal : signals) {
    Saved saved{signal, {}};
    // Only signals whose sigaction succeeded are saved, so the destructor restores just those.
    if (::sigaction(signal, &ignore, &saved.previous) == 0) saved_.push_back(saved);
  }
}

IgnoredSignals::~IgnoredSignals() {
  // Restoring in reverse means a signal listed twice ends with the disposition found first.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) ::sigaction(it->signal, &it->previous, nullptr);
}

}  // namespace base
