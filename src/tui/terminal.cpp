#include "tui/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <csignal>

#include "base/errno_text.hpp"
#include "base/signals.hpp"
#include "base/write_all.hpp"
#include "tui/relay_modes.hpp"

namespace tui::detail {
namespace {

// Also ends a frame that a signal or a stall cut short: its ESC ends any
// sequence left open, and the scroll region of a half-written shift goes
// (the region is the terminal's, not the screen's). Our screen is cleared and
// the cursor homed before the alternate screen is left: where there is none
// (the Linux console), what is printed next starts on a clean screen instead
// of over the last frame; where there is one, this is never seen. The cursor
// is shown after leaving, since some terminals restore its visibility with
// the screen.
constexpr char kLeaveBytes[] = "\x1b[?2026l\x1b[?2004l\x1b[0m\x1b[r\x1b[H\x1b[2J\x1b[?1049l\x1b[?25h";
// How long a terminal that does not read gets to take the bytes that leave
// our screen before we go on without it.
constexpr std::chrono::milliseconds kLeaveWait{300};
// The cursor as the screen modes want it.
std::string_view cursorBytes(const ScreenModes& modes) { return modes.showCursor ? "\x1b[?25h" : "\x1b[?25l"; }

// Our screen, cleared: the alternate one, or the whole screen scrolled up
// out of the way (into the scrollback of a terminal that keeps one), so that
// the user's lines are not simply erased.
std::string enterBytes(const ScreenModes& modes, int rows) {
  std::string bytes;
  if (modes.alternateScreen) {
    bytes = "\x1b[?1049h";
  } else {
    bytes = "\x1b[" + std::to_string(rows) + "H" + std::string(static_cast<std::size_t>(rows), '\n');
  }
  bytes += "\x1b[2J\x1b[H";
  bytes += cursorBytes(modes);
  bytes += "\x1b[?2004h";
  return bytes;
}

// What the signal handlers and the terminate handler may touch. A process has
// one terminal to give back, so this is the one global of the runtime.
struct HandlerState {
  int input = -1;
  int output = -1;
  int screen = -1;        // non-blocking, where the screen is written
  int sharedFlags = -1;   // the flags to put back on `output`, when it is `screen`
  termios saved{};
  volatile std::sig_atomic_t inOurModes = 0;
};
HandlerState state;

// The shared description blocks again, as the shell and the steps expect.
// Async-signal-safe.
void restoreSharedFlags() {
  if (state.sharedFlags >= 0) ::fcntl(state.output, F_SETFL, state.sharedFlags);
}

// Async-signal-safe: write, fcntl and tcsetattr only. What the terminal does
// not take at once is lost: a handler cannot wait for a terminal that stalls.
void restoreFromHandler() {
  if (!state.inOurModes) return;
  state.inOurModes = 0;
  static_cast<void>(base::writeAll(state.screen, kLeaveBytes));
  restoreSharedFlags();
  // A failure here has no one to hear it: the process is ending by a fatal
  // signal or a terminate, and the parent sees that.
  ::tcsetattr(state.input, TCSANOW, &state.saved);
}

// Writes `bytes` to the non-blocking `fd`, waiting for room up to `wait` in
// all; returns early when the terminal is gone.
void writeWithin(int fd, std::string_view bytes, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const base::Written written = base::writeAll(fd, bytes);
    if (!base::wouldBlock(written.error)) return;
    bytes.remove_prefix(written.count);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
}

// A descriptor of the terminal behind `fd` of our own, non-blocking; -1 when
// the terminal cannot be opened again (its device belongs to another user,
// after su).
int reopenNonBlocking(int fd) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  const int own = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (own >= 0 && !::isatty(own)) {
    ::close(own);
    return -1;
  }
  return own;
}

// Handled through the self-pipe on the loop's thread; a signal the caller
// chose to ignore stays ignored, but for the two that only inform.
// Fatal ones restore the terminal from the handler itself, then take their
// default action.
base::CaughtSignals::Plan signalPlan() {
  return {.passed = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP},
          .alwaysPassed = {SIGWINCH, SIGCONT},
          .noticed = {},
          .fatal = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL},
          .beforeFatal = restoreFromHandler};
}

