#pragma once
// One workflow run, step by step: the line before and after each step, its
// transcript, its record, and the steps themselves on a pseudo-terminal
// relayed to the user's terminal or on pipes.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/files.hpp"
#include "app/transcript.hpp"
#include "backend/backend.hpp"
#include "records/records.hpp"

namespace app {

class StopSignals;

using Outcome = std::optional<backend::ProcessError>;

// One step of a workflow as planned before any runs; a step with a note only
// prints it.
struct PlannedStep {
  std::string option;
  backend::Sudo sudo = backend::Sudo::no;
  std::vector<std::string> extra;
  std::string note;
};
using Plan = std::vector<PlannedStep>;

// What a step does, in words: "install packages (sudo)".
std::string stepTitle(std::string_view option, bool sudo, const std::vector<std::string>& extra,
                      backend::RootBy rootBy);
// "0.4 s", "12 s", "1 min 12 s", "2 h 5 min".
std::string durationText(std::chrono::milliseconds duration);
// The outcome of a step as its line says it: "done in 12 s", "failed after
// 12 s: exit status 1", "cancelled after 3 s".
std::string outcomeText(const Outcome& outcome, std::chrono::milliseconds duration);
// A command line as a person would type it: words with blanks or quotes
// between single quotes.
std::string shownCommand(const backend::CommandLine& command);

// Everything a run is set up with.
struct RunSetup {
  std::string repo;
  std::string selectionPath;  // what the steps are given with --selection
  records::run record;        // its steps planned, each "not run"
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  std::optional<Owner> owner;
  const StopSignals* stop = nullptr;
  backend::RootBy rootBy = backend::RootBy::sudo;
};

class WorkflowRun {
 public:
  // Creates the runs folder and the transcript and writes the record; a
  // failure there is one line on `err` and the run goes on without it.
  explicit WorkflowRun(RunSetup setup);
  ~WorkflowRun();

  // Writes the transcript's header: `title` lines (the version, the
  // repository, the workflow...), then `sections` as given.
  void header(const std::string& text);

  // Whether a signal asked the program to end: no step starts after that.
  bool stopping() const;

  // Runs the recorded steps from `from` on, up to the first failure; returns
  // it with the step's index.
  std::pair<Outcome, std::size_t> steps(std::size_t from);
  // The summary step, with the workflow's name and the failure if any.
  Outcome summary(const std::vector<std::string>& arguments);
  // Records how the run ended and prints the closing lines: the
  // transcript's place, and where to resume after a failure or a cancel.
  void finish(const std::string& outcome, std::optional<std::size_t> resumeFrom);

  const records::run& record() const { return setup_.record; }

 private:
  Outcome runOne(std::string_view title, const backend::CommandLine& command);
  void saveRecord();
  std::string accent(const std::string& line) const;

  RunSetup setup_;
  std::unique_ptr<Transcript> transcript_;
  bool recorded_ = false;
  bool colour_ = false;
  std::chrono::steady_clock::time_point began_;
  std::int64_t secondsBefore_ = 0;
};

}  // namespace app
