#pragma once
// Writing a whole buffer to a descriptor. Async-signal-safe: write(2) only.
#include <cerrno>
#include <cstddef>
#include <string_view>

namespace base {

struct Written {
  std::size_t count = 0;  // how many bytes the descriptor took
  int error = 0;          // why it took no more: an error number, or 0 when it took them all
};

// Writes `bytes` to `fd` again and again until all are taken, through
// interruptions by signals and partial writes. Stops at the first other
// failure, which for a non-blocking descriptor includes EAGAIN (its room is
// full): `count` says where to go on from.
[[nodiscard]] Written writeAll(int fd, std::string_view bytes);

// Whether `error` says a non-blocking descriptor has no room just now.
inline bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace base
