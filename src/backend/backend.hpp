#pragma once
// The backend script's command lines, as pure functions, and the one place that
// spawns child processes: argument vectors only, never a shell.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

// A program found through PATH and its arguments (argv[1..]). It inherits
// our environment, with `environment` ("NAME=value" each) set over it.
struct CommandLine {
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::string> environment{};
  bool operator==(const CommandLine&) const = default;
};

enum class Sudo { no, yes };

// How the steps that need root get it.
enum class RootBy {
  sudo,     // through the program sudo
  direct,   // already root and no sudo to be had: the same command line without the sudo word
  missing,  // neither: a step that needs root cannot run
};

// sudo when `sudoFound`, whoever we are: where sudo is there nothing changes,
// also for root. Otherwise direct for root, missing for anyone else.
RootBy rootBy(bool root, bool sudoFound);

// Whether the PATH search that starts children finds `program` as an
// executable regular file.
bool foundOnPath(const std::string& program);

// rootBy for this process: its effective user and sudo on its PATH.
RootBy rootByHere();

// The backend script, relative to a repository's root, and what runs it.
inline constexpr std::string_view kScript = "lib/rice.py";
inline constexpr std::string_view kInterpreter = "python3";

// The options of the read-only queries, and those every workflow step takes.
namespace option {
inline constexpr std::string_view catalog = "--catalog";
inline constexpr std::string_view plan = "--plan";
inline constexpr std::string_view selection = "--selection";
inline constexpr std::string_view listBackups = "--list-backups";
inline constexpr std::string_view listProposals = "--list-proposals";
inline constexpr std::string_view backupPlan = "--backup-plan";
inline constexpr std::string_view proposalPlan = "--proposal-plan";
inline constexpr std::string_view runID = "--run-id";
}  // namespace option

// A query as a report names it, whatever the repository:
// "python3 lib/rice.py" and ` arguments` when there are any.
std::string shownQuery(std::string_view arguments = {});

// `repo` joined with "lib/rice.py".
std::string scriptPath(std::string_view repo);
// python3 <script> <options...>
CommandLine query(std::string_view repo, std::vector<std::string> options);
// A workflow step: [sudo] python3 <script> --selection <selectionPath> --run-id <runID>
// <option> <extra...>. A step under sudo drops the sudo word when `by` is
// direct.
CommandLine step(std::string_view repo, std::string_view selectionPath, std::string_view runID,
                 std::string_view option, Sudo sudo, const std::vector<std::string>& extra,
                 RootBy by = RootBy::sudo);

// `command` with the variables `settings` ("NAME=value" each) set for the
// backend: a step under sudo gets them as sudo's own arguments before
// python3, since sudo does not hand our environment on; any other step in the
// environment it inherits.
CommandLine withEnvironment(CommandLine command, const std::vector<std::string>& settings);

// Why a child failed. `text` is one of the fixed forms: "exit status N",
// "signal: NAME", or the reason it could not start. `exitStatus` is set only for
// a normal exit with a non-zero status.
struct ProcessError {
  std::string text;
  std::optional<int> exitStatus;
  bool operator==(const ProcessError&) const = default;
};

enum class Capture {
  standardOutput,  // stdout captured; stderr captured and dropped
  combined,        // stdout and stderr captured together, in the order written
};

// The most a captured run may print on the stream it keeps (standard output,
// or both streams as one text) before it is ended and fails: far above any
// real answer, low enough that a backend printing without end cannot take
// all memory. Standard error beside standard output is never a failure: only
// its tail is kept.
inline constexpr std::size_t kCatalogueOutputLimit = std::size_t{256} << 20;
// A plan, a restore plan, a diff.
inline constexpr std::size_t kTextOutputLimit = std::size_t{256} << 20;
// The backup and proposal lists.
inline constexpr std::size_t kListOutputLimit = std::size_t{64} << 20;

// The failure of a run whose output passed `limit`: "the output passed the
// limit of 256 MiB and the run was ended".
std::string outputLimitText(std::size_t limit);

// What a captured run printed, and its failure if any. The output is kept in
// every case but one: past the limit it is dropped, a part being no answer.
struct Captured {
  std::string output;
  // Standard error in `Capture::standardOutput` mode: its last 64 KiB.
  std::string errors;
  std::optional<ProcessError> error;
  // The signal number read from the cancel descriptor, or 0.
  int cancelledBy = 0;
  // The run was ended at its time limit.
  bool timedOut = false;
};

// A cancel descriptor, where one is taken, is readable when the run must end;
// each byte on it is the number of the signal that asked for it.

// Runs `command` with stdin on /dev/null, in a session (and so a process group)
// of its own without a controlling terminal, and killed if we die. Waits until
// the child has ended and its pipes are closed, or half a second after it has
// ended if something it left behind still holds them; then ends whatever it
// left in its group. A cancel ends the whole group (SIGTERM, then SIGKILL), and
// so does output past `limit` bytes, which fails with outputLimitText, and a
// run still going after `timeLimit` (counted from the start), which sets
// `timedOut`. The memory taken stays within the limit and a little more. Safe
// to call from several threads at once.
Captured capture(const CommandLine& command, Capture how, int cancel = -1,
                 std::size_t limit = kTextOutputLimit,
                 std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);

// Ends every child that `capture` is still waiting for (the whole process
// group), so nothing keeps running once the wizard is gone.
void endCapturedChildren();

// Makes this process the one that inherits its orphaned descendants (Linux),
// so that what a backend started stays findable for endDescendants even after
// it left the group or the session. `false` hands orphans to the system again.
void adoptOrphans(bool on);

// Ends every process descended from this one that still runs: SIGTERM, then
// SIGKILL after a short grace.
void endDescendants();

// Runs `command` on the terminal (our own stdin, stdout and stderr) in our
// process group, in the foreground, and waits. SIGINT and SIGQUIT are ignored
// by us meanwhile, so a Ctrl+C cancels the step, not us; the child starts with
// default dispositions. A cancel passes its signal on to the step and what it
// started, and kills them if they still run a few seconds later.
std::optional<ProcessError> runAttached(const CommandLine& command, int cancel = -1);

}  // namespace backend
