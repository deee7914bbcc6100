#pragma once
// The non-template half of the loop: waits for keys, signals and job
// wake-ups on the loop's own thread (poll, no reader thread), and draws.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "tui/decoder.hpp"
#include "tui/events.hpp"
#include "tui/renderer.hpp"
#include "tui/terminal.hpp"

namespace tui::detail {

// What one wait brought; several parts may be set at once.
struct Input {
  std::optional<WindowSize> size;  // the window changed size (bursts coalesced)
  std::vector<KeyEvent> keys;
  bool woken = false;                  // a job posted a message
  bool repaint = false;                // the screen was lost and must be drawn again
  bool drained = false;                // a frame the terminal held up is written: draw what is due
  int terminate = 0;                   // a termination signal arrived
  std::optional<std::string> failure;  // the terminal cannot be read or set
};

class Session {
 public:
  // Takes over the terminal on `input` and `output` (see Terminal::open),
  // drawing colours as `colours` allows and redrawing as `redraw` says.
  static base::Result<std::unique_ptr<Session>> open(int input, int output, ColourDepth colours, bool dumb,
                                                     ScreenModes modes = {}, Redraw redraw = Redraw::cells);

  // The window's size in cells, as last seen.
  WindowSize size() const { return size_; }

  // Blocks until keys, a signal or a wake-up on `wakeFd` arrive, or the
  // terminal took the rest of a frame. Meanwhile writes what the terminal
  // has room for. Suspends and resumes on SIGTSTP, Ctrl+Z and SIGCONT by
  // itself; a failure to leave or enter the terminal's modes then is the
  // input's failure. A lone ESC is decided after a short pause.
  Input wait(int wakeFd);

  // Whether a frame can be drawn now: not while the terminal has not taken
  // the last one. `wait` returns once it has, so no frame is lost, only late.
  bool ready() const { return !terminal_->pending(); }

  // Draws `view`, writing only what changed since the last frame, then puts
  // the cursor at `cursor`, when given. Nothing is written when nothing
  // changed. Never waits for the terminal.
  void draw(std::string_view view, std::optional<CursorPlace> cursor = std::nullopt);

  // Hands the terminal back; safe to repeat. Fails when its settings could
  // not be restored (the screen is given back all the same).
  [[nodiscard]] base::Status close() { return terminal_->leave(); }

  // Hands the terminal back and ends the process by `signal`.
  [[noreturn]] void die(int signal) { terminal_->die(signal); }

 private:
  Session(std::unique_ptr<Terminal> terminal, ColourDepth colours, Redraw redraw);
  void onSignals(Input& in);
  void readWaiting(Input& in);
  void suspend(Input& in);
  void redraw(Input& in);

  std::unique_ptr<Terminal> terminal_;
  Decoder decoder_;
  Renderer renderer_;
  WindowSize size_;
  int input_ = -1;
};

}  // namespace tui::detail
