#pragma once
// The one owner of a file descriptor: whoever holds it closes it, on every
// way out.
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace base {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor over; this one holds none afterwards.
  int release() { return std::exchange(fd_, -1); }
  // Closes the one held, if any, and holds `fd` instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Moves `d` to a number above the standard streams' 0, 1 and 2, close-on-exec,
// when it holds one of those. Returns false with errno set on failure, still
// holding the descriptor it had.
[[nodiscard]] inline bool moveAboveStandard(Descriptor& d) {
  if (d.get() > 2) return true;
  const int moved = ::fcntl(d.get(), F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return false;
  d.reset(moved);
  return true;
}

}  // namespace base
