#pragma once
// Helpers for driving the built program end to end: a scratch copy of a fake
// backend repository, the calls its backend recorded, and a wizard in a
// pseudo-terminal with waits for what a person would see.
#include <sys/types.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.hpp"
#include "support/pty_process.hpp"

namespace e2e {

namespace keys = testsupport::keys;
using testsupport::PtyProcess;
using testsupport::VirtualScreen;

// The accent colour of the header and the cursor row.
inline const testsupport::Colour accent = testsupport::Colour::rgbColour(157, 143, 217);

// One run of the fake backend: "sudo" or "user" and the arguments after the
// script's path; for the selection file a plan run was given, "plan-selection"
// and the file's bytes.
struct Call {
  std::string who;
  std::vector<std::string> args;
};

// A fresh copy of the fake repository in a scratch directory, with its own
// call log, pid folder and TMPDIR. Removed with everything in it at the end.
class Repo {
 public:
  Repo();
  Repo(const Repo&) = delete;
  Repo& operator=(const Repo&) = delete;

  const std::string& path() const { return repo_; }
  std::string selectionPath() const { return repo_ + "/local/selection.json"; }
  const std::string& tmpDir() const { return tmp_; }

  // Sets a variable of the fake backend (E2E_SLOW, E2E_FAIL, ...) for the next launch.
  void set(const std::string& name, const std::string& value) { extra_[name] = value; }

  testsupport::LaunchOptions launch(int width = 80, int height = 24) const;

  // Every recorded call, in order.
  std::vector<Call> calls() const;
  // The recorded workflow steps: the calls that carry a run id.
  std::vector<Call> steps() const;
  // Polls until the slow `option` (e.g. "--plan") has written its pid.
  std::optional<pid_t> waitForPid(std::string_view option) const;

 private:
  testsupport::ScratchDir root_{"e2e"};
  std::string repo_, tmp_, pids_, log_;
  std::map<std::string, std::string> extra_;
};

// The wizard in a pseudo-terminal.
class Wizard {
 public:
  explicit Wizard(const Repo& repo, int width = 80, int height = 24);

  PtyProcess term;

  // Waits until the header names the stage `title`.
  testing::AssertionResult waitStage(std::string_view title);
  // Waits until `text` shows somewhere on the screen.
  testing::AssertionResult waitText(std::string_view text);
  // Types `key`, then waits until the stage `title` shows.
  testing::AssertionResult pressToStage(std::string_view key, std::string_view title);
  // Types `key`, then waits until the cursor row shows `label`.
  testing::AssertionResult pressToCursor(std::string_view key, std::string_view label);
  // Types Space, then waits until the row `label` shows the box `box` ("[✓]" or "[ ]").
  testing::AssertionResult toggle(std::string_view label, std::string_view box);
  // Walks from the first stage to the final preview with the rows as they are.
  testing::AssertionResult walkToPreview();

  // Types `bytes`, then waits until the program has read them from the
  // terminal, so that the next key arrives as an event of its own.
  testing::AssertionResult sendAndDrain(std::string_view bytes);

  // The index of the screen row holding the cursor mark, or -1.
  int cursorRow();
  // The exit status of a normal exit, or -1 (with a failure) otherwise.
  int exitStatus();
  // What the program wrote after leaving the alternate screen, as plain text.
  std::string after() { return term.normalScreenText(); }
};

// Polls until no process `pid` runs any more (gone, or a zombie nobody has
// reaped yet).
bool processGone(pid_t pid);

using testsupport::modeOf;
using testsupport::readFile;
bool exists(const std::string& path);
// Names in `directory`, sorted.
std::vector<std::string> list(const std::string& directory);

// Arguments of a workflow step after "--run-id <id>"; empty for other calls.
std::vector<std::string> stepOptions(const Call& call);
// The run id a step was given.
std::string runIDOf(const Call& call);

// `text` without the lines a workflow run writes around its steps (where the
// run stands, each step's outcome, the transcript's place and how to
// resume), which the run tests check: what is left is what the steps and the
// outcome wrote.
std::string withoutRunLines(const std::string& text);

// "who arg arg ..." for failure messages and compact comparisons.
std::string describe(const Call& call);
std::vector<std::string> describe(const std::vector<Call>& calls);

}  // namespace e2e
