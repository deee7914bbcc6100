#pragma once
// The few file operations start-up and saving need, with failures as values.
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace app {

// The whole file, or why it could not be read.
base::Result<std::string> readFile(const std::string& path);

// Creates `dir` and any missing parents; directories created here get 0700.
base::Status makeDirectories(const std::string& dir);

// Replaces `path` by `content` so that a crash or a full disk never leaves a
// half-written file: the bytes go to a temporary file beside it, reach the disk,
// and are renamed over the old one. A new file gets 0600; a replaced file keeps
// its permission bits. On failure the old file is untouched.
base::Status replaceFile(const std::string& path, std::string_view content);

}  // namespace app
