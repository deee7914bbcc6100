#pragma once
// The text of an error number, safe to ask from any thread: strerror may hand
// back a buffer that another thread's call overwrites.
#include <cstring>
#include <string>
#include <type_traits>

namespace base {

inline std::string errnoText(int error) {
  char buffer[256] = {};
  // The GNU strerror_r returns the text (maybe a static one, maybe `buffer`);
  // the XSI one fills `buffer` and returns 0 or an error number.
  const auto result = ::strerror_r(error, buffer, sizeof buffer);
  if constexpr (std::is_same_v<decltype(result), char* const>) {
    return result;
  } else {
    if (result != 0) return "Unknown error " + std::to_string(error);
    return buffer;
  }
}

}  // namespace base