// tcsetattr, again when a signal cut it short. Always TCSANOW: the bytes
// written before are already on their way, and waiting for a terminal to
// drain them would wait for good on one that is not read. Returns false with
// errno set on failure.
bool setAttributes(int fd, const termios& settings) {
  while (::tcsetattr(fd, TCSANOW, &settings) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

base::Error rawModeRefused(int error) {
  return base::Error{"cannot set the terminal to raw mode: " + base::errnoText(error)};
}


}  // namespace

base::Result<std::unique_ptr<Terminal>> Terminal::open(int input, int output, bool dumb, ScreenModes modes) {
  if (!::isatty(input)) return base::Error{"cannot start the terminal UI: standard input is not a terminal"};
  if (!::isatty(output)) return base::Error{"cannot start the terminal UI: standard output is not a terminal"};
  if (dumb) return base::Error{"cannot start the terminal UI: TERM is dumb, a terminal that cannot show a full screen"};
  if (state.input != -1) return base::Error{"cannot start the terminal UI: it is already running"};
  termios saved{};
  if (::tcgetattr(input, &saved) != 0)
    return base::Error{std::string("cannot read the terminal settings: ") + base::errnoText(errno)};
  base::Result<base::CaughtSignals> signals = base::CaughtSignals::install(signalPlan());
  if (!signals) return signals.error();

  std::unique_ptr<Terminal> terminal(new Terminal());
  terminal->input_ = input;
  terminal->output_ = output;
  terminal->modes_ = modes;
  terminal->signals_ = std::move(signals).value();
  // The screen is written without ever blocking, so that a terminal that is
  // not read (a stalled connection, a paused window) cannot keep the loop from
  // its signals. Through a descriptor of our own when the terminal opens again:
  // the standard streams' description is shared with the shell and its other
  // jobs, which must not find it non-blocking. Otherwise that description is
  // made non-blocking while we hold the terminal, and put back on every way out.
  terminal->reopened_.reset(reopenNonBlocking(output));
  const int flags = ::fcntl(output, F_GETFL);
  terminal->screen_ = terminal->reopened_.valid() ? terminal->reopened_.get() : output;
  state.sharedFlags = terminal->reopened_.valid() || flags < 0 ? -1 : flags;
  state.screen = terminal->screen_;
  state.input = input;
  state.output = output;
  state.saved = saved;

  // On failure the destructor puts back what was changed so far.
  if (base::Status failed = terminal->enter(); !failed.ok()) {
    return base::Error{"cannot start the terminal UI: " + failed.error().text};
  }
  return terminal;
}

Terminal::~Terminal() {
  // The owner leaves first and hears of a failure then; here it is only
  // the last resort on a way out that skipped that, with no one to tell.
  static_cast<void>(leave());
  signals_.reset();
  state.input = -1;
  state.output = -1;
  state.screen = -1;
  state.sharedFlags = -1;
}

base::Status Terminal::enter() {
  const termios raw = rawFrom(state.saved);
  // Keys typed before the screen was ours are not meant for it.
  ::tcflush(input_, TCIFLUSH);
  if (!setAttributes(input_, raw)) return rawModeRefused(errno);
  if (state.sharedFlags >= 0) ::fcntl(output_, F_SETFL, state.sharedFlags | O_NONBLOCK);
  state.inOurModes = 1;
  write(enterBytes(modes_, size().height));
  return std::nullopt;
}

base::Status Terminal::resume() {
  if (!state.inOurModes) return enter();
  // Still on our screen (stopped by SIGSTOP, which we never see): entering it
  // again would lose the cursor position saved for the normal screen. Keys
  // typed since are the user's next input, not noise: keep them.
  const termios raw = rawFrom(state.saved);
  if (!setAttributes(input_, raw)) return rawModeRefused(errno);
  // Modes that a stopped program's shell may have reset, short of the screen.
  write(std::string(cursorBytes(modes_)) + "\x1b[?2004h");
  return std::nullopt;
}

base::Status Terminal::leave() {
  if (!state.inOurModes) return std::nullopt;
  state.inOurModes = 0;
  // The rest of a frame is of no use once the screen is left; the ESC that
  // leads the bytes below ends a sequence it cut short.
  pending_.clear();
  writeWithin(screen_, kLeaveBytes, kLeaveWait);
  restoreSharedFlags();
  if (!setAttributes(input_, state.saved)) {
    return base::Error{"cannot restore the terminal settings: " + base::errnoText(errno)};
  }
  return std::nullopt;
}

base::Status Terminal::suspend() {
  base::Status left = leave();
  base::raiseDefault(SIGTSTP);  // the process stops here until SIGCONT
  signals_.catchAgain(SIGTSTP);
  base::Status entered = enter();
  return left.ok() ? entered : left;
}

void Terminal::die(int signal) {
  // The process ends by `signal` next; its parent hears of that, and nothing
  // of ours is left to report a failed restore to.
  static_cast<void>(leave());
  base::endBy(signal);
}

WindowSize Terminal::size() const {
  winsize ws{};
  if (::ioctl(output_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    if (::ioctl(input_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return {80, 24};
  }
  return {ws.ws_col, ws.ws_row};
}

void Terminal::write(std::string_view bytes) {
  pending_.append(bytes);
  flush();
}

void Terminal::flush() {
  const base::Written written = base::writeAll(screen_, pending_);
  if (base::wouldBlock(written.error)) {
    pending_.erase(0, written.count);  // the rest waits until the terminal has room
  } else {
    pending_.clear();  // all taken, or the terminal is gone: nothing left to draw on
  }
}

}  // namespace tui::detail
