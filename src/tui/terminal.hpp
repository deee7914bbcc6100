#pragma once
// The terminal's modes for the length of one run, and the signal handlers that
// give them back on every way out. Only one Terminal exists at a time.
#include <memory>
#include <string_view>

#include "base/result.hpp"
#include "tui/events.hpp"

namespace tui::detail {

class Terminal {
 public:
  // Saves the settings of `input`, installs the signal handlers and enters
  // raw mode and the cleared alternate screen, cursor hidden, bracketed paste
  // on. Fails when either descriptor is not a terminal.
  static base::Result<std::unique_ptr<Terminal>> open(int input, int output);
  ~Terminal();  // leaves and removes the handlers
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Readable when a signal arrived; each byte read is one signal number.
  int signalFd() const { return signalRead_; }

  // Raw mode and the cleared alternate screen.
  void enter();
  // After SIGCONT: our modes back, whether or not we left them before stopping.
  void resume();
  // The normal screen and the exact saved settings; safe to repeat.
  void leave();
  // Leaves, stops the process as SIGTSTP would have, and enters once continued.
  void suspend();
  // Leaves, then ends the process by `signal` with its default action, so that
  // the parent sees the real cause.
  [[noreturn]] void die(int signal);

  // The window's size in cells; 80x24 when the terminal does not say.
  WindowSize size() const;
  // Writes all of `bytes` to the screen, retrying after interruptions.
  void write(std::string_view bytes) const;

 private:
  Terminal() = default;
  int input_ = -1;
  int output_ = -1;
  int signalRead_ = -1;
  bool installed_ = false;
};

}  // namespace tui::detail
