#pragma once
// The terminal's modes for the length of one run, and the signal handlers that
// give them back on every way out. Only one Terminal exists at a time.
#include <memory>
#include <string>
#include <string_view>

#include "base/caught_signals.hpp"
#include "base/descriptor.hpp"
#include "base/result.hpp"
#include "tui/events.hpp"

namespace tui::detail {

// How the program's screen stands on the terminal.
struct ScreenModes {
  // The terminal keeps the user's screen aside while ours is shown. Without
  // one, the user's screen is scrolled up out of the way (into the
  // terminal's scrollback, where it has one) before ours is drawn.
  bool alternateScreen = true;
  // The cursor is shown, for screen readers and whoever follows it.
  bool showCursor = false;
};

class Terminal {
 public:
  // Saves the settings of `input`, installs the signal handlers and enters
  // raw mode and the cleared program screen (see ScreenModes), bracketed
  // paste on. Fails when either descriptor is not a terminal, when `dumb`
  // says the terminal cannot show a full screen, or when raw mode is refused.
  static base::Result<std::unique_ptr<Terminal>> open(int input, int output, bool dumb = false,
                                                      ScreenModes modes = {});
  ~Terminal();  // leaves and removes the handlers
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Readable when a signal arrived; each byte read is one signal number.
  int signalFd() const { return signals_.fd(); }

  // Raw mode and the cleared alternate screen. Fails when the terminal
  // refuses raw mode.
  [[nodiscard]] base::Status enter();
  // After SIGCONT: our modes back, whether or not we left them before stopping.
  [[nodiscard]] base::Status resume();
  // The normal screen and the exact saved settings; safe to repeat. Both are
  // always attempted; fails when the settings could not be put back. Output
  // still waiting is dropped, and the screen gets a short while to take the
  // bytes that leave it: a terminal that is not read never holds us here.
  // Our screen is cleared and the cursor put at its top left corner first,
  // so that on a terminal without an alternate screen nothing printed
  // afterwards mixes with a frame.
  [[nodiscard]] base::Status leave();
  // Leaves, stops the process as SIGTSTP would have, and enters once
  // continued, whether or not leaving failed; the first failure is returned.
  [[nodiscard]] base::Status suspend();
  // Leaves, then ends the process by `signal` with its default action, so that
  // the parent sees the real cause.
  [[noreturn]] void die(int signal);

  // The window's size in cells; 80x24 when the terminal does not say.
  WindowSize size() const;
  // Writes `bytes` to the screen after what is still waiting, as far as the
  // terminal takes them now; never waits. The rest waits for `flush`.
  void write(std::string_view bytes);
  // Writes what is waiting, as far as the terminal takes it now.
  void flush();
  // Whether bytes wait for the terminal to take them.
  bool pending() const { return !pending_.empty(); }
  // The descriptor to poll for room when bytes are pending.
  int outputFd() const { return screen_; }

 private:
  Terminal() = default;
  int input_ = -1;
  int output_ = -1;
  // Where the screen is written: a non-blocking descriptor of the terminal's
  // own (see open), or `output_` made non-blocking while we hold the terminal.
  int screen_ = -1;
  ScreenModes modes_;
  base::Descriptor reopened_;
  std::string pending_;
  base::CaughtSignals signals_;
};

}  // namespace tui::detail
