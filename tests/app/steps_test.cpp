// The words around a workflow's steps, the transcript's bounds and the runs
// folder's upkeep.
#include "app/steps.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "app/run_record.hpp"
#include "app/transcript.hpp"
#include "support/files.hpp"

namespace {

using namespace std::chrono_literals;
using backend::ProcessError;
using backend::RootBy;

// Each row gives a backend option, whether it runs under sudo, its extra arguments and how root is
// reached, along with the title expected for it. "(sudo)" is added only when sudo is set and root
// goes through sudo. An "--update" extra turns "apply" into "update". Extras after the backup and
// preset options are appended as names. An unknown option falls back to itself without its leading
// dashes.
TEST(StepLines, WhatEachStepDoesInWords) {
  struct Case {
    std::string option;
    bool sudo;
    std::vector<std::string> extra;
    RootBy by;
    std::string title;
  };
  const Case cases[] = {
      {"--check-configs", false, {}, RootBy::sudo, "check configs"},
      {"--install-packages", true, {}, RootBy::sudo, "install packages (sudo)"},
      {"--install-packages", true, {}, RootBy::direct, "install packages"},
      {"--enable-services", true, {}, RootBy::sudo, "enable system services (sudo)"},
      {"--enable-services", false, {}, RootBy::sudo, "enable user services"},
      {"--apply-configs", false, {"--update"}, RootBy::sudo, "update configs"},
      {"--apply-configs", false, {}, RootBy::sudo, "apply configs"},
      {"--deploy-bootloader", true, {}, RootBy::sudo, "deploy the bootloader (sudo)"},
      {"--restore-backup", false, {"2025-03-01-configs"}, RootBy::sudo, "restore backup 2025-03-01-configs"},
      {"--save-device", false, {"lab"}, RootBy::sudo, "save the device preset lab"},
      {"--something-new", false, {}, RootBy::sudo, "something-new"},
  };
  for (const Case& c : cases) {
    // Names the option so that a failing row can be told apart from the others in the loop.
    SCOPED_TRACE(c.option);
    EXPECT_EQ(app::stepTitle(c.option, c.sudo, c.extra, c.by), c.title);
  }
}

// Each row pairs an outcome (no error, or a ProcessError with its text and optional code) and a
// duration with the expected sentence.
TEST(StepLines, OutcomesAndDurations) {
  struct Case {
    app::Outcome outcome;
    std::chrono::milliseconds took;
    std::string text;
  };
  // Under ten seconds the tenths are truncated, not rounded: 9990 ms gives 9.9 s, while 0 ms gives
  // a bare 0 s. From ten seconds on, whole seconds are shown, so 12300 ms gives 12 s. Past a
  // minute the text shows minutes and seconds. Past an hour it shows hours and minutes only:
  // 7,260,000 ms is 121 min, or 2 h 1 min. Code 130 reads as a cancel with no error text. A signal
  // with no code stays a failure.
  const Case cases[] = {
      {std::nullopt, 0ms, "done in 0 s"},
      {std::nullopt, 420ms, "done in 0.4 s"},
      {std::nullopt, 9990ms, "done in 9.9 s"},
      {std::nullopt, 12'300ms, "done in 12 s"},
      {std::nullopt, 72'000ms, "done in 1 min 12 s"},
      {std::nullopt, 7'260'000ms, "done in 2 h 1 min"},
      {ProcessError{"exit status 1", 1}, 12'000ms, "failed after 12 s: exit status 1"},
      {ProcessError{"signal: killed", {}}, 3'000ms, "failed after 3 s: signal: killed"},
      {ProcessError{"exit status 130", 130}, 3'000ms, "cancelled after 3 s"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::outcomeText(c.outcome, c.took), c.text);
}

// Plain words stay bare. A word with a space goes in single quotes. An embedded quote closes the
// quoting, is escaped and reopens it as '\''. An empty argument becomes '' so that it still shows.
TEST(StepLines, ACommandLineAsAPersonWouldTypeIt) {
  EXPECT_EQ(app::shownCommand({"sudo", {"python3", "/r/lib/rice.py", "--install-packages"}}),
            "sudo python3 /r/lib/rice.py --install-packages");
  EXPECT_EQ(app::shownCommand({"python3", {"--execution-error", "exit status 1", "it's", ""}}),
            "python3 --execution-error 'exit status 1' 'it'\\''s' ''");
}

// Past its limit a transcript leaves the steps' output out and says how
// much; our own lines still go in.
TEST(Transcript, BoundedAndSaysWhatWasLeftOut) {
  // The file is written into a scratch directory so that its content and mode can be read back
  // after the Transcript is destroyed at the end of the inner block.
  testsupport::ScratchDir dir;
  const std::string path = dir / "run.log";
  testsupport::CapturedFile err;
  {
    // The last argument caps a run's step output at 10 bytes. "12345\n678" takes 9 of them and the
    // "9" of the next chunk fills the cap. The remaining 13 bytes of that chunk plus the 9 of "and
    // more\n" make the 22 bytes reported.
    app::Transcript t(path, "run.log", err.file(), std::nullopt, 10);
    t.line("Step 1 of 1: x");
    t.output("12345\n678", false);
    t.output("9\nmore output\n", false);
    t.output("and more\n", true);
    t.endOutput();
    // Our own lines are written in full even after the cap, and the note on what was left out
    // comes before this line, as the expected text shows.
    t.line("Step 1 of 1: done in 0 s");
  }
  EXPECT_EQ(testsupport::readFile(path),
            "Step 1 of 1: x\n12345\n6789\n[22 bytes of output left out: the transcript keeps 10 bytes of a run's "
            "output]\nStep 1 of 1: done in 0 s\n");
  // The transcript is created readable and writable by its owner only.
  EXPECT_EQ(testsupport::modeOf(path), 0600u);
  // The error stream stays empty as long as every write succeeds.
  EXPECT_EQ(err.text(), "");
}

// A file that cannot be written: one line, once, and nothing else changes.
TEST(Transcript, AFileThatCannotBeWrittenIsSaidOnce) {
  testsupport::CapturedFile err;
  // /dev/full opens, but every write to it fails with ENOSPC. The first failure is reported under
  // the display name, and the later writes add nothing.
  app::Transcript t("/dev/full", "the.log", err.file(), std::nullopt);
  t.line("one");
  t.output("two\n", false);
  t.line("three");
  EXPECT_EQ(err.text(), "The transcript the.log is incomplete: No space left on device\n");
}

// Twenty-five runs each have a .json and a .log file, next to one file that is not a run.
TEST(RunsFolder, KeepsTheNewestRuns) {
  testsupport::ScratchDir repo;
  const std::string runs = repo / "local/ombrel/runs";
  ASSERT_EQ(::system(("mkdir -p '" + runs + "'").c_str()), 0);
  std::vector<std::string> ids;
  for (int i = 0; i < 25; ++i) {
    char id[32];
    // The four-digit counter is zero-padded so that the ids sort by name in the order they were
    // made.
    std::snprintf(id, sizeof id, "2025%04dT000000.000000000Z-1", i);
    ids.push_back(id);
    testsupport::writeFile(runs + "/" + id + ".json", "{}");
    testsupport::writeFile(runs + "/" + id + ".log", "log");
  }
  testsupport::writeFile(runs + "/notes.txt", "not a run");
  // The run being resumed is kept, however old.
  app::pruneRuns(repo.path(), ids[2]);
  // Twenty ids remain: the resumed ids[2] and ids[6] through ids[24]. Ids 0, 1, 3, 4 and 5 are
  // removed with their files.
  std::vector<std::string> kept = app::runIDs(repo.path());
  std::vector<std::string> expected{ids[2]};
  expected.insert(expected.end(), ids.begin() + 6, ids.end());
  EXPECT_EQ(kept, expected);
  EXPECT_FALSE(testsupport::readFile(runs + "/" + ids[0] + ".log").has_value());
  EXPECT_TRUE(testsupport::readFile(runs + "/" + ids[6] + ".log").has_value());
  // A file that is not named like a run is left alone.
  EXPECT_TRUE(testsupport::readFile(runs + "/notes.txt").has_value());
}

}  // namespace
