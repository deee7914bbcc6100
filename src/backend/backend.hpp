#pragma once
// The backend script's command lines, as pure functions, and the one place that
// spawns child processes: argument vectors only, never a shell.
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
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
// The workflow steps and what they take.
inline constexpr std::string_view checkConfigs = "--check-configs";
inline constexpr std::string_view installPackages = "--install-packages";
inline constexpr std::string_view installFlatpaks = "--install-flatpaks";
inline constexpr std::string_view applyConfigs = "--apply-configs";
inline constexpr std::string_view update = "--update";
inline constexpr std::string_view deployBootloader = "--deploy-bootloader";
inline constexpr std::string_view enableServices = "--enable-services";
inline constexpr std::string_view restoreBackup = "--restore-backup";
inline constexpr std::string_view acceptProposal = "--accept-proposal";
inline constexpr std::string_view saveDevice = "--save-device";
inline constexpr std::string_view summary = "--summary";
inline constexpr std::string_view workflow = "--workflow";
inline constexpr std::string_view executionError = "--execution-error";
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

// What a workflow step wrote, as it arrives: the bytes, and whether they came
// on its standard error (pipes only: on a terminal everything is one stream).
using StepOutput = std::function<void(std::string_view bytes, bool errors)>;

// The user's terminal, for a step run on a pseudo-terminal of ours. The
// caller owns the user's terminal's modes (raw while the step runs, so that
// every key reaches the step); the relay only reads its window size.
struct Relay {
  int keys = -1;    // read: every byte goes to the step
  int screen = -1;  // gets every byte the step writes, at once
  // The settings the step's terminal starts with: the user's own, as they
  // were before raw mode.
  termios modes{};
  // Ctrl+Z typed while the step's terminal makes signals of its keys: the
  // step and what it started are stopped, then this stops the whole run and
  // returns once continued; the step goes on after it.
  std::function<void()> suspend;
  // We were continued after a stop from outside: the caller's modes again.
  std::function<void()> resumed;
};

// Where a workflow step's output goes and who else sees it.
struct StepStreams {
  // On a pseudo-terminal relayed to the user's when set; otherwise the step's
  // standard output and error are pipes, copied to `output` and `errors`,
  // and its standard input is ours.
  std::optional<Relay> relay;
  int output = 1;
  int errors = 2;
  // Sees every byte the step wrote, after it was passed on.
  StepOutput seen;
};

// How long the output of a step that has ended may take to arrive when
// something it left behind (a background process) still holds its terminal
// or pipes; the step's own output written before it ended is read whatever
// the grace.
inline constexpr std::chrono::milliseconds kStepDrainGrace{500};

// Runs a workflow step and waits until it has ended and everything it wrote
// has been passed on, or kStepDrainGrace after it ended.
//
// On a relay the step leads a session of its own on a pseudo-terminal of
// ours: same window size (a SIGWINCH notice on `cancel` passes a new one on),
// same environment, every key typed reaches it, so a Ctrl+C becomes its
// interrupt. With pipes it stays in our process group (a Ctrl+C at a terminal
// reaches it as it reaches us). Either way SIGINT and SIGQUIT are ignored by
// us meanwhile.
//
// `cancel` carries signal numbers: SIGWINCH and SIGCONT are news (a new
// window size, a continue after a stop); any other is passed on to the step
// and what it started, which are killed if they still run a few seconds
// later. The child starts with default dispositions.
std::optional<ProcessError> runStep(const CommandLine& command, const StepStreams& streams, int cancel = -1);

}  // namespace backend
