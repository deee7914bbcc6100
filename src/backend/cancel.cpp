#include "backend/cancel.hpp"

#include <unistd.h>

#include "base/pipe.hpp"

namespace backend {

CancelSwitch::CancelSwitch() {
  // A second pull must not wait for the first byte to be read. Above the
  // standard numbers, as every descriptor around a spawn.
  base::Result<base::Pipe> pipe = base::Pipe::open({.nonBlockingWrite = true, .aboveStandard = true});
  if (!pipe) return;
  read_ = std::move(pipe.value().read);
  write_ = std::move(pipe.value().write);
}

void CancelSwitch::pull(int signal) const {
  if (!write_.valid()) return;
  // The byte is the signal's number, as on the descriptor of a caught signal.
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(write_.get(), &byte, 1);
}

}  // namespace backend
