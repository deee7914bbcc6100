#pragma once
// Where a workflow run is kept: its transcript and its record under
// local/ombrel/runs/ of the repository, Ombrel's own corner of local/.
#include <optional>
#include <string>
#include <vector>

#include "app/files.hpp"
#include "base/result.hpp"
#include "records/records.hpp"

namespace app {

// How many runs the folder keeps, the newest.
inline constexpr std::size_t kRunsKept = 20;

// "local/ombrel/runs", relative to the repository.
std::string runsFolder();
// "local/ombrel/runs/ID.log" and "local/ombrel/runs/ID.json", relative.
std::string transcriptPath(const std::string& runID);
std::string recordPath(const std::string& runID);

// The ids of the runs in `repo` that have a record, oldest first (run ids
// sort by their time).
std::vector<std::string> runIDs(const std::string& repo);
// The same, or why the folder cannot be read; no folder is no run.
base::Result<std::vector<std::string>> readRunIDs(const std::string& repo);

// Reads a run's record.
base::Result<records::run> readRun(const std::string& repo, const std::string& runID);

// Writes a run's record (0600), whole or not at all.
base::Status writeRun(const std::string& repo, const records::run& run, std::optional<Owner> owner);

// Removes the oldest runs' records and transcripts so that, with one more
// to come, the folder keeps kRunsKept; `keep` is never removed.
void pruneRuns(const std::string& repo, const std::string& keep);

}  // namespace app
