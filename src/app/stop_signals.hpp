#pragma once
// The signals that ask the program to end, caught while it has children of its
// own running outside the wizard (the catalogue at start-up, the workflow
// steps after it), so that it can end those first and then end by the same
// signal. The wizard's runtime catches them itself while it runs.
#include <csignal>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include "backend/backend.hpp"
#include "base/caught_signals.hpp"
#include "base/result.hpp"
#include "base/signals.hpp"

namespace app {

class StopSignals {
 public:
  // Catches `signals`; one that is ignored on arrival (nohup) stays ignored.
  // Only one set is installed at a time.
  static base::Result<std::unique_ptr<StopSignals>> install(std::initializer_list<int> signals);
  // Installs `plan` whole: its passed signals are the ones that ask to end.
  static base::Result<std::unique_ptr<StopSignals>> install(const base::CaughtSignals::Plan& plan);
  // Puts the previous dispositions back.
  ~StopSignals() = default;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Readable once a signal arrived: one byte per signal, its number. This is
  // the cancel descriptor that the backend's runs take; a noticed signal is
  // on it too, and the backend takes it as news.
  int fd() const { return caught_.fd(); }
  // The first signal that arrived, or 0.
  int received() const { return caught_.received(); }

  // Ends the process by `signal` with its default action, so that the parent
  // sees the real cause.
  [[noreturn]] static void endBy(int signal) { base::endBy(signal); }

 private:
  explicit StopSignals(base::CaughtSignals caught) : caught_(std::move(caught)) {}
  base::CaughtSignals caught_;
};

// Runs `work(cancel)`, a backend query outside the wizard, with the cancel
// descriptor of a Ctrl+C, SIGTERM, SIGHUP or SIGQUIT (the backend runs in a
// session of its own, so the terminal's signals reach only us). When one
// arrived, the query has been ended by it; everything it started is ended
// too, and then the program, by that signal.
template <class Work>
base::Result<std::invoke_result_t<Work&, int>> runStoppable(Work work) {
  base::Result<std::unique_ptr<StopSignals>> stop = StopSignals::install({SIGINT, SIGTERM, SIGHUP, SIGQUIT});
  if (!stop) return stop.error();
  auto done = work(stop.value()->fd());
  if (const int signal = stop.value()->received()) {
    backend::endDescendants();
    StopSignals::endBy(signal);
  }
  return done;
}

}  // namespace app
