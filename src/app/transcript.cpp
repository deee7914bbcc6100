/*
 * Writes a run's transcript through a descriptor opened for appending. Our lines go in unchanged,
 * while a step's bytes are counted against limit_ over the whole run and go through one ScreenText
 * per stream. endOutput closes the step's open lines and says what was left out. After the first
 * failed open or write, failed_ stops all writing, so the trouble is told once.
 */
#include "app/transcript.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/errno_text.hpp"
#include "base/write_all.hpp"

namespace app {

Transcript::Transcript(const std::string& path, std::string shown, std::FILE* err, std::optional<Owner> owner,
                       std::size_t limit)
    : shown_(std::move(shown)), err_(err), limit_(limit) {
  // O_NOFOLLOW makes the open fail when the path is a symbolic link, and O_CLOEXEC keeps the
  // descriptor from the steps' children.
  file_.reset(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file_.valid()) {
    failed_ = true;
    std::fprintf(err_, "The transcript %s is incomplete: %s\n", shown_.c_str(), base::errnoText(errno).c_str());
    return;
  }
  if (owner && ::fchown(file_.get(), owner->uid, owner->gid) != 0) {
    // Still written: the run matters more than who owns its transcript.
  }
}

void Transcript::append(std::string_view text) {
  if (failed_ || text.empty()) return;
  const base::Written written = base::writeAll(file_.get(), text);
  if (written.error == 0) return;
  failed_ = true;
  std::fprintf(err_, "The transcript %s is incomplete: %s\n", shown_.c_str(), base::errnoText(written.error).c_str());
}

void Transcript::line(std::string_view text) {
  std::string whole(text);
  whole.push_back('\n');
  append(whole);
}

void Transcript::output(std::string_view bytes, bool errors) {
  if (failed_) return;
  // taken_ spans the whole run while leftOut_ is reset per step: with limit 100, taken 90 and 30
  // new bytes, 10 are kept and 20 are left out.
  const std::size_t room = limit_ - std::min(limit_, taken_);
  leftOut_ += bytes.size() - std::min(bytes.size(), room);
  bytes = bytes.substr(0, room);
  if (bytes.empty()) return;
  taken_ += bytes.size();
  lines_.clear();
  screen_[errors ? 1 : 0].add(bytes, lines_);
  append(lines_);
}

void Transcript::endOutput() {
  append(screen_[0].finish());
  append(screen_[1].finish());
  if (leftOut_ != 0) {
    const std::size_t mebibyte = std::size_t{1} << 20;
    // The default limit is a whole number of mebibytes and reads "64 MiB"; a limit of 1000 reads
    // "1000 bytes".
    const std::string kept = limit_ % mebibyte == 0 ? std::to_string(limit_ / mebibyte) + " MiB"
                                                    : std::to_string(limit_) + " bytes";
    line("[" + std::to_string(leftOut_) + " bytes of output left out: the transcript keeps " + kept +
         " of a run's output]");
    leftOut_ = 0;
  }
}

}  // namespace app
