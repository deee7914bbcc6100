#include "app/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "base/descriptor.hpp"
#include "base/errno_text.hpp"
#include "base/write_all.hpp"

namespace app {
namespace {

base::Error systemError(std::string_view what, const std::string& path, int err) {
  return base::Error{std::string(what) + " " + path + ": " + base::errnoText(err)};
}

}  // namespace

namespace {

// At most `limit` bytes from the start of the regular file at `path`;
// `whole` says whether that was all of it. With `wholeOnly`, a file past the
// limit is a failure, found before its bytes are read where its size shows it.
base::Result<FileStart> readStart(const std::string& path, std::size_t limit, bool wholeOnly) {
  const auto notRegular = [&path] { return base::Error{"read " + path + ": not a regular file"}; };
  const auto tooLarge = [&path, limit] {
    return base::Error{"read " + path + ": larger than " + std::to_string(limit) + " bytes"};
  };
  // Looked at before it is opened: opening a FIFO waits for a writer, and
  // opening a device may do anything.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return systemError("open", path, errno);
  if (!S_ISREG(st.st_mode)) return notRegular();
  // And again once open, in case something else took its place meanwhile;
  // O_NONBLOCK keeps that something from holding us in open or read.
  base::Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (!file.valid()) return systemError("open", path, errno);
  if (::fstat(file.get(), &st) != 0) return systemError("read", path, errno);
  if (!S_ISREG(st.st_mode)) return notRegular();
  if (st.st_size < 0) return tooLarge();
  const bool larger = static_cast<std::uintmax_t>(st.st_size) > limit;
  if (wholeOnly && larger) return tooLarge();
  FileStart start;
  std::string& content = start.content;
  content.reserve(larger ? limit : static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    // One byte past the limit tells a file that grew meanwhile.
    const std::size_t room = std::min(sizeof buffer, limit + 1 - content.size());
    ssize_t n = ::read(file.get(), buffer, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("read", path, errno);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.size() > limit) {
      if (wholeOnly) return tooLarge();
      content.resize(limit);
      start.whole = false;
      break;
    }
  }
  return start;
}

}  // namespace

base::Result<std::string> readFile(const std::string& path, std::size_t limit) {
  base::Result<FileStart> start = readStart(path, limit, true);
  if (!start) return start.error();
  return std::move(start.value().content);
}

base::Result<FileStart> readFileStart(const std::string& path, std::size_t limit) {
  return readStart(path, limit, false);
}

base::Status makeDirectories(const std::string& dir, std::optional<Owner> owner) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    return systemError("mkdir", dir, ENOTDIR);
  }
  std::size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (base::Status failed = makeDirectories(dir.substr(0, slash), owner); !failed.ok()) return failed;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return systemError("mkdir", dir, errno);
  // Through a descriptor of the directory itself: a link put in its place
  // meanwhile must not lend its target our mode or owner.
  base::Descriptor created{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (!created.valid()) return systemError("mkdir", dir, errno);
  if (owner && ::fchown(created.get(), owner->uid, owner->gid) != 0) return systemError("chown", dir, errno);
  // The umask may have taken bits away or (unusually) left more; the mode is ours to set.
  if (::fchmod(created.get(), 0700) != 0) return systemError("chmod", dir, errno);
  return std::nullopt;
}

base::Status replaceFile(const std::string& path, std::string_view content,
                         std::optional<Owner> owner) {
  std::string temporary = path + ".XXXXXX";
  base::Descriptor file{::mkostemp(temporary.data(), O_CLOEXEC)};  // 0600, exclusive
  if (!file.valid()) return systemError("create", temporary, errno);

  auto fail = [&](std::string_view what, int err) -> base::Status {
    ::unlink(temporary.c_str());
    return systemError(what, path, err);
  };

  // lstat: a link's target lends nothing; the rename replaces the link itself.
  struct stat old {};
  const bool replacesFile = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (replacesFile && owner) owner = Owner{old.st_uid, old.st_gid};
  // Owner first: a change of owner clears set-id bits that the mode may carry.
  if (owner && ::fchown(file.get(), owner->uid, owner->gid) != 0) return fail("chown", errno);
  const mode_t mode = replacesFile ? old.st_mode & 07777 & ~mode_t{022} : 0600;
  if (::fchmod(file.get(), mode) != 0) return fail("chmod", errno);
  if (const int error = base::writeAll(file.get(), content).error) return fail("write", error);
  if (::fsync(file.get()) != 0) return fail("write", errno);
  // Closed here, not by the owner, for the error close may report.
  if (::close(file.release()) != 0) return fail("write", errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("write", errno);

  // Make the rename itself durable; a failure here no longer risks the data.
  std::size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  base::Descriptor directory{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (directory.valid()) ::fsync(directory.get());
  return std::nullopt;
}

}  // namespace app
