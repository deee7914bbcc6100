/*
 * Creates a pipe whose ends are close-on-exec from the start and non-blocking as requested. When
 * both ends must be non-blocking, a single pipe2 flag sets them; otherwise fcntl sets each end
 * separately. On failure, the Pipe already built closes both ends as it goes out of scope.
 */
#include "base/pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/errno_text.hpp"

namespace base {
namespace {

Error failed(int number) { return Error{errnoText(number), number}; }

}  // namespace

Result<Pipe> Pipe::open(PipeFlags flags) {
  const bool both = flags.nonBlockingRead && flags.nonBlockingWrite;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | (both ? O_NONBLOCK : 0)) != 0) return failed(errno);
  Pipe made{Descriptor(fds[0]), Descriptor(fds[1])};
  if (!both) {
    // One end only: set on its own description, the other end keeps blocking.
    if (flags.nonBlockingRead && ::fcntl(made.read.get(), F_SETFL, O_NONBLOCK) != 0) return failed(errno);
    if (flags.nonBlockingWrite && ::fcntl(made.write.get(), F_SETFL, O_NONBLOCK) != 0) return failed(errno);
  }
  if (flags.aboveStandard && (!moveAboveStandard(made.read) || !moveAboveStandard(made.write))) return failed(errno);
  return made;
}

}  // namespace base
