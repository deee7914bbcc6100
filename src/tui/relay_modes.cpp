#include "tui/relay_modes.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "base/errno_text.hpp"

namespace tui {
namespace {

// What the fatal-signal handlers may touch.
struct HandlerState {
  volatile std::sig_atomic_t fd = -1;
  volatile std::sig_atomic_t raw = 0;
  termios saved{};
};
HandlerState state;

bool setAttributes(int fd, const termios& settings) {
  while (::tcsetattr(fd, TCSANOW, &settings) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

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

base::Result<std::unique_ptr<RelayModes>> RelayModes::enter(int fd) {
  if (state.fd != -1) return base::Error{"the terminal is already relayed"};
  std::unique_ptr<RelayModes> modes(new RelayModes());
  if (::tcgetattr(fd, &modes->saved_) != 0)
    return base::Error{std::string("cannot read the terminal settings: ") + base::errnoText(errno)};
  modes->fd_ = fd;
  state.saved = modes->saved_;
  state.fd = fd;
  if (base::Status failed = modes->again(); !failed.ok()) return failed.error();
  return modes;
}

RelayModes::~RelayModes() {
  static_cast<void>(leave());
  state.fd = -1;
}

base::Status RelayModes::leave() {
  if (!state.raw) return std::nullopt;
  state.raw = 0;
  if (!setAttributes(fd_, saved_))
    return base::Error{std::string("cannot restore the terminal settings: ") + base::errnoText(errno)};
  return std::nullopt;
}

base::Status RelayModes::again() {
  // The flag before the change: a fatal signal that comes between puts the
  // saved settings back, which is right either way.
  state.raw = 1;
  if (!setAttributes(fd_, rawFrom(saved_))) {
    state.raw = 0;
    return base::Error{std::string("cannot set the terminal to raw mode: ") + base::errnoText(errno)};
  }
  return std::nullopt;
}

void RelayModes::suspend() {
  static_cast<void>(leave());
  // The default action, or none where SIGTSTP is ignored; the kernel drops
  // it for an orphaned process group, which nothing could continue.
  ::raise(SIGTSTP);
  static_cast<void>(again());
}

void restoreRelayModes() {
  if (!state.raw || state.fd < 0) return;
  state.raw = 0;
  ::tcsetattr(state.fd, TCSANOW, &state.saved);
}

}  // namespace tui
