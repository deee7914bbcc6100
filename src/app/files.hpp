#pragma once
// The few file operations start-up and saving need, with failures as values.
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace app {

// The whole of the regular file at `path`, or why it could not be read: it
// is missing, it is something else (a FIFO, a device, a directory), or it
// holds more than `limit` bytes. Nothing else is opened, and no read blocks.
base::Result<std::string> readFile(const std::string& path, std::size_t limit);

// The first `limit` bytes of the regular file at `path`, as readFile reads
// them, and whether they are the whole file: a file past the limit is no
// failure here.
struct FileStart {
  std::string content;
  bool whole = true;
};
base::Result<FileStart> readFileStart(const std::string& path, std::size_t limit);

// The user and group that files saved for someone else belong to (root saving
// in a user's repository); changing owners needs root.
struct Owner {
  uid_t uid = 0;
  gid_t gid = 0;
  bool operator==(const Owner&) const = default;
};

// Creates `dir` and any missing parents; directories created here get 0700 and,
// with an `owner`, belong to it. Existing directories stay as they are.
base::Status makeDirectories(const std::string& dir, std::optional<Owner> owner = std::nullopt);

// Replaces `path` by `content` so that a crash or a full disk never leaves a
// half-written file: the bytes go to a temporary file beside it, reach the disk,
// and are renamed over the old one. A new file gets 0600; a replaced regular
// file keeps its permission bits less the group and other write bits, since
// steps under sudo read it; a symbolic link is replaced by a new file, its
// target untouched. With an `owner`, a replaced regular file keeps its owner
// and any other file belongs to `owner`. On failure the old file is untouched.
base::Status replaceFile(const std::string& path, std::string_view content,
                         std::optional<Owner> owner = std::nullopt);

}  // namespace app
