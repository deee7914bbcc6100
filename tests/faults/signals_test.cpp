// SIGTERM, SIGHUP and SIGINT from outside while the wizard waits for a key,
// while a job runs and while a workflow step runs: the terminal settings come
// back exactly, and the wait status says what ended the program. And Ctrl+Z,
// which stops the wizard as a job.
#include <sys/wait.h>

#include <cstring>

#include "faults/harness.hpp"

namespace faults {
namespace {

using testsupport::PtyProcess;

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

void expectEndedBy(PtyProcess& term, int signal) {
  const auto status = term.waitExit();
  ASSERT_TRUE(status) << "still running after " << strsignal(signal);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "wait status " << *status;
  expectTerminalGivenBack(term);
}

TEST(OutsideSignals, WhileTheWizardWaitsTheProgramEndsByThatSignal) {
  for (int signal : kSignals) {
    SCOPED_TRACE(strsignal(signal));
    FaultRepo repo;
    PtyProcess term(repo.program());
    ASSERT_NO_FATAL_FAILURE(waitForWizard(term));
    term.signal(signal);
    expectEndedBy(term, signal);
  }
}

TEST(OutsideSignals, WhileAJobRunsTheBackendEndsToo) {
  for (int signal : kSignals) {
    SCOPED_TRACE(strsignal(signal));
    FaultRepo repo;
    repo.set("FAULT_PLAN", "hang");
    PtyProcess term(repo.program());
    ASSERT_NO_FATAL_FAILURE(goToPreview(term));
    std::optional<std::string> pids;
    ASSERT_TRUE(eventually([&] { return (pids = readFile(repo.traces("hang.pids"))).has_value(); }));
    term.signal(signal);
    expectEndedBy(term, signal);
    std::istringstream in(*pids);
    for (pid_t pid; in >> pid;) {
      EXPECT_TRUE(eventually([&] { return ended(pid); })) << "backend process " << pid << " still runs";
      if (!ended(pid)) ::kill(pid, SIGKILL);
    }
    EXPECT_FALSE(std::filesystem::exists(repo.selectionPath()));
  }
}

// Ctrl+Z in the wizard: stopped as a shell's job, with the terminal as the
// shell left it; on continuing, the stage is drawn whole and the keys act.
TEST(OutsideSignals, CtrlZInTheWizardStopsTheProgramUntilContinued) {
  FaultRepo repo;
  testsupport::LaunchOptions options = repo.program();
  options.jobControl = true;
  PtyProcess term(options);
  ASSERT_NO_FATAL_FAILURE(waitForWizard(term));
  term.send(keys::enter);
  ASSERT_TRUE(term.waitForText("Package sections")) << term.screenText();

  term.send("\x1a");
  ASSERT_TRUE(term.waitStopped()) << term.screenText();
  expectTerminalGivenBack(term);

  const std::size_t continued = term.output().size();
  term.signal(SIGCONT);
  ASSERT_TRUE(term.waitUntil([&](const testsupport::VirtualScreen& s) {
    return s.altScreen() && s.contains("Package sections") && s.contains("Space select");
  })) << term.screenText();
  const std::size_t entered = term.output().find("\x1b[?1049h", continued);
  ASSERT_NE(entered, std::string::npos) << "the screen was not entered again";
  // Nothing of the stage reaches the shell's screen before ours is back.
  EXPECT_EQ(term.output().substr(continued, entered - continued).find("Package sections"), std::string::npos)
      << "a frame was drawn on the normal screen";
  term.send(keys::escape);
  ASSERT_TRUE(term.waitForText("Preset")) << term.screenText();
  term.send("q");
  const auto status = term.waitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  expectTerminalGivenBack(term);
  EXPECT_FALSE(std::filesystem::exists(repo.selectionPath()));
}

// Starts the configs workflow ("a") with a step that runs until interrupted,
// and waits until the step runs; its pid, or -1.
pid_t startHangingStep(FaultRepo& repo, PtyProcess& term) {
  goToPreview(term);
  if (testing::Test::HasFatalFailure()) return -1;
  EXPECT_TRUE(term.waitForText("plan line 1")) << term.screenText();
  term.send("a");
  std::optional<std::string> pid;
  if (!eventually([&] { return (pid = readFile(repo.traces("step.pid"))).has_value(); })) return -1;
  return std::stoi(*pid);
}

TEST(OutsideSignals, InterruptWhileAStepRunsIsTheSteps) {
  FaultRepo repo;
  repo.set("FAULT_STEP", "hang");
  PtyProcess term(repo.program());
  const pid_t step = startHangingStep(repo, term);
  ASSERT_GT(step, 0) << term.screenText();
  // The wizard has left; the relay holds the terminal raw, so that every key
  // reaches the step's own terminal, which makes a Ctrl+C into its SIGINT.
  EXPECT_EQ(term.settings().c_lflag & (ISIG | ICANON | ECHO), 0u);

  // Sent to the program alone, SIGINT is ignored while the step runs...
  term.signal(SIGINT);
  // ...and a Ctrl+C at the terminal reaches the step, which is cancelled.
  term.send(keys::ctrlC);
  const auto status = term.waitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130) << "wait status " << *status;
  EXPECT_NE(term.normalScreenText().find("Cancelled. Completed steps remain recorded in the summary."),
            std::string::npos)
      << term.normalScreenText();
  expectTerminalGivenBack(term);
  const std::vector<Call> calls = repo.calls();
  ASSERT_FALSE(calls.empty());
  const std::vector<std::string>& summary = calls.back().args;
  ASSERT_GE(summary.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(summary.begin() + 4, summary.end()),
            (std::vector<std::string>{"--summary", "--workflow", "configs", "--execution-error", "exit status 130"}));
}

// Ctrl+Z during a step suspends the whole run, the step with it, and the
// terminal is the shell's meanwhile; after fg both go on, and the step's
// keys reach it again.
TEST(OutsideSignals, CtrlZDuringAStepSuspendsTheWholeRun) {
  FaultRepo repo;
  repo.set("FAULT_STEP", "hang");
  testsupport::LaunchOptions options = repo.program();
  options.jobControl = true;
  PtyProcess term(options);
  const pid_t step = startHangingStep(repo, term);
  ASSERT_GT(step, 0) << term.screenText();

  term.send("\x1a");
  ASSERT_TRUE(term.waitStopped()) << term.normalScreenText();
  expectTerminalGivenBack(term);
  const auto stepState = [step] {
    const std::string stat = readFile("/proc/" + std::to_string(step) + "/stat").value_or("");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
  };
  EXPECT_TRUE(eventually([&] { return stepState() == 'T'; })) << "the step still runs while the run is stopped";

  term.signal(SIGCONT);
  EXPECT_TRUE(eventually([&] { return stepState() != 'T'; })) << "the step was not continued";
  EXPECT_TRUE(eventually([&] { return (term.settings().c_lflag & ISIG) == 0; })) << "the relay did not take the keys again";
  term.send(keys::ctrlC);
  const auto status = term.waitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130) << "wait status " << *status;
  expectTerminalGivenBack(term);
}

