// The background jobs. Each captures only what it reads (the repository, the
// selection or an id) so that making one stays cheap however long the lists are.
#include "wizard/jobs.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

#include "backend/backend.hpp"
#include "records/json.hpp"

namespace wizard {
namespace {

std::string trimmed(std::string_view s) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  std::size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = s.find_last_not_of(blanks);
  return std::string(s.substr(first, last - first + 1));
}

previewMsg runForText(const std::string& repo, std::vector<std::string> options) {
  backend::Captured run = backend::capture(backend::query(repo, std::move(options)), backend::Capture::combined);
  previewMsg msg{std::move(run.output), std::nullopt};
  if (run.error) msg.err = base::Error{run.error->text};
  return msg;
}

// Runs a listing and decodes it with `decode`. A failed run reports what the
// script printed; when it printed nothing, the process error says what happened,
// so a crash never reads as an empty list.
template <class Message, class Decode>
Message runForList(const std::string& repo, const char* option, Decode decode) {
  backend::Captured run = backend::capture(backend::query(repo, {option}), backend::Capture::combined);
  Message msg;
  if (run.error) {
    std::string text = trimmed(run.output);
    if (text.empty()) text = run.error->text;
    msg.err = base::Error{std::move(text)};
    return msg;
  }
  auto decoded = decode(run.output);
  msg.choices = std::move(decoded.value);
  msg.err = std::move(decoded.error);
  return msg;
}

std::string temporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') return "/tmp";
  return dir;
}

base::Status writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::Error{std::string("writing the temporary selection file: ") + std::strerror(errno)};
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

// Removes the temporary file by its name when the job ends, however it ends.
class RemoveOnExit {
 public:
  explicit RemoveOnExit(std::string path) : path_(std::move(path)) {}
  RemoveOnExit(const RemoveOnExit&) = delete;
  RemoveOnExit& operator=(const RemoveOnExit&) = delete;
  ~RemoveOnExit() { ::unlink(path_.c_str()); }

 private:
  std::string path_;
};

previewMsg planFor(const std::string& repo, const records::selection& selection) {
  std::string dir = temporaryDirectory();
  std::string path = dir + "/ombrel-selection-XXXXXX.json";
  // mkstemps creates the file with O_EXCL and mode 0600, so an existing file or
  // a planted symbolic link is never opened.
  int fd = ::mkstemps(path.data(), static_cast<int>(std::string_view(".json").size()));
  if (fd < 0) {
    return {"", base::Error{"creating a temporary selection file in " + dir + ": " + std::strerror(errno)}};
  }
  RemoveOnExit removal(path);
  base::Status written = writeAll(fd, records::encodeCompact(selection));
  ::close(fd);
  if (written) return {"", std::move(written)};
  return runForText(repo, {"--plan", "--selection", path});
}

}  // namespace

Cmd makePreview(const model& m) {
  return tui::Job<Msg>([repo = m.repo, selection = m.selection]() -> Msg { return planFor(repo, selection); });
}

Cmd backupPreview(const model& m) {
  return tui::Job<Msg>([repo = m.repo, id = m.backupID]() -> Msg {
    return runForText(repo, {"--backup-plan", id});
  });
}

Cmd proposalPreview(const model& m) {
  return tui::Job<Msg>([repo = m.repo, id = m.proposalID]() -> Msg {
    return runForText(repo, {"--proposal-plan", id});
  });
}

Cmd loadBackups(const model& m) {
  return tui::Job<Msg>([repo = m.repo]() -> Msg {
    return runForList<backupsMsg>(repo, "--list-backups",
                                  [](std::string_view json) { return records::decodeBackups(json); });
  });
}

Cmd loadProposals(const model& m) {
  return tui::Job<Msg>([repo = m.repo]() -> Msg {
    return runForList<proposalsMsg>(repo, "--list-proposals",
                                    [](std::string_view json) { return records::decodeProposals(json); });
  });
}

}  // namespace wizard
