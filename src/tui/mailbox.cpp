#include "tui/mailbox.hpp"

#include <unistd.h>

#include "base/pipe.hpp"

namespace tui::detail {

Wakeup::Wakeup() {
  // Our own pipe, so non-blocking ends are safe: a full pipe already wakes.
  if (base::Result<base::Pipe> pipe = base::Pipe::open({.nonBlockingRead = true, .nonBlockingWrite = true})) {
    read_ = std::move(pipe.value().read);
    write_ = std::move(pipe.value().write);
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
