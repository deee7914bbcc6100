#pragma once
// Everything the wizard's update receives, and the commands it hands back: plain
// values that say what to ask the backend (or what to read of the runs the
// repository keeps) and which message answers, carried out by the application.
//
// Every job has an identity, a number the model hands out: its query carries
// it and so does the message that answers, so that the answer of a job that
// was cancelled meanwhile can be told from the one awaited.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "records/records.hpp"
#include "tui/events.hpp"

namespace wizard {

// The identity of one job; the model numbers them as they start.
using JobID = std::uint64_t;

// The result of a plan, restore plan or diff job.
struct previewMsg {
  std::string content;
  std::optional<base::Error> err;
  JobID job = 0;
};

struct backupsMsg {
  std::vector<records::backupChoice> choices;
  std::optional<base::Error> err;
  JobID job = 0;
};

struct proposalsMsg {
  std::vector<records::proposalChoice> choices;
  std::optional<base::Error> err;
  JobID job = 0;
};

// One past run of the repository, as the run list shows it: the application
// reads its record and words the time and the duration.
struct runChoice {
  std::string id;
  std::string when;      // the local date and time it started
  std::string workflow;  // e.g. "restore"
  std::string outcome;   // "succeeded", "failed", "cancelled" or "running"
  std::string duration;  // as the step lines say it: "1 min 12 s"
  bool readable = true;  // false: its record could not be read; only `id` and `when` hold
  bool operator==(const runChoice&) const = default;
};

// The past runs, newest first.
struct runsMsg {
  std::vector<runChoice> choices;
  std::optional<base::Error> err;
  JobID job = 0;
};

using Msg = std::variant<tui::KeyEvent, tui::WindowSize, previewMsg, backupsMsg, proposalsMsg, runsMsg>;

// The plan of a selection; answered by a previewMsg.
struct planQuery {
  records::selection selection;
  JobID job = 0;
  bool operator==(const planQuery&) const = default;
};

// The restore plan of one backup; answered by a previewMsg.
struct backupPlanQuery {
  std::string backupID;
  JobID job = 0;
  bool operator==(const backupPlanQuery&) const = default;
};

// The diff of one proposal; answered by a previewMsg.
struct proposalDiffQuery {
  std::string proposalID;
  JobID job = 0;
  bool operator==(const proposalDiffQuery&) const = default;
};

// The backup list; answered by a backupsMsg.
struct backupsQuery {
  JobID job = 0;
  bool operator==(const backupsQuery&) const = default;
};

// The proposal list; answered by a proposalsMsg.
struct proposalsQuery {
  JobID job = 0;
  bool operator==(const proposalsQuery&) const = default;
};

// The past runs of the repository; answered by a runsMsg.
struct runsQuery {
  JobID job = 0;
  bool operator==(const runsQuery&) const = default;
};

// The transcript of one past run; answered by a previewMsg.
struct transcriptQuery {
  std::string runID;
  JobID job = 0;
  bool operator==(const transcriptQuery&) const = default;
};

// Ends the run of job `job` at once, with whatever it started; should it still
// answer, the answer is dropped.
struct cancelJob {
  JobID job = 0;
  bool operator==(const cancelJob&) const = default;
};

// Nothing, quit, one query run in the background (of the backend, or of the
// runs kept in the repository), or the end of one.
using Cmd = std::variant<std::monostate, tui::Quit, planQuery, backupPlanQuery, proposalDiffQuery, backupsQuery,
                         proposalsQuery, runsQuery, transcriptQuery, cancelJob>;

}  // namespace wizard
