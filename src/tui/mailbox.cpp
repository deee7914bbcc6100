#include "tui/mailbox.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace tui::detail {

Wakeup::Wakeup() {
  int fds[2];
  // Our own pipe, so non-blocking ends are safe: a full pipe already wakes.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    read_.reset(fds[0]);
    write_.reset(fds[1]);
  }
}

void Wakeup::notify() const {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(write_.get(), &byte, 1);
}

void Wakeup::drain() const {
  char buffer[256];
  while (::read(read_.get(), buffer, sizeof buffer) > 0) {
  }
}

}  // namespace tui::detail
