/*
 * Runs a workflow's recorded steps one after another through the backend. Each step gets an
 * accented title line before it and an outcome line after it, and both are mirrored into a
 * Transcript together with the command, the start time and the step's output. WorkflowRun owns the
 * RunSetup, and its records::run is updated after every step (seconds, outcome, error) and
 * rewritten by saveRecord. The constructor comes first: it creates the runs folder, calls
 * pruneRuns, opens the transcript and writes the record. steps and summary then go through runOne,
 * and finish writes the final outcome. When standard input and the output are one terminal in the
 * foreground, the step's terminal is relayed to it in raw mode.
 */
#include "app/steps.hpp"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "app/output.hpp"
#include "app/run_record.hpp"
#include "app/stop_signals.hpp"
#include "tui/colours.hpp"
#include "tui/relay_modes.hpp"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;
using backend::ProcessError;

// accent wraps each title and outcome line between these two sequences, and only when colour_
// allows it.
constexpr std::string_view kAccent = "\x1b[38;2;157;143;217m";
constexpr std::string_view kPlain = "\x1b[0m";
constexpr std::string_view kServiceScope = "OMBREL_SERVICE_SCOPE";

// The time of day in UTC, "08:15:02 UTC".
std::string timeOfDay() {
  // gmtime_r fills the local struct rather than shared static storage. The 32-byte buffer holds
  // the 12 characters of "08:15:02 UTC" and its terminator with room to spare.
  const time_t now = ::time(nullptr);
  struct tm utc {};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%H:%M:%S UTC", &utc);
  return text;
}

// Only an exact match counts; stepTitle uses it to tell an update from a plain apply of the
// configs.
bool hasWord(const std::vector<std::string>& words, std::string_view word) {
  for (const std::string& w : words)
    if (w == word) return true;
  return false;
}

// Only the first extra word is named, after a blank: "restore backup" with {"b1", "b2"} reads
// "restore backup b1", and with no words nothing is added.
std::string firstOr(const std::vector<std::string>& words) { return words.empty() ? "" : " " + words.front(); }

// Whole milliseconds on the steady clock, which changes to the wall clock do not move.
std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Whether the steps get a pseudo-terminal: keys and screen are one terminal,
// and we are its foreground (in the background raw mode would stop us).
bool relayable(std::FILE* out) {
  return ::isatty(STDIN_FILENO) && ::isatty(::fileno(out)) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

}  // namespace

std::string stepTitle(std::string_view option, bool sudo, const std::vector<std::string>& extra,
                      backend::RootBy rootBy) {
  std::string title;
  // Each known option maps to fixed words, and services say system or user by sudo. Any other
  // option falls back to itself without its leading dashes, so "--frobnicate" becomes
  // "frobnicate", while an option made only of dashes is kept whole.
  if (option == backend::option::checkConfigs) title = "check configs";
  else if (option == backend::option::installPackages) title = "install packages";
  else if (option == backend::option::installFlatpaks) title = "install Flatpaks";
  else if (option == backend::option::enableServices) title = sudo ? "enable system services" : "enable user services";
  else if (option == backend::option::applyConfigs) title = hasWord(extra, backend::option::update) ? "update configs" : "apply configs";
  else if (option == backend::option::deployBootloader) title = "deploy the bootloader";
  else if (option == backend::option::restoreBackup) title = "restore backup" + firstOr(extra);
  else if (option == backend::option::acceptProposal) title = "accept proposal" + firstOr(extra);
  else if (option == backend::option::saveDevice) title = "save the device preset" + firstOr(extra);
  else if (option == backend::option::summary) title = "write the combined report";
  else title = std::string(option.substr(option.find_first_not_of('-') == std::string_view::npos ? 0 : option.find_first_not_of('-')));
  // The "(sudo)" mark is added only when the step runs as root and root is reached through sudo;
  // with another RootBy the title stays plain.
  if (sudo && rootBy == backend::RootBy::sudo) title += " (sudo)";
  return title;
}

std::string durationText(std::chrono::milliseconds duration) {
  // A negative duration is shown as zero.
  const long long ms = duration.count() < 0 ? 0 : duration.count();
  // Under ten seconds shows tenths, truncated: 4380 ms is 43 tenths, "4.3 s", and 2050 ms is 20
  // tenths, shown as "2 s" without ".0". After that come whole seconds, then minutes and seconds
  // (75000 ms gives "1 min 15 s"), then hours and minutes without seconds (7500 s gives "2 h 5
  // min").
  if (ms < 10000) {
    const long long tenths = ms / 100;
    return tenths % 10 == 0 ? std::to_string(tenths / 10) + " s"
                            : std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
  }
  const long long seconds = ms / 1000;
  if (seconds < 60) return std::to_string(seconds) + " s";
  if (seconds < 3600) return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds % 3600 / 60) + " min";
}

std::string outcomeText(const Outcome& outcome, std::chrono::milliseconds duration) {
  if (!outcome) return "done in " + durationText(duration);
  // Exit status 130 is reported as a cancel and not a failure; every other error carries its text.
  if (outcome->exitStatus == 130) return "cancelled after " + durationText(duration);
  return "failed after " + durationText(duration) + ": " + outcome->text;
}

