// What the program reads and writes when it is not what it should be: a
// backend that prints without end, standard streams closed at start or a file
// that cannot take what is written to it.
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <regex>

#include "faults/harness.hpp"
#include "support/run_program.hpp"

namespace faults {
namespace {

using testsupport::Ran;

// A saved selection the unattended modes take: configs, so `--run configs` has a step.
const std::string kSaved = R"({"name": "", "profile": "stock", "groups": ["base"], "configs": ["terminal"]})";

void saveSelection(const FaultRepo& repo, const std::string& content = kSaved) {
  std::filesystem::create_directories(repo.root() + "/local");
  writeFile(repo.selectionPath(), content);
}

// The program with `args` through the launcher (`launcherOptions`), without a
// terminal, as a script or a service manager would start it.
Ran runThrough(const FaultRepo& repo, const std::vector<std::string>& launcherOptions,
               const std::vector<std::string>& args) {
  testsupport::LaunchOptions options = repo.program(launcherOptions);
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  testsupport::Ran ran = testsupport::runProgram(options.argv, options.workingDirectory, options.environment);
  // Less the closing lines of a workflow run (the transcript's place), which
  // the run tests check.
  static const std::regex transcript("Transcript: [^\n]*\n");
  ran.err = std::regex_replace(ran.err, transcript, "");
  return ran;
}

// Sanitizers reserve vast address space and hold freed memory back, so the
// limits on memory below hold only for the plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr std::size_t kMiB = std::size_t{1} << 20;
// The most a plan may print, and what the program may hold beyond it.
constexpr std::size_t kPlanLimit = 256 * kMiB;
constexpr std::size_t kMargin = 48 * kMiB;
// Far below what reading without end would reach before it failed (it grows
// its buffer by doubling), far above what reading up to the limit takes.
const std::string kAddressSpace = std::to_string(1024 * kMiB);

// The launcher options that bound the program's memory, where that is possible.
std::vector<std::string> boundedMemory(std::vector<std::string> options = {}) {
  if (!kSanitized) options.insert(options.end(), {"--address-space-limit", kAddressSpace});
  return options;
}

// The peak resident memory of process `pid`, from /proc.
std::size_t peakResident(pid_t pid) {
  std::istringstream in(readFile("/proc/" + std::to_string(pid) + "/status").value_or(""));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

const std::string kLimitText = "the output passed the limit of 256 MiB and the run was ended";

TEST(Streams, APlanWithoutEndIsAFailedJobAndTheWizardGoesOn) {
  for (const char* mode : {"endless", "endless-errors"}) {
    SCOPED_TRACE(mode);
    FaultRepo repo;
    repo.set("FAULT_PLAN", mode);
    testsupport::PtyProcess term(repo.program(boundedMemory()));
    ASSERT_NO_FATAL_FAILURE(goToPreview(term));
    // Reading up to the limit takes a while on a slow machine; a program that
    // died meanwhile ends the wait at once.
    term.waitUntil([&](const testsupport::VirtualScreen& s) { return s.contains(kLimitText) || ended(term.pid()); },
                   std::chrono::minutes(2));
    ASSERT_TRUE(term.screen().contains(kLimitText))
        << term.screenText() << "\nended: " << ended(term.pid()) << ", wait status " << term.waitExit(0ms).value_or(-1);
    if (!kSanitized) {
      const std::size_t peak = peakResident(term.pid());
      EXPECT_GT(peak, 0u);
      EXPECT_LT(peak, kPlanLimit + kMargin) << "peak resident memory " << peak / kMiB << " MiB";
    }
    // The wizard goes on: the next job runs and answers.
    term.send("u");
    ASSERT_TRUE(term.waitForText("-rf; echo x")) << term.screenText();
    term.send("q");
    const auto status = term.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    expectTerminalGivenBack(term);
  }
}

TEST(Streams, OutputWithoutEndBeforeTheWizardIsAnOrdinaryFailure) {
  struct Case {
    const char* name;
    std::string variable, mode;
    std::vector<std::string> args;
    std::string err;     // exact
    std::string inOut;   // a line of standard output, if any
  };
  const Case cases[] = {
      {"catalogue at start-up", "FAULT_CATALOG", "endless", {},
       "Cannot load the installer catalogue: " + kLimitText + "\n", ""},
      {"catalogue for --plan", "FAULT_CATALOG", "endless", {"--plan"},
       "Cannot load the installer catalogue: " + kLimitText + "\n", ""},
      {"plan", "FAULT_PLAN", "endless", {"--plan"}, "Cannot make the plan: " + kLimitText + "\n", ""},
      {"plan on standard error", "FAULT_PLAN", "endless-errors", {"--plan"},
       "Cannot make the plan: " + kLimitText + "\n", ""},
      {"catalogue for --check", "FAULT_CATALOG", "endless", {"--check"}, "", "  error: " + kLimitText + "\n"},
      {"plan for --check", "FAULT_PLAN", "endless", {"--check"}, "", "  error: " + kLimitText + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultRepo repo;
    saveSelection(repo);
    repo.set(c.variable, c.mode);
    const Ran ran = runThrough(repo, boundedMemory(), c.args);
    EXPECT_EQ(ran.status, 1) << "signal " << ran.signal;
    EXPECT_EQ(ran.err, c.err);
    if (!c.inOut.empty()) {
      EXPECT_NE(ran.out.find(c.inOut), std::string::npos) << ran.out;
    }
  }
}

TEST(Streams, ASavedSelectionThatIsNoRegularFileOrTooLargeIsNotRead) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
  };
  const Case cases[] = {
      {"a FIFO, which would wait for a writer for good",
       [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to /dev/zero, which never ends",
       [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
      {"a sparse file of 4 GiB",
       [](const std::string& p) {
         writeFile(p, kSaved);
         ASSERT_EQ(::truncate(p.c_str(), off_t{4} << 30), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      SCOPED_TRACE("--plan");
      FaultRepo repo;
      std::filesystem::create_directories(repo.root() + "/local");
      c.make(repo.selectionPath());
      testsupport::LaunchOptions options = repo.program(boundedMemory());
      options.argv.push_back("--plan");
      // A program held up for good is ended, so that the test fails instead.
      const Ran ran = testsupport::runProgram(options.argv, options.workingDirectory, options.environment,
                                              [](pid_t pid) {
                                                if (!eventually([&] { return ended(pid); })) ::kill(pid, SIGKILL);
                                              });
      EXPECT_EQ(ran.signal, 0);
      EXPECT_EQ(ran.status, 1);
      EXPECT_EQ(ran.err, "No usable saved selection in " + repo.selectionPath() +
                             ": run the wizard once to save one, or name a preset with --preset ID or a device "
                             "preset with --device NAME\n");
    }
    {
      SCOPED_TRACE("the wizard");
      FaultRepo repo;
      std::filesystem::create_directories(repo.root() + "/local");
      c.make(repo.selectionPath());
      testsupport::PtyProcess term(repo.program(boundedMemory()));
      // The preset stage: as for a file that cannot be read.
      ASSERT_TRUE(term.waitForText("Preset")) << term.screenText();
      term.send(keys::ctrlC);
      const auto status = term.waitExit();
      ASSERT_TRUE(status);
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    }
  }
}

TEST(Streams, ClosedStandardStreamsLeaveTheStepsTheirOwn) {
  // Closed input and output, as some service managers start a program: the
  // program's first own descriptors must not take their numbers, or what it
  // prints lands in its own signal pipe and the steps lose their streams.
  FaultRepo repo;
  saveSelection(repo);
  const Ran ran = runThrough(repo, {"--only-standard-streams", "--close", "0", "--close", "1"}, {"--run", "configs"});
  EXPECT_EQ(ran.status, 0) << "signal " << ran.signal << "\n" << ran.err;
  EXPECT_EQ(ran.err, "");

  std::vector<std::vector<std::string>> options;
  for (const Call& call : repo.calls()) {
    SCOPED_TRACE(testing::PrintToString(call.args));
    std::vector<std::string> args = call.args;
    if (args.size() >= 4 && args[2] == "--run-id") args.erase(args.begin(), args.begin() + 4);
    options.push_back(args.empty() ? args : std::vector<std::string>{args.front()});
    std::vector<int> open;
    for (const auto& [fd, target] : call.descriptors) open.push_back(fd);
    EXPECT_EQ(open, (std::vector<int>{0, 1, 2})) << testing::PrintToString(call.descriptors);
    if (call.descriptors.count(1) != 0 && call.args.size() >= 4 && call.args[2] == "--run-id") {
      // A step shares our input, closed so /dev/null; without a terminal its
      // output comes through a pipe of ours, passed on to what we have.
      EXPECT_EQ(call.descriptors.at(0), "/dev/null");
      EXPECT_TRUE(call.descriptors.at(1).starts_with("pipe:")) << call.descriptors.at(1);
    }
  }
  EXPECT_EQ(options, (std::vector<std::vector<std::string>>{
                         {"--catalog"}, {"--plan"}, {"--apply-configs"}, {"--summary"}}));
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

TEST(Streams, OutputThatCannotBeWrittenIsAnErrorInEveryMode) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> launcher;
    int status;
    int signal;
    std::string err;
  };
  const std::string full = "write error: No space left on device\n";
  const std::vector<std::string> toFull{"--output", "/dev/full"};
  const std::string badDescriptor = "write error: Bad file descriptor\n";
  const std::vector<std::string> closed{"--close", "1"};
  const Case cases[] = {
      {{"--help"}, toFull, 1, 0, full},
      {{"--version"}, toFull, 1, 0, full},
      {{"--plan"}, toFull, 1, 0, full},
      {{"--run", "configs"}, toFull, 1, 0, full},
      {{"--check"}, toFull, 1, 0, full},
      // Closed at start: the modes that are there to print fail, as a write
      // to the descriptor would; a workflow runs on, its steps' output goes
      // where ours would.
      {{"--help"}, closed, 1, 0, badDescriptor},
      {{"--version"}, closed, 1, 0, badDescriptor},
      {{"--plan"}, closed, 1, 0, badDescriptor},
      {{"--check"}, closed, 1, 0, badDescriptor},
      {{"--run", "configs"}, closed, 0, 0, ""},
      // A reader that went away ends the program as it ends any writer.
      {{"--plan"}, {"--output-to-gone-reader"}, -1, SIGPIPE, ""},
      {{"--version"}, {"--output-to-gone-reader"}, -1, SIGPIPE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.launcher) + " ombrel " + testing::PrintToString(c.args));
    FaultRepo repo;
    saveSelection(repo);
    const Ran ran = runThrough(repo, c.launcher, c.args);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.signal, c.signal);
    EXPECT_EQ(ran.err, c.err);
  }
}

}  // namespace
}  // namespace faults
