#include "app/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <map>

#include "base/errno_text.hpp"

namespace app {
namespace {

// The first failure noted per stream. Only the thread that prints after the
// wizard (or instead of it) flushes, so no lock is needed.
std::map<std::FILE*, int>& noted() {
  static std::map<std::FILE*, int> errors;
  return errors;
}

}  // namespace

void flushOutput(std::FILE* out) {
  errno = 0;
  if (std::fflush(out) == 0) return;
  const int error = errno != 0 ? errno : EIO;
  noted().emplace(out, error);
}

std::optional<std::string> outputFailure(std::FILE* out) {
  flushOutput(out);
  if (!std::ferror(out)) return std::nullopt;
  int error = 0;
  if (const auto found = noted().find(out); found != noted().end()) {
    error = found->second;
  } else {
    // A write failed within a call that set errno for a moment only. What the
    // descriptor answers to an empty write is the best reason left.
    errno = 0;
    error = ::write(::fileno(out), "", 0) < 0 ? errno : EIO;
  }
  return "write error: " + base::errnoText(error);
}

}  // namespace app
