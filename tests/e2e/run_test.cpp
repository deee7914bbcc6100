// A workflow run end to end: the steps on a pseudo-terminal of the program's
// when it has a terminal, on pipes without one; the transcript and the
// record each run leaves in local/ombrel/runs/; going on after a failure.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e.hpp"
#include "support/run_program.hpp"

namespace e2e {
namespace {

using testsupport::Ran;
using List = std::vector<std::string>;

std::string runsOf(const Repo& repo) { return repo.path() + "/local/ombrel/runs"; }

// The one run's id, from the one record in the runs folder.
std::string onlyRun(const Repo& repo) {
  List ids;
  for (const std::string& name : list(runsOf(repo)))
    if (name.size() > 5 && name.substr(name.size() - 5) == ".json") ids.push_back(name.substr(0, name.size() - 5));
  EXPECT_EQ(ids.size(), 1u) << testing::PrintToString(list(runsOf(repo)));
  return ids.empty() ? "" : ids.front();
}

// A transcript with what changes from run to run named: the repository,
// the run id, the selection file steps were given, times and durations.
std::string normalised(std::string text, const Repo& repo, const std::string& runID) {
  auto replaceAll = [&text](const std::string& from, const std::string& to) {
    for (std::size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
  };
  replaceAll(runID, "RUNID");
  replaceAll(repo.path(), "REPO");
  text = std::regex_replace(text, std::regex(R"(--selection \S+)"), "--selection FILE");
  text = std::regex_replace(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC)"), "DATE");
  text = std::regex_replace(text, std::regex(R"(\d\d:\d\d:\d\d UTC)"), "TIME");
  text = std::regex_replace(text, std::regex(R"((done in|after) [0-9][0-9. a-z]*s)"), "$1 T");
  text = std::regex_replace(text, std::regex(R"(Ombrel TUI \S+)"), "Ombrel TUI VERSION");
  return text;
}

// JSON text without its blanks and line feeds (the selections here hold no
// blank inside a text), so that the saved and the compact form compare.
std::string withoutBlanks(std::string json) {
  std::erase_if(json, [](char c) { return c == ' ' || c == '\n'; });
  return json;
}

std::string transcriptOf(const Repo& repo, const std::string& runID) {
  return readFile(runsOf(repo) + "/" + runID + ".log").value_or("(no transcript)");
}

// The header a run of the saved stock selection writes, up to its first step.
std::string header(const std::string& workflow) {
  return "Ombrel transcript\n"
         "Ombrel TUI VERSION\n"
         "Repository: REPO\n"
         "Workflow: " + workflow + "\n"
         "Run id: RUNID\n"
         "Started: DATE\n";
}

// A saved selection of the stock preset, for the runs without the wizard.
void saveStock(const Repo& repo) {
  std::filesystem::create_directories(repo.path() + "/local");
  std::ofstream(repo.selectionPath()) << R"({"name": "", "profile": "stock", "groups": ["base"], "configs": [],
"kernel": "binary", "bootloader": "keep", "extras": [], "firefox_privacy": false, "spotify_custom": false,
"flatpaks": [], "services": []})";
}

Ran runIn(const Repo& repo, const List& args) {
  const testsupport::LaunchOptions launch = repo.launch();
  List argv = {OMBREL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::runProgram(argv, repo.path(), launch.environment);
}

// What a step sees on the relay: a terminal of the window's size, TERM, a
// question it reads the answer to, a password read without echo; the
// transcript holds what the screen showed, never the password.
TEST(Run, AStepOnTheRelayHasATerminalAndTheTranscriptHoldsWhatTheScreenShowed) {
  Repo repo;
  repo.set("E2E_TALK", "--apply-configs");
  Wizard w(repo, 90, 30);
  ASSERT_TRUE(w.waitStage("Preset"));
  ASSERT_TRUE(w.walkToPreview());
  w.term.send("a");
  ASSERT_TRUE(w.term.waitUntil([&](const VirtualScreen&) { return w.after().find("Continue? [y/N]") != std::string::npos; }))
      << w.after();
  w.term.send("y\r");
  ASSERT_TRUE(w.term.waitUntil([&](const VirtualScreen&) { return w.after().find("Password:") != std::string::npos; }))
      << w.after();
  w.term.send("hunter2\r");
  EXPECT_EQ(w.exitStatus(), 0);

  const std::string after = w.after();
  EXPECT_NE(after.find("green tty=True size=90x30 term=xterm-256color\n"), std::string::npos) << after;
  EXPECT_NE(after.find("Continue? [y/N] y\nanswer=y\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("hunter2"), std::string::npos) << after;
  // The colours reached the terminal as the step wrote them.
  EXPECT_NE(w.term.output().find("\x1b[1;32mgreen\x1b[0m"), std::string::npos);

  const std::string id = onlyRun(repo);
  EXPECT_EQ(modeOf(runsOf(repo)), 0700u);
  EXPECT_EQ(modeOf(runsOf(repo) + "/" + id + ".log"), 0600u);
  const std::string transcript = normalised(transcriptOf(repo, id), repo, id);
  EXPECT_EQ(transcript.find("hunter2"), std::string::npos);
  EXPECT_EQ(transcript.rfind(header("configs"), 0), 0u) << transcript;
  EXPECT_NE(transcript.find("\nPlan:\n  Plan for the selection\n  w01 w02"), std::string::npos) << transcript;
  const std::string steps = transcript.substr(transcript.find("\nStep 1 of 1"));
  EXPECT_EQ(steps,
            "\nStep 1 of 1: apply configs\n"
            "Command: python3 REPO/lib/rice.py --selection FILE --run-id RUNID --apply-configs\n"
            "Started: TIME\n"
            "green tty=True size=90x30 term=xterm-256color\n"
            "100%\n"
            "Continue? [y/N] y\n"
            "answer=y\n"
            "Password:\n"
            "a password of 7 characters\n"
            "Step 1 of 1: done in T\n"
            "\n"
            "Summary: write the combined report\n"
            "Command: python3 REPO/lib/rice.py --selection FILE --run-id RUNID --summary --workflow configs\n"
            "Started: TIME\n"
            "step --summary --workflow configs\n"
            "Summary: done in T\n"
            "\n"
            "Outcome: succeeded after T\n");
  EXPECT_NE(after.find("Step 1 of 1: apply configs\n"), std::string::npos) << after;
  EXPECT_TRUE(after.ends_with("Summary: done in " + after.substr(after.rfind("Summary: done in ") + 17, after.size())));
  EXPECT_NE(after.find("Transcript: local/ombrel/runs/" + id + ".log\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("Resume from"), std::string::npos) << after;
}

TEST(Run, AResizeDuringAStepReachesIt) {
  Repo repo;
  repo.set("E2E_RESIZE", "--install-flatpaks");
  Wizard w(repo);
  ASSERT_TRUE(w.waitStage("Preset"));
  ASSERT_TRUE(w.walkToPreview());
  w.term.send("f");
  ASSERT_TRUE(repo.waitForPid("--install-flatpaks")) << "the step never started";
  w.term.resize(100, 30);
  EXPECT_EQ(w.exitStatus(), 0);
  EXPECT_NE(w.after().find("size before 80x24\n"), std::string::npos) << w.after();
  const std::string id = onlyRun(repo);
  EXPECT_NE(transcriptOf(repo, id).find("size before 80x24\nsize after 100x30\n"), std::string::npos)
      << transcriptOf(repo, id);
}

// The step's own question and the run: Ctrl+C reaches the step as it did
// on the program's own terminal, the run is cancelled, and it can go on.
TEST(Run, CtrlCDuringAStepCancelsItAndTheRunCanResume) {
  Repo repo;
  repo.set("E2E_SLOW", "--install-flatpaks");
  Wizard w(repo);
  ASSERT_TRUE(w.waitStage("Preset"));
  ASSERT_TRUE(w.walkToPreview());
  w.term.send("f");
  ASSERT_TRUE(repo.waitForPid("--install-flatpaks")) << "the step never started";
  // Keys go to the step's terminal: ours makes no signals of them meanwhile.
  EXPECT_EQ(w.term.settings().c_lflag & ISIG, 0u);
  w.term.send(keys::ctrlC);
  EXPECT_EQ(w.exitStatus(), 130);
  EXPECT_NE(w.term.settings().c_lflag & ISIG, 0u) << "the terminal's settings were not put back";
  const std::string id = onlyRun(repo);
  const std::string after = w.after();
  EXPECT_NE(after.find("Step 1 of 1: cancelled after "), std::string::npos) << after;
  EXPECT_TRUE(after.ends_with("Cancelled. Completed steps remain recorded in the summary.\n"
                              "Transcript: local/ombrel/runs/" + id + ".log\n"
                              "Resume from step 1: ombrel --resume\n"))
      << after;
  const std::string record = readFile(runsOf(repo) + "/" + id + ".json").value_or("");
  EXPECT_NE(record.find("\"outcome\": \"cancelled\""), std::string::npos) << record;
}

// A step that leaves a process holding its terminal does not hold the run:
// the summary runs after a short grace.
TEST(Run, AChildLeftHoldingTheTerminalDoesNotHangTheRun) {
  Repo repo;
  repo.set("E2E_LINGER", "--apply-configs");
  Wizard w(repo);
  ASSERT_TRUE(w.waitStage("Preset"));
  ASSERT_TRUE(w.walkToPreview());
  w.term.send("a");
  EXPECT_EQ(w.exitStatus(), 0);
  EXPECT_NE(w.after().find("left a child behind\nStep 1 of 1: done in "), std::string::npos) << w.after();
  EXPECT_NE(w.after().find("step --summary --workflow configs\n"), std::string::npos) << w.after();
  const std::optional<pid_t> child = repo.waitForPid("linger");
  ASSERT_TRUE(child);
  ::kill(*child, SIGKILL);
}

// Headless: pipes, the same transcript, the closing lines on standard error;
// then --resume goes on from the failed step with the run's own selection
// and run id, appending to the same transcript.
TEST(Run, AFailedHeadlessRunResumesFromItsFailedStep) {
  Repo repo;
  repo.set("E2E_FAIL", "--apply-configs=1");
  repo.set("E2E_STEP_SELECTION", "1");
  saveStock(repo);
  const Ran failed = runIn(repo, {"--run", "configs"});
  EXPECT_EQ(failed.status, 1);
  const std::string id = onlyRun(repo);
  EXPECT_EQ(failed.err, "Traceback (most recent call last):\n  fake failure of --apply-configs\n"
                        "exit status 1\n"
                        "Transcript: local/ombrel/runs/" + id + ".log\n"
                        "Resume from step 1: ombrel --resume\n");
  const std::string savedThen = readFile(repo.selectionPath()).value_or("");
  // A selection saved since does not change what the run goes on with.
  std::ofstream(repo.selectionPath()) << "{\"profile\": \"changed since\"}\n";

  repo.set("E2E_FAIL", "");
  const Ran resumed = runIn(repo, {"--resume"});
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(resumed.err, "Transcript: local/ombrel/runs/" + id + ".log\n");
  EXPECT_EQ(resumed.out.rfind("Resuming the run " + id + " (configs) from step 1 of 1.\n", 0), 0u) << resumed.out;

  std::vector<std::string> steps;
  std::vector<std::string> selections;
  for (const Call& call : repo.calls()) {
    if (call.who == "step-selection") selections.push_back(call.args.front());
    if (!stepOptions(call).empty()) {
      steps.push_back(describe(call));
      EXPECT_EQ(runIDOf(call), id);
    }
  }
  EXPECT_EQ(steps.size(), 4u) << testing::PrintToString(steps);
  ASSERT_EQ(selections.size(), 4u);
  for (const std::string& s : selections) {
    EXPECT_EQ(withoutBlanks(s), withoutBlanks(savedThen)) << s;
  }

  const std::string transcript = normalised(transcriptOf(repo, id), repo, id);
  const std::string firstStep = transcript.substr(transcript.find("\nStep 1 of 1"));
  EXPECT_EQ(firstStep,
            "\nStep 1 of 1: apply configs\n"
            "Command: python3 REPO/lib/rice.py --selection FILE --run-id RUNID --apply-configs\n"
            "Started: TIME\n"
            "Traceback (most recent call last):\n"
            "  fake failure of --apply-configs\n"
            "Step 1 of 1: failed after T: exit status 1\n"
            "\n"
            "Summary: write the combined report\n"
            "Command: python3 REPO/lib/rice.py --selection FILE --run-id RUNID --summary --workflow configs "
            "--execution-error 'exit status 1'\n"
            "Started: TIME\n"
            "step --summary --workflow configs --execution-error exit status 1\n"
            "Summary: done in T\n"
            "\n"
            "Outcome: failed after T\n"
            "\n"
            "Resumed: DATE, from step 1 of 1\n"
            "\n"
            "Step 1 of 1: apply configs\n"
            "Command: python3 REPO/lib/rice.py --selection FILE --run-id RUNID --apply-configs\n"
            "Started: TIME\n"
            "step --apply-configs\n"
            "Step 1 of 1: done in T\n"
            "\n"
            "Summary: write the combined report\n"
            "Command: python3 REPO/lib/rice.py --selection FILE --run-id RUNID --summary --workflow configs\n"
            "Started: TIME\n"
            "step --summary --workflow configs\n"
            "Summary: done in T\n"
            "\n"
            "Outcome: succeeded after T\n");

  // Nothing more to go on with.
  const Ran again = runIn(repo, {"--resume"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "Nothing to resume: the last run, " + id + " (configs), succeeded.\n");
}

TEST(Run, NothingToResumeAndUnknownRuns) {
  struct Case {
    const char* name;
    List args;
    std::string err;
  };
  const Case cases[] = {
      {"no runs", {"--resume"}, "Nothing to resume: there are no runs in local/ombrel/runs.\n"},
      {"a run that is not there", {"--resume", "20250101T000000.000000000Z-1"},
       "No run '20250101T000000.000000000Z-1' in local/ombrel/runs.\n"},
      {"a name that is no run id", {"--resume=../selection"}, "No run '../selection' in local/ombrel/runs.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo;
    const Ran ran = runIn(repo, c.args);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, c.err);
    EXPECT_EQ(ran.out, "");
    EXPECT_TRUE(repo.steps().empty());
  }
}

// A transcript that cannot be written never changes the run: one line says
// so, and the steps run and end as they would.
TEST(Run, ATranscriptFolderThatCannotBeWrittenChangesNothingElse) {
  Repo repo;
  saveStock(repo);
  std::ofstream(repo.path() + "/local/ombrel") << "a file where the folder belongs\n";
  const Ran ran = runIn(repo, {"--run", "configs"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(describe(repo.steps()).size(), 2u);
  EXPECT_NE(ran.out.find("step --apply-configs\n"), std::string::npos) << ran.out;
  EXPECT_TRUE(std::regex_match(ran.err, std::regex("The transcript local/ombrel/runs/[^ ]+\\.log is incomplete: [^\n]+\n")))
      << ran.err;
}

// The final preview's l lists the runs the repository keeps, newest first;
// Enter opens a run's transcript in the pager, whose header says where the
// page stands; Escape goes back to the list, and from it to the final preview.
TEST(Run, PastRunsAndTheirTranscriptsInTheWizard) {
  Repo repo;
  saveStock(repo);
  ASSERT_EQ(runIn(repo, {"--run", "configs"}).status, 0);
  repo.set("E2E_FAIL", "--apply-configs=1");
  ASSERT_EQ(runIn(repo, {"--run", "configs"}).status, 1);
  repo.set("E2E_FAIL", "");

  Wizard w(repo);
  ASSERT_TRUE(w.waitStage("Package sections"));
  for (const char* next : {"Optional app configs", "Kernel, bootloader and extras", "Flatpaks and optional services",
                           "Final preview"}) {
    ASSERT_TRUE(w.pressToStage(keys::enter, next));
  }
  ASSERT_TRUE(w.waitText("Plan for the selection"));
  ASSERT_TRUE(w.waitText("l runs"));
  ASSERT_TRUE(w.pressToStage("l", "Past runs"));
  ASSERT_TRUE(w.waitText("succeeded"));
  // The newest, the failed run, is the first row, under the cursor.
  const std::regex row(R"(  (› |  )\[ \] \d{4}-\d\d-\d\d \d\d:\d\d:\d\d  configs  (failed   |succeeded)  \d+ s)");
  const VirtualScreen& s = w.term.screen();
  EXPECT_TRUE(std::regex_match(s.row(3), row)) << s.text();
  EXPECT_TRUE(std::regex_match(s.row(4), row)) << s.text();
  EXPECT_NE(s.row(3).find("› [ ]"), std::string::npos) << s.text();
  EXPECT_NE(s.row(3).find("configs  failed"), std::string::npos) << s.text();
  EXPECT_NE(s.row(4).find("configs  succeeded"), std::string::npos) << s.text();
  EXPECT_EQ(s.row(5), "");
  EXPECT_EQ(s.row(6), "  ↑/↓ move · Enter show transcript · / filter · Esc back · q cancel · ? help");

  ASSERT_TRUE(w.pressToStage(keys::enter, "Run transcript"));
  ASSERT_TRUE(w.waitText("Ombrel transcript"));
  EXPECT_EQ(w.term.screen().row(3), "  Ombrel transcript") << w.term.screenText();
  // The transcript is longer than the page of 14: the header says where it stands.
  EXPECT_TRUE(std::regex_search(w.term.screen().row(0), std::regex(R"(  1–14 of \d+$)"))) << w.term.screenText();
  w.term.send("\x1b[6~");  // PgDn
  ASSERT_TRUE(w.term.waitUntil(
      [](const VirtualScreen& screen) { return std::regex_search(screen.row(0), std::regex(R"(  15–\d+ of \d+$)")); }))
      << w.term.screenText();
  // Its end holds the failed step and the run's outcome.
  w.term.send("\x1b[F");  // End
  ASSERT_TRUE(w.waitText("Outcome: failed after"));
  EXPECT_TRUE(w.waitText("fake failure of --apply-configs"));

  // The list loads again, with the cursor on the row the transcript was opened from.
  ASSERT_TRUE(w.pressToStage(keys::escape, "Past runs"));
  ASSERT_TRUE(w.waitText("succeeded"));
  EXPECT_NE(w.term.screen().row(3).find("› [ ]"), std::string::npos) << w.term.screenText();
  ASSERT_TRUE(w.pressToCursor("j", "succeeded"));
  ASSERT_TRUE(w.pressToStage(keys::enter, "Run transcript"));
  ASSERT_TRUE(w.waitText("Ombrel transcript"));
  w.term.send("\x1b[F");  // End
  ASSERT_TRUE(w.waitText("Outcome: succeeded after"));
  ASSERT_TRUE(w.pressToStage(keys::escape, "Past runs"));
  ASSERT_TRUE(w.waitText("succeeded"));
  EXPECT_NE(w.term.screen().row(4).find("› [ ]"), std::string::npos) << w.term.screenText();

  ASSERT_TRUE(w.pressToStage(keys::escape, "Final preview"));
  ASSERT_TRUE(w.waitText("Plan for the selection"));
  w.term.send("q");
  EXPECT_EQ(w.exitStatus(), 0);
}

// A repository without runs says so in the list's place.
TEST(Run, NoPastRunsInTheWizard) {
  Repo repo;
  Wizard w(repo);
  ASSERT_TRUE(w.waitStage("Preset"));
  ASSERT_TRUE(w.walkToPreview());
  ASSERT_TRUE(w.pressToStage("l", "Past runs"));
  ASSERT_TRUE(w.waitText("No runs yet. Each workflow run leaves its transcript here to read."));
  EXPECT_EQ(w.term.screen().row(3), "  No runs yet. Each workflow run leaves its transcript here to read.");
  w.term.send(keys::enter);
  ASSERT_TRUE(w.pressToStage(keys::escape, "Final preview"));
  w.term.send("q");
  EXPECT_EQ(w.exitStatus(), 0);
  EXPECT_FALSE(exists(repo.path() + "/local/ombrel"));
}

}  // namespace
}  // namespace e2e
