#include "backend/relay.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace backend::detail {

std::optional<int> openPseudoTerminal(PseudoTerminal& pty, const termios& modes, int sizeFrom) {
  pty.master.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!pty.master.valid() || !base::moveAboveStandard(pty.master)) return errno;
  if (::grantpt(pty.master.get()) != 0 || ::unlockpt(pty.master.get()) != 0) return errno;
  char name[128];
  if (const int error = ::ptsname_r(pty.master.get(), name, sizeof name); error != 0) return error;
  pty.slave.reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!pty.slave.valid() || !base::moveAboveStandard(pty.slave)) return errno;
  // What the user's terminal did with keys and lines, the step's does too.
  if (::tcsetattr(pty.slave.get(), TCSANOW, &modes) != 0) return errno;
  copyWindowSize(sizeFrom, pty.slave.get());
  // Keys are passed on without ever waiting for a step that does not read.
  const int flags = ::fcntl(pty.master.get(), F_GETFL);
  if (flags < 0 || ::fcntl(pty.master.get(), F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  return std::nullopt;
}

void copyWindowSize(int from, int to) {
  winsize size{};
  if (::ioctl(from, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) ::ioctl(to, TIOCSWINSZ, &size);
}

std::size_t suspendAt(int master, std::string_view keys) {
  termios modes{};
  // On Linux the master side reads the step side's settings.
  if (::tcgetattr(master, &modes) != 0 || (modes.c_lflag & ISIG) == 0) return std::string_view::npos;
  const cc_t suspend = modes.c_cc[VSUSP];
  if (suspend == _POSIX_VDISABLE) return std::string_view::npos;
  return keys.find(static_cast<char>(suspend));
}

}  // namespace backend::detail
