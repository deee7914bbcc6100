/*
 * Keeps each run as a record (ID.json) and a transcript (ID.log) in the runs folder of the
 * repository. Listing scans that folder for record names and sorts their ids. readRun checks the
 * id, reads at most 1 MiB and decodes the record. writeRun replaces a record whole. pruneRuns
 * removes the oldest records and transcripts before a new run is kept.
 */
#include "app/run_record.hpp"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/errno_text.hpp"
#include "records/json.hpp"

namespace app {
namespace {

constexpr std::string_view kRecordEnd = ".json";
// A record is small: a selection and a few steps.
constexpr std::size_t kRecordLimit = std::size_t{1} << 20;

std::string joined(const std::string& repo, const std::string& relative) { return repo + "/" + relative; }

// A run id holds no slash and starts with no dot: it names a file of the folder.
bool plainName(std::string_view id) {
  // Rejects the empty name, ".", "..", hidden names and anything with a slash, so an id can only
  // name a file directly in the runs folder.
  return !id.empty() && id.front() != '.' && id.find('/') == std::string_view::npos;
}

}  // namespace

std::string runsFolder() { return "local/ombrel/runs"; }
std::string transcriptPath(const std::string& runID) { return runsFolder() + "/" + runID + ".log"; }
std::string recordPath(const std::string& runID) { return runsFolder() + "/" + runID + ".json"; }

base::Result<std::vector<std::string>> readRunIDs(const std::string& repo) {
  std::vector<std::string> ids;
  const std::string folder = joined(repo, runsFolder());
  // closedir is the deleter, so the folder is closed on every return. errno is read right after a
  // failed opendir, before any other call can change it.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) {
    // No folder yet: no run has been kept.
    if (errno == ENOENT) return ids;
    return base::Error{"Cannot read " + runsFolder() + ": " + base::errnoText(errno)};
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    // The size test requires at least one character before ".json", so a file named only ".json"
    // is skipped, as are transcripts and any other name.
    if (name.size() <= kRecordEnd.size() || !name.ends_with(kRecordEnd)) continue;
    const std::string_view id = name.substr(0, name.size() - kRecordEnd.size());
    if (plainName(id)) ids.emplace_back(id);
  }
  // Plain string order; the header says run ids sort by their time, which makes this oldest first.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Any failure to read the folder becomes an empty list here.
std::vector<std::string> runIDs(const std::string& repo) {
  base::Result<std::vector<std::string>> ids = readRunIDs(repo);
  return ids ? std::move(ids.value()) : std::vector<std::string>{};
}

base::Result<records::run> readRun(const std::string& repo, const std::string& runID) {
  if (!plainName(runID)) return base::Error{"No run '" + runID + "' in " + runsFolder() + "."};
  base::Result<std::string> text = readFile(joined(repo, recordPath(runID)), kRecordLimit);
  if (!text) {
    // A missing record reads as "no such run"; any other read failure passes its own error
    // through.
    if (::access(joined(repo, recordPath(runID)).c_str(), F_OK) != 0 && errno == ENOENT)
      return base::Error{"No run '" + runID + "' in " + runsFolder() + "."};
    return text.error();
  }
  records::Decoded<records::run> decoded = records::decodeRun(text.value());
  if (decoded.error) return base::Error{"Cannot read " + recordPath(runID) + ": " + decoded.error->text};
  return std::move(decoded.value);
}

base::Status writeRun(const std::string& repo, const records::run& run, std::optional<Owner> owner) {
  return replaceFile(joined(repo, recordPath(run.ID)), records::encodeRun(run), owner);
}

void pruneRuns(const std::string& repo, const std::string& keep) {
  std::vector<std::string> ids = runIDs(repo);
  // `keep` is taken out before counting, so it is neither counted nor removed. For example, with
  // 25 other ids, 25 + 1 − 20 = 6 of the oldest go, leaving 19 plus the run to come.
  std::erase(ids, keep);
  // The run to come takes one place.
  if (ids.size() + 1 <= kRunsKept) return;
  const std::size_t extra = ids.size() + 1 - kRunsKept;
  for (std::size_t i = 0; i < extra; ++i) {
    ::unlink(joined(repo, recordPath(ids[i])).c_str());
    ::unlink(joined(repo, transcriptPath(ids[i])).c_str());
  }
}

}  // namespace app
