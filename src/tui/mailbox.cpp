#include "tui/mailbox.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace tui::detail {

Wakeup::Wakeup() {
  int fds[2];
  // Our own pipe, so non-blocking ends are safe: a full pipe already wakes.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    read_ = fds[0];
    write_ = fds[1];
  }
}

Wakeup::~Wakeup() {
  if (read_ >= 0) ::close(read_);
  if (write_ >= 0) ::close(write_);
}

void Wakeup::notify() const {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(write_, &byte, 1);
}

void Wakeup::drain() const {
  char buffer[256];
  while (::read(read_, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace tui::detail
