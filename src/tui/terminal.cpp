#include "tui/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <exception>

#include "base/errno_text.hpp"
#include "base/signals.hpp"

namespace tui::detail {
namespace {

constexpr char kEnterBytes[] = "\x1b[?1049h\x1b[2J\x1b[H\x1b[?25l\x1b[?2004h";
// Also ends a frame that a signal may have cut short. The cursor is shown after
// leaving, since some terminals restore its visibility with the screen.
constexpr char kLeaveBytes[] = "\x1b[?2026l\x1b[?2004l\x1b[0m\x1b[?1049l\x1b[?25h";
// Modes that a stopped program's shell may have reset, short of the screen.
constexpr char kModeBytes[] = "\x1b[?25l\x1b[?2004h";

// Handled through the self-pipe on the loop's thread.
constexpr std::array kForwarded = {SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT};
// Restored from the handler itself, then the default action runs.
constexpr std::array kFatal = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// What the signal handlers and the terminate handler may touch. A process has
// one terminal to give back, so this is the one global of the runtime.
struct HandlerState {
  int input = -1;
  int output = -1;
  int signalWrite = -1;
  termios saved{};
  volatile std::sig_atomic_t inOurModes = 0;
  std::terminate_handler previousTerminate = nullptr;
  struct sigaction previous[NSIG]{};
  bool replaced[NSIG]{};
};
HandlerState state;

// Async-signal-safe: write and tcsetattr only.
void restoreFromHandler() {
  if (!state.inOurModes) return;
  state.inOurModes = 0;
  const char* p = kLeaveBytes;
  std::size_t left = sizeof kLeaveBytes - 1;
  while (left > 0) {
    const ssize_t n = ::write(state.output, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // A failure here has no one to hear it: the process is ending by a fatal
  // signal or a terminate, and the parent sees that.
  ::tcsetattr(state.input, TCSANOW, &state.saved);
}

void onForwarded(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(state.signalWrite, &byte, 1);
  errno = saved;
}

void onFatal(int signal) {
  restoreFromHandler();
  base::raiseDefault(signal);
}

void onTerminate() {
  restoreFromHandler();
  if (state.previousTerminate) state.previousTerminate();
  std::abort();
}

void setHandler(int signal, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

// Installs `handler`, keeping the caller's disposition to put back later.
void install(int signal, void (*handler)(int)) {
  ::sigaction(signal, nullptr, &state.previous[signal]);
  state.replaced[signal] = true;
  setHandler(signal, handler);
}

bool ignored(int signal) {
  struct sigaction current{};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

// tcsetattr, again when a signal cut it short (TCSADRAIN and TCSAFLUSH wait
// for the output to drain). Returns false with errno set on failure.
bool setAttributes(int fd, int when, const termios& settings) {
  while (::tcsetattr(fd, when, &settings) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

base::Error rawModeRefused(int error) {
  return base::Error{"cannot set the terminal to raw mode: " + base::errnoText(error)};
}

termios rawFrom(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

base::Result<std::unique_ptr<Terminal>> Terminal::open(int input, int output, bool dumb) {
  if (!::isatty(input)) return base::Error{"cannot start the terminal UI: standard input is not a terminal"};
  if (!::isatty(output)) return base::Error{"cannot start the terminal UI: standard output is not a terminal"};
  if (dumb) return base::Error{"cannot start the terminal UI: TERM is dumb, a terminal that cannot show a full screen"};
  if (state.input != -1) return base::Error{"cannot start the terminal UI: it is already running"};
  termios saved{};
  if (::tcgetattr(input, &saved) != 0)
    return base::Error{std::string("cannot read the terminal settings: ") + base::errnoText(errno)};
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    return base::Error{std::string("cannot create a pipe: ") + base::errnoText(errno)};

  std::unique_ptr<Terminal> terminal(new Terminal());
  terminal->input_ = input;
  terminal->output_ = output;
  terminal->signalRead_.reset(fds[0]);
  terminal->signalWrite_.reset(fds[1]);
  state.input = input;
  state.output = output;
  state.signalWrite = fds[1];
  state.saved = saved;

  for (int signal : kForwarded) {
    // A signal the caller chose to ignore stays ignored.
    if (signal != SIGWINCH && signal != SIGCONT && ignored(signal)) continue;
    install(signal, onForwarded);
  }
  for (int signal : kFatal) install(signal, onFatal);
  state.previousTerminate = std::set_terminate(onTerminate);
  terminal->installed_ = true;

  // On failure the destructor puts back what was changed so far.
  if (base::Status failed = terminal->enter()) return base::Error{"cannot start the terminal UI: " + failed->text};
  return terminal;
}

Terminal::~Terminal() {
  // The owner leaves first and hears of a failure then; here it is only
  // the last resort on a way out that skipped that, with no one to tell.
  static_cast<void>(leave());
  if (installed_) {
    std::set_terminate(state.previousTerminate);
    for (int signal = 1; signal < NSIG; ++signal) {
      if (state.replaced[signal]) ::sigaction(signal, &state.previous[signal], nullptr);
      state.replaced[signal] = false;
    }
  }
  state.signalWrite = -1;
  state.input = -1;
  state.output = -1;
}

base::Status Terminal::enter() {
  const termios raw = rawFrom(state.saved);
  if (!setAttributes(input_, TCSAFLUSH, raw)) return rawModeRefused(errno);
  state.inOurModes = 1;
  write(kEnterBytes);
  return std::nullopt;
}

base::Status Terminal::resume() {
  if (!state.inOurModes) return enter();
  // Still on our screen (stopped by SIGSTOP, which we never see): entering it
  // again would lose the cursor position saved for the normal screen. Keys
  // typed since are the user's next input, not noise: keep them.
  const termios raw = rawFrom(state.saved);
  if (!setAttributes(input_, TCSANOW, raw)) return rawModeRefused(errno);
  write(kModeBytes);
  return std::nullopt;
}

base::Status Terminal::leave() {
  if (!state.inOurModes) return std::nullopt;
  state.inOurModes = 0;
  write(kLeaveBytes);
  // Drain first, so that the bytes above are not cut off by the mode change.
  if (!setAttributes(input_, TCSADRAIN, state.saved)) {
    return base::Error{"cannot restore the terminal settings: " + base::errnoText(errno)};
  }
  return std::nullopt;
}

base::Status Terminal::suspend() {
  base::Status left = leave();
  base::raiseDefault(SIGTSTP);  // the process stops here until SIGCONT
  setHandler(SIGTSTP, onForwarded);
  base::Status entered = enter();
  return left ? left : entered;
}

void Terminal::die(int signal) {
  // The process ends by `signal` next; its parent hears of that, and nothing
  // of ours is left to report a failed restore to.
  static_cast<void>(leave());
  base::raiseDefault(signal);
  ::_exit(128 + signal);
}

WindowSize Terminal::size() const {
  winsize ws{};
  if (::ioctl(output_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    if (::ioctl(input_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return {80, 24};
  }
  return {ws.ws_col, ws.ws_row};
}

void Terminal::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = ::write(output_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone else made the descriptor non-blocking: wait until it takes more.
      pollfd p{output_, POLLOUT, 0};
      ::poll(&p, 1, -1);
    } else {
      return;  // the terminal is gone; nothing left to draw on
    }
  }
}

}  // namespace tui::detail
