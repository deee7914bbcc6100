/*
 * Locates the saved selection under a repository root, and writes a selection as compact JSON to a
 * fresh temporary file owned by a TemporarySelection, which unlinks it on destruction; the path
 * stays valid only while that owner lives.
 */
#include "shared/selection_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "base/descriptor.hpp"
#include "base/errno_text.hpp"
#include "base/write_all.hpp"
#include "records/json.hpp"

namespace shared {
namespace {

std::string temporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') return "/tmp";
  return dir;
}

}  // namespace

std::string savedSelectionPath(std::string_view repo) {
  std::string path(repo);
  // A slash is added only when missing, so "repo" and "repo/" both give
  // "repo/local/selection.json".
  if (path.empty() || path.back() != '/') path += '/';
  return path + std::string(kSavedSelection);
}

TemporarySelection::~TemporarySelection() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

base::Result<TemporarySelection> writeTemporarySelection(const records::selection& selection) {
  std::string dir = temporaryDirectory();
  std::string path = dir + "/ombrel-selection-XXXXXX.json";
  // mkstemps creates the file with O_EXCL and mode 0600, so an existing file or
  // a planted symbolic link is never opened.
  base::Descriptor fd(::mkstemps(path.data(), static_cast<int>(std::string_view(".json").size())));
  if (!fd.valid()) {
    return base::Error{"creating a temporary selection file in " + dir + ": " + base::errnoText(errno)};
  }
  // Owning the path before writing means a failed write still removes the file when `file` goes
  // out of scope.
  TemporarySelection file(std::move(path));
  if (const int error = base::writeAll(fd.get(), records::encodeCompact(selection)).error)
    return base::Error{"writing the temporary selection file: " + base::errnoText(error)};
  return file;
}

}  // namespace shared