TEST(OutsideSignals, TerminateOrHangupWhileAStepRunsIsPassedOnAndWaitedFor) {
  struct Case {
    int signal;
    const char* step;
    bool cleanedUp;  // the step finished its own way; otherwise it was killed
  };
  const Case cases[] = {
      {SIGTERM, "hang", true},
      {SIGHUP, "hang", true},
      {SIGTERM, "hang-stubborn", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + ", step " + c.step);
    FaultRepo repo;
    repo.set("FAULT_STEP", c.step);
    PtyProcess term(repo.program());
    const pid_t step = startHangingStep(repo, term);
    ASSERT_GT(step, 0) << term.screenText();
    term.signal(c.signal);
    expectEndedBy(term, c.signal);
    // The step got that very signal from us, and we ended only after it had.
    EXPECT_EQ(readFile(repo.traces("step.signal")).value_or("nothing"), sigabbrev_np(c.signal) ? std::string("SIG") + sigabbrev_np(c.signal) : "?");
    EXPECT_EQ(readFile(repo.traces("step.done")).has_value(), c.cleanedUp);
    EXPECT_TRUE(ended(step)) << "step " << step << " outlived the program";
    if (!ended(step)) ::kill(step, SIGKILL);
    // No further step, no summary.
    const std::vector<Call> calls = repo.calls();
    ASSERT_FALSE(calls.empty());
    for (const Call& call : calls)
      EXPECT_EQ(std::find(call.args.begin(), call.args.end(), "--summary"), call.args.end());
  }
}

}  // namespace
}  // namespace faults