std::string shownCommand(const backend::CommandLine& command) {
  std::string shown;
  auto add = [&shown](const std::string& word) {
    if (!shown.empty()) shown.push_back(' ');
    // A non-empty word with none of these shell characters is shown as it is. Any other word, the
    // empty one included, goes between single quotes.
    const bool plain = !word.empty() && word.find_first_of(" \t\n'\"\\$`*?[]{}()<>|&;#~") == std::string::npos;
    if (plain) {
      shown += word;
      return;
    }
    shown.push_back('\'');
    // An inner quote closes the quoting, adds an escaped quote and reopens, so it's becomes
    // 'it'\''s' and a POSIX shell reads back the same word.
    for (char c : word) shown += c == '\'' ? std::string("'\\''") : std::string(1, c);
    shown.push_back('\'');
  };
  add(command.program);
  for (const std::string& word : command.arguments) add(word);
  return shown;
}

// secondsBefore_ keeps what a resumed record already counted, so saveRecord adds this run's time
// to it. Colour needs out to be a terminal, NO_COLOR not to refuse it and TERM not to be dumb.
WorkflowRun::WorkflowRun(RunSetup setup) : setup_(std::move(setup)), began_(Clock::now()) {
  secondsBefore_ = setup_.record.Seconds;
  const char* noColor = std::getenv("NO_COLOR");
  colour_ = ::isatty(::fileno(setup_.out)) && !tui::colourRefused(noColor) && !tui::dumbTerminal(std::getenv("TERM"));
  const std::string folder = setup_.repo + "/" + runsFolder();
  // Without the folder, transcript_ stays null, which every later use checks. Later record
  // failures are then not printed, since this line already told of the trouble.
  if (base::Status made = makeDirectories(folder, setup_.owner); !made.ok()) {
    std::fprintf(setup_.err, "The transcript %s is incomplete: %s\n", transcriptPath(setup_.record.ID).c_str(),
                 made.error().text.c_str());
    return;
  }
  pruneRuns(setup_.repo, setup_.record.ID);
  transcript_ = std::make_unique<Transcript>(setup_.repo + "/" + transcriptPath(setup_.record.ID),
                                             transcriptPath(setup_.record.ID), setup_.err, setup_.owner);
  // Written at once, so the planned steps are on disk before any of them starts.
  saveRecord();
}

WorkflowRun::~WorkflowRun() = default;

