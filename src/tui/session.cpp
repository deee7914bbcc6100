#include "tui/session.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/errno_text.hpp"

namespace tui::detail {
namespace {

// How long the rest of an escape sequence may take to arrive; a lone ESC is
// "esc" after that.
constexpr int kSequenceWaitMs = 50;
// How long a bracketed paste may stall before it is taken as it stands.
constexpr int kPasteWaitMs = 1000;
// How much input one batch takes before the screen is drawn again: a flood
// of input still shows progress now and then.
constexpr std::size_t kBatchBytes = 256 * 1024;

// Ctrl+Z. Raw mode turns off the terminal's own signal keys, so the runtime
// does what the terminal would have done, and stops the program.
bool isStopKey(const KeyEvent& key) { return key.key == ctrl('z'); }

}  // namespace

base::Result<std::unique_ptr<Session>> Session::open(int input, int output, ColourDepth colours, bool dumb,
                                                     ScreenModes modes, Redraw redraw) {
  auto terminal = Terminal::open(input, output, dumb, modes);
  if (!terminal) return terminal.error();
  std::unique_ptr<Session> session(new Session(std::move(terminal).value(), colours, redraw));
  session->input_ = input;
  return session;
}

Session::Session(std::unique_ptr<Terminal> terminal, ColourDepth colours, Redraw redraw)
    : terminal_(std::move(terminal)), renderer_(colours, redraw), size_(terminal_->size()) {}

void Session::onSignals(Input& in) {
  unsigned char signals[64];
  ssize_t n;
  while ((n = ::read(terminal_->signalFd(), signals, sizeof signals)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      const int signal = signals[i];
      if (signal == SIGWINCH) {
        in.size = terminal_->size();
      } else if (signal == SIGTSTP) {
        suspend(in);
      } else if (signal == SIGCONT) {
        // Also after a stop we did not see (SIGSTOP): the shell may have
        // changed the modes meanwhile.
        if (base::Status failed = terminal_->resume(); !failed.ok()) in.failure = failed.error().text;
        in.repaint = true;
      } else {
        in.terminate = signal;
      }
    }
  }
  if (in.repaint || in.size) redraw(in);
}

// Gives the terminal back, stops as SIGTSTP would have, and takes the
// terminal again once continued; the screen is drawn whole then.
void Session::suspend(Input& in) {
  if (base::Status failed = terminal_->suspend(); !failed.ok()) in.failure = failed.error().text;
  in.repaint = true;
  redraw(in);
}

// The next frame is drawn whole, at the size it is for: a new one, or after a
// stop or a lost screen the size the terminal has now, which may have changed
// unseen meanwhile.
void Session::redraw(Input& in) {
  if (in.repaint && terminal_->size() != size_) in.size = terminal_->size();
  if (in.size) size_ = *in.size;
  renderer_.invalidate();
}

// Reads what the terminal has sent, and goes on while more is already
// waiting, so that keys written at once are handled as one batch.
void Session::readWaiting(Input& in) {
  char buffer[4096];
  for (std::size_t total = 0; total < kBatchBytes;) {
    const ssize_t n = ::read(input_, buffer, sizeof buffer);
    if (n > 0) {
      for (KeyEvent& key : decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n))))
        in.keys.push_back(std::move(key));
      total += static_cast<std::size_t>(n);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      in.failure = "the terminal's input has ended";
      return;
    }
    pollfd more{input_, POLLIN, 0};
    if (::poll(&more, 1, 0) <= 0 || !(more.revents & POLLIN)) return;
  }
}

Input Session::wait(int wakeFd) {
  Input in;
  for (;;) {
    // The terminal is polled for room only while a frame waits for it: a
    // hung-up terminal is always "ready" and would keep the poll from sleeping.
    const int output = terminal_->pending() ? terminal_->outputFd() : -1;
    pollfd fds[4] = {{input_, POLLIN, 0},
                     {terminal_->signalFd(), POLLIN, 0},
                     {wakeFd, POLLIN, 0},
                     {output, POLLOUT, 0}};
    const Decoder::Pending pending = decoder_.pending();
    const int timeout = pending == Decoder::Pending::sequence ? kSequenceWaitMs
                        : pending == Decoder::Pending::paste  ? kPasteWaitMs
                                                              : -1;
    const int ready = ::poll(fds, 4, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      in.failure = std::string("cannot wait for input: ") + base::errnoText(errno);
      return in;
    }
    if (ready == 0) {
      in.keys = decoder_.flush();
      if (!in.keys.empty()) return in;
      continue;
    }
    if (fds[1].revents & POLLIN) onSignals(in);
    if (fds[3].revents & (POLLOUT | POLLERR | POLLHUP)) {
      terminal_->flush();
      in.drained = !terminal_->pending();
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) readWaiting(in);
    if (fds[2].revents & POLLIN) in.woken = true;
    if (std::erase_if(in.keys, isStopKey) > 0) suspend(in);
    if (in.size || !in.keys.empty() || in.woken || in.repaint || in.drained || in.terminate || in.failure) return in;
  }
}

void Session::draw(std::string_view view, std::optional<CursorPlace> cursor) {
  terminal_->write(renderer_.frame(view, size_, cursor));
}

}  // namespace tui::detail
