#pragma once
// The past runs of a repository as the wizard lists them, and a run's
// transcript as the wizard shows it: read from the runs folder on a job's
// thread, never by the wizard itself.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/queries.hpp"
#include "app/transcript.hpp"
#include "base/result.hpp"
#include "wizard/messages.hpp"

namespace app {

// The runs kept in `repo`, newest first. A run whose record cannot be read is
// listed as unreadable, with the time its id names; only a folder that
// cannot be read is an error, and no folder is no run.
struct RunsAnswer {
  std::vector<wizard::runChoice> runs;
  std::optional<base::Error> err;
};
RunsAnswer pastRuns(const std::string& repo);

// "2025-03-01 09:15:02", the local date and time of a UTC time written as a
// record's start ("2025-03-01T08:15:02Z") or as a run id begins
// ("20250301T081502.123456789Z-42"); nothing when `utc` begins with neither.
std::optional<std::string> localTime(std::string_view utc);

// The most of a transcript the wizard shows: a run's whole transcript, with
// room for our own lines and a resumed run's beginning.
inline constexpr std::size_t kTranscriptShown = kTranscriptLimit + (std::size_t{8} << 20);

// The transcript of the run `runID`; past `limit` bytes, its beginning and a
// line that names the file for the rest.
TextAnswer transcriptOf(const std::string& repo, const std::string& runID, std::size_t limit = kTranscriptShown);

}  // namespace app
