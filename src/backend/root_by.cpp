/*
 * Decides how root rights are had. sudo wins whenever an executable regular file named sudo lies
 * on PATH, even for root. Otherwise it is direct when the effective user is root, else missing.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "backend/backend.hpp"
#include "backend/spawn.hpp"

namespace backend {

RootBy rootBy(bool root, bool sudoFound) {
  if (sudoFound) return RootBy::sudo;
  return root ? RootBy::direct : RootBy::missing;
}

bool foundOnPath(const std::string& program) {
  for (const std::string& candidate : detail::candidatesFor(program)) {
    struct stat st {};
    // Directories and files without execute permission are skipped, as a PATH search would skip
    // them.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

RootBy rootByHere() { return rootBy(::geteuid() == 0, foundOnPath("sudo")); }

}  // namespace backend
