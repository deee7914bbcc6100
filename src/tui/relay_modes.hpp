#pragma once
// The user's terminal while a workflow step runs on a pseudo-terminal of ours
// that is relayed to it: raw, so that every key (Ctrl+C among them) goes to
// the step, whose own terminal does what ours would have done. The settings
// found are put back on every way out: by leave or the destructor, and by
// restoreRelayModes from a fatal signal's handler.
#include <termios.h>

#include <memory>

#include "base/result.hpp"

namespace tui {

// `saved` with the terminal's own handling of keys and lines turned off.
termios rawFrom(const termios& saved);

class RelayModes {
 public:
  // Saves the settings of `fd` and enters raw mode. One at a time.
  static base::Result<std::unique_ptr<RelayModes>> enter(int fd);
  ~RelayModes();
  RelayModes(const RelayModes&) = delete;
  RelayModes& operator=(const RelayModes&) = delete;

  // The settings found: the step's terminal starts with them.
  const termios& saved() const { return saved_; }
  // Puts the saved settings back; safe to repeat.
  [[nodiscard]] base::Status leave();
  // Raw mode again (after a stop, whoever stopped us).
  [[nodiscard]] base::Status again();
  // Puts the settings back, stops the process as a Ctrl+Z at the shell's
  // terminal would have, and enters raw mode once continued. Where nothing
  // can continue us (an orphaned process group) the stop does not happen.
  void suspend();

 private:
  RelayModes() = default;
  int fd_ = -1;
  termios saved_{};
};

// Async-signal-safe: the saved settings back while a RelayModes holds raw
// mode; nothing otherwise.
void restoreRelayModes();

}  // namespace tui
