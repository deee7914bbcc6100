#include "base/write_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace base {

Written writeAll(int fd, std::string_view bytes) {
  Written written;
  while (written.count < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written.count, bytes.size() - written.count);
    if (n > 0) {
      written.count += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that takes nothing and names no error would only repeat itself.
      written.error = n < 0 ? errno : EIO;
      break;
    }
  }
  return written;
}

}  // namespace base
