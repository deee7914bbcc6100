#include "base/pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace base {

std::optional<int> Pipe::open(Pipe& pipe, PipeFlags flags) {
  pipe = Pipe{};
  const bool both = flags.nonBlockingRead && flags.nonBlockingWrite;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | (both ? O_NONBLOCK : 0)) != 0) return errno;
  Pipe made{Descriptor(fds[0]), Descriptor(fds[1])};
  if (!both) {
    // One end only: set on its own description, the other end keeps blocking.
    if (flags.nonBlockingRead && ::fcntl(made.read.get(), F_SETFL, O_NONBLOCK) != 0) return errno;
    if (flags.nonBlockingWrite && ::fcntl(made.write.get(), F_SETFL, O_NONBLOCK) != 0) return errno;
  }
  if (flags.aboveStandard && (!moveAboveStandard(made.read) || !moveAboveStandard(made.write))) return errno;
  pipe = std::move(made);
  return std::nullopt;
}

}  // namespace base
