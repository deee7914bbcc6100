#include "backend/cancel.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "backend/spawn.hpp"

namespace backend {

CancelSwitch::CancelSwitch() {
  detail::Pipe pipe;
  if (detail::makePipe(pipe)) return;
  // A second pull must not wait for the first byte to be read.
  if (::fcntl(pipe.write.get(), F_SETFL, O_NONBLOCK) != 0) return;
  read_ = std::move(pipe.read);
  write_ = std::move(pipe.write);
}

void CancelSwitch::pull(int signal) const {
  if (!write_.valid()) return;
  // The byte is the signal's number, as on the descriptor of a caught signal.
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(write_.get(), &byte, 1);
}

}  // namespace backend