// Splits at line feeds into transcript lines: "a\n\nb" gives "a", "" and "b", a final line feed
// adds no empty line, and an empty text writes nothing.
void WorkflowRun::header(const std::string& text) {
  if (!transcript_) return;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    transcript_->line(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

// A run without StopSignals never stops; otherwise any signal number other than 0 counts.
bool WorkflowRun::stopping() const { return setup_.stop != nullptr && setup_.stop->received() != 0; }

void WorkflowRun::saveRecord() {
  // Whole seconds since construction are added to the seconds of earlier runs of the same record.
  setup_.record.Seconds = secondsBefore_ + std::chrono::duration_cast<std::chrono::seconds>(since(began_)).count();
  if (base::Status saved = writeRun(setup_.repo, setup_.record, setup_.owner); !saved.ok()) {
    if (recorded_ || !transcript_) {
      // Said once: the run goes on without its record.
    } else {
      std::fprintf(setup_.err, "The run's record %s is incomplete: %s\n", recordPath(setup_.record.ID).c_str(),
                   saved.error().text.c_str());
    }
    // recorded_ tells whether the latest save succeeded; finish prints the resume hint only when
    // it did.
    recorded_ = false;
    return;
  }
  recorded_ = true;
}

std::string WorkflowRun::accent(const std::string& line) const {
  if (!colour_) return line;
  // The depth is read from the environment on each call and handed to withColours together with
  // the accented line.
  const tui::ColourDepth depth =
      tui::colourDepth(std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("NO_COLOR"));
  return tui::withColours(std::string(kAccent) + line + std::string(kPlain), depth);
}

Outcome WorkflowRun::runOne(std::string_view title, const backend::CommandLine& command) {
  const std::string before = std::string(title);
  std::fprintf(setup_.out, "%s\n", accent(before).c_str());
  if (transcript_) {
    transcript_->line("");
    transcript_->line(before);
    transcript_->line("Command: " + shownCommand(command));
    transcript_->line("Started: " + timeOfDay());
  }
  // The step writes straight to the same descriptors, so our buffered lines are flushed first;
  // otherwise they could appear after its output.
  flushOutput(setup_.out);
  std::fflush(setup_.err);

  // Set by the callback whenever the step's latest bytes, on either stream, end without a line
  // feed.
  bool lineOpen = false;
  backend::StepStreams streams;
  streams.output = ::fileno(setup_.out);
  streams.errors = ::fileno(setup_.err);
  streams.seen = [this, &lineOpen](std::string_view bytes, bool errors) {
    if (transcript_) transcript_->output(bytes, errors);
    if (!bytes.empty()) lineOpen = bytes.back() != '\n';
  };
  std::unique_ptr<tui::RelayModes> modes;
  // If raw mode cannot be entered, the step runs without a relay.
  if (relayable(setup_.out)) {
    if (base::Result<std::unique_ptr<tui::RelayModes>> raw = tui::RelayModes::enter(STDIN_FILENO)) {
      modes = std::move(raw).value();
      // The suspend and again callbacks hold a raw pointer, which stays valid because modes is
      // reset only after runStep returns.
      tui::RelayModes* held = modes.get();
      streams.relay = backend::Relay{STDIN_FILENO, ::fileno(setup_.out), held->saved(),
                                     [held] { held->suspend(); }, [held] { static_cast<void>(held->again()); }};
    }
  }
  const Clock::time_point start = Clock::now();
  // Without StopSignals the step gets -1, so no cancel descriptor.
  Outcome outcome = backend::runStep(command, streams, setup_.stop != nullptr ? setup_.stop->fd() : -1);
  const std::chrono::milliseconds took = since(start);
  // The terminal's modes are put back before our closing line is printed. A failure to do so is
  // one line on err, and the step's outcome stands.
  if (modes) {
    if (base::Status restored = modes->leave(); !restored.ok())
      std::fprintf(setup_.err, "%s\n", restored.error().text.c_str());
    modes.reset();
  }
  if (transcript_) transcript_->endOutput();
  // A step that ended in the middle of a line leaves ours on a line of its own.
  if (lineOpen) std::fputc('\n', setup_.out);
  // Keeps the title up to its first colon, so "Step 2 of 5: install packages" ends as "Step 2 of
  // 5: done in 12 s". A title without a colon is kept whole.
  const std::string after = before.substr(0, before.find(':')) + ": " + outcomeText(outcome, took);
  std::fprintf(setup_.out, "%s\n", accent(after).c_str());
  flushOutput(setup_.out);
  if (transcript_) transcript_->line(after);
  return outcome;
}

// The record is saved after each step. The first failure returns at once with its index, and
// success returns no outcome with the count. A stop noticed before a step returns a not-started
// error at that index and leaves that step's record as planned.
std::pair<Outcome, std::size_t> WorkflowRun::steps(std::size_t from) {
  std::vector<records::runStep>& steps = setup_.record.Steps;
  const std::size_t count = steps.size();
  for (std::size_t i = from; i < count; ++i) {
    records::runStep& step = steps[i];
    if (stopping()) return {ProcessError{"not started: the program is ending", {}}, i};
    const std::string title = "Step " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " +
                              stepTitle(step.Option, step.Sudo, step.Extra, setup_.rootBy);
    const Clock::time_point start = Clock::now();
    backend::CommandLine command = backend::step(setup_.repo, setup_.selectionPath, setup_.record.ID, step.Option,
                                                 step.Sudo ? backend::Sudo::yes : backend::Sudo::no, step.Extra,
                                                 setup_.rootBy);
    // The services step is told which services it enables: root's or the user's.
    if (step.Option == backend::option::enableServices) {
      command = backend::withEnvironment(std::move(command),
                                         {std::string(kServiceScope) + (step.Sudo ? "=system" : "=user")});
    }
    Outcome failed = runOne(title, command);
    // The time counts from before the command is built, so it includes runOne's own lines as well
    // as the step.
    step.Seconds = std::chrono::duration_cast<std::chrono::seconds>(since(start)).count();
    step.Outcome = !failed ? "done" : failed->exitStatus == 130 ? "cancelled" : "failed";
    // The error is cleared on success, so a step that failed in an earlier run of this record
    // loses its old text.
    step.Error = failed ? failed->text : "";
    saveRecord();
    if (failed) return {failed, i};
  }
  return {std::nullopt, count};
}

Outcome WorkflowRun::summary(const std::vector<std::string>& arguments) {
  if (stopping()) return ProcessError{"not started: the program is ending", {}};
  // The summary is not one of the record's steps: its outcome is returned to the caller and not
  // stored in the record.
  return runOne("Summary: " + stepTitle(backend::option::summary, false, {}, setup_.rootBy),
                backend::step(setup_.repo, setup_.selectionPath, setup_.record.ID, backend::option::summary, backend::Sudo::no,
                              arguments, setup_.rootBy));
}

void WorkflowRun::finish(const std::string& outcome, std::optional<std::size_t> resumeFrom) {
  // Saved first, so Seconds is current for the transcript's closing line.
  setup_.record.Outcome = outcome;
  saveRecord();
  if (transcript_) {
    transcript_->line("");
    transcript_->line("Outcome: " + outcome + " after " +
                      durationText(std::chrono::seconds(setup_.record.Seconds)));
    if (transcript_->opened())
      std::fprintf(setup_.err, "Transcript: %s\n", transcriptPath(setup_.record.ID).c_str());
  }
  // The step is numbered from 1: resumeFrom 2 prints "step 3". The hint is printed only when the
  // latest save of the record succeeded.
  if (resumeFrom && recorded_) std::fprintf(setup_.err, "Resume from step %zu: ombrel --resume\n", *resumeFrom + 1);
  std::fflush(setup_.err);
}

}  // namespace app
