#pragma once
// The one owner of the process's signal handlers: it installs them, puts the
// dispositions found on arrival back, and hands out what arrived. A process
// has one set installed at a time; signals ignored for a while are set aside
// the same way.
#include <csignal>
#include <initializer_list>
#include <vector>

#include "base/descriptor.hpp"
#include "base/result.hpp"

namespace base {

class CaughtSignals {
 public:
  struct Plan {
    // Each arrival is written to fd(), one byte, its number. One that is
    // ignored on arrival (nohup) stays ignored.
    std::vector<int> passed;
    // The same, caught whatever their disposition on arrival.
    std::vector<int> alwaysPassed;
    // Written to fd() too, whatever their disposition on arrival, but never
    // received(): news for whoever reads fd() (a window's new size, a
    // continue), not a request to end.
    std::vector<int> noticed;
    // `beforeFatal` runs, then the signal's default action.
    std::vector<int> fatal;
    // Async-signal-safe. Runs on a fatal signal and on std::terminate (before
    // the terminate handler found on arrival, then abort).
    void (*beforeFatal)() = nullptr;
  };

  // Installs `plan`; fails when a set is installed already or no pipe is to
  // be had.
  static Result<CaughtSignals> install(const Plan& plan);

  // Holds none: installs nothing, restores nothing.
  CaughtSignals() = default;
  CaughtSignals(CaughtSignals&& other) noexcept = default;
  CaughtSignals& operator=(CaughtSignals&& other) noexcept;
  CaughtSignals(const CaughtSignals&) = delete;
  CaughtSignals& operator=(const CaughtSignals&) = delete;
  // Puts back every disposition (and the terminate handler) found on arrival.
  ~CaughtSignals() { reset(); }
  void reset();

  // Readable once a passed signal arrived; each byte read is one signal.
  int fd() const { return read_.get(); }
  // The first passed signal that arrived, or 0; never a noticed one.
  int received() const;
  // Catches `signal` again as planned after its default action was let run
  // (a stop by SIGTSTP); the disposition to restore stays the one found first.
  void catchAgain(int signal) const;

 private:
  Descriptor read_;
  Descriptor write_;  // the handlers write to it through a copy of the number
};

// Ignores signals while it lives, and puts back the dispositions it found,
// handlers of an installed set included. The caller waits for a child that
// the signals are meant for (a Ctrl+C for a step on the terminal).
class IgnoredSignals {
 public:
  explicit IgnoredSignals(std::initializer_list<int> signals);
  ~IgnoredSignals();
  IgnoredSignals(const IgnoredSignals&) = delete;
  IgnoredSignals& operator=(const IgnoredSignals&) = delete;

 private:
  struct Saved {
    int signal;
    struct sigaction previous;
  };
  std::vector<Saved> saved_;
};

}  // namespace base
