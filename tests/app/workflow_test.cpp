// The workflows after the wizard, run against a fake backend that records its
// argument vectors, with a fake sudo first on PATH.
#include "app/workflow.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "backend/backend.hpp"
#include "support/files.hpp"

namespace {

// Root of the fixture tree, which holds the bin directory with the fake sudo and the fake backend
// script that FakeRepo copies.
const std::string fixtures = OMBREL_FIXTURES;

// One recorded backend invocation, read back from the call log.
struct Call {
  std::string who;                 // "sudo" or "user"
  std::vector<std::string> args;   // after the script's path
};

// Each record from readLog is split on the 0x1f unit separator, so arguments with spaces or
// semicolons come back whole. The first field says who ran the call and the rest are its
// arguments.
std::vector<Call> readCalls(const std::string& log) {
  std::vector<Call> calls;
  for (std::vector<std::string>& fields : testsupport::readLog(log, '\x1f')) {
    Call call;
    call.who = fields.front();
    call.args.assign(fields.begin() + 1, fields.end());
    calls.push_back(call);
  }
  return calls;
}

// A setup option where only the scope matters; the services split reads nothing else from it.
records::setupOption scoped(const std::string& scope) { return {"label", "group", scope}; }

// A repository with the fake backend, the fake sudo on PATH and a log.
struct FakeRepo {
  testsupport::ScratchDir dir;
  std::string log = dir / "calls.log";
  // Puts the fixture bin ahead of the inherited PATH so that the fake sudo is found first; the
  // tests expect PATH to be set.
  testsupport::ScopedEnv path{"PATH", fixtures + "/app/bin:" + std::string(::getenv("PATH"))};
  // The fakes record each call in the file named by FAKE_LOG.
  testsupport::ScopedEnv logVar{"FAKE_LOG", log};
  // Set only by failOn, so a case without rules runs with FAKE_FAIL unset.
  std::optional<testsupport::ScopedEnv> fail;

  // Copies the fake backend into lib/ with execute permission, where the workflow looks for
  // rice.py.
  FakeRepo() {
    ::mkdir((dir / "lib").c_str(), 0755);
    testsupport::writeFile(dir / "lib/rice.py", testsupport::readFile(fixtures + "/app/repo/lib/rice.py").value(),
                       0755);
    // The commands a save without a workflow points at.
    ::mkdir((dir / "docs").c_str(), 0755);
    testsupport::writeFile(dir / "docs/setup.md", "# Setup\n");
  }
  // Rules are comma-separated option=result pairs, such as "--summary=7,--install-flatpaks=130",
  // where the result is an exit code or "kill" for a signal.
  void failOn(const std::string& rules) { fail.emplace("FAKE_FAIL", rules); }

  // Builds a model as a finished wizard leaves it: done set, the action key, a preview to print,
  // and a selection with profile stock and bootloader keep. Tests change the selection afterwards.
  wizard::model finalModel(const std::string& action) const {
    wizard::model m;
    m.repo = dir.path();
    m.done = true;
    m.action = action;
    m.preview = "the plan";
    m.selection.Profile = "stock";
    m.selection.Bootloader = "keep";
    return m;
  }
  // The workflow saves the selection here, under local/ in the repository.
  std::string selectionPath() const { return dir / "local/selection.json"; }
};

// One user-scoped service, two system-scoped ones, and "odd", whose scope "System" has a capital
// letter. The services cases show that "odd" counts as neither, so scopes are matched exactly.
records::catalog serviceCatalog() {
  records::catalog c;
  c.Services.emplace();
  (*c.Services)["audio"] = scoped("user");
  (*c.Services)["network"] = scoped("system");
  (*c.Services)["bluetooth"] = scoped("system");
  (*c.Services)["odd"] = scoped("System");
  return c;
}

// Exit status, both captured streams, and the calls in the order they were made.
struct Outcome {
  int status;
  std::string out, err;
  std::vector<Call> calls;
};

// `text` without the lines a run writes around its steps (where the run
// stands, each step's outcome, the transcript's place and how to resume),
// which tests of their own check: what is left is what the steps and the
// outcome wrote.
std::string withoutRunLines(const std::string& text) {
  // Each alternative also consumes its trailing newline, so no blank lines are left behind. Step
  // and summary lines of any text match; a resume hint matches only in its exact form.
  static const std::regex runLine("(Step [0-9]+ of [0-9]+|Summary): [^\n]*\n|Transcript: [^\n]*\n|"
                                  "Resume from step [0-9]+: ombrel --resume\n");
  return std::regex_replace(text, runLine, "");
}

// The call log is read only after saveAndRunWorkflow returns, so it holds every call of the run.
Outcome launchIn(FakeRepo& repo, const wizard::model& m) {
  testsupport::CapturedFile out, err;
  int status = app::saveAndRunWorkflow(m, serviceCatalog(), out.file(), err.file());
  return {status, withoutRunLines(out.text()), withoutRunLines(err.text()), readCalls(repo.log)};
}

// "user --check-configs", "sudo --install-packages", ...: each call without the
// arguments every step shares.
std::vector<std::string> stepsOf(const Outcome& run) {
  // Arguments 0 to 3 are --selection, its path, --run-id and the id, which StepsOfEveryAction
  // checks. From index 4 on is what tells steps apart, including the service scope variable
  // recorded ahead of --enable-services.
  std::vector<std::string> steps;
  for (const Call& call : run.calls) {
    std::string text = call.who;
    for (std::size_t i = 4; i < call.args.size(); ++i) text += " " + call.args[i];
    steps.push_back(text);
  }
  return steps;
}

using List = std::vector<std::string>;

// Every workflow except the device preset ends with a summary call naming the workflow. After a
// failure the summary also gets --execution-error with the error text.
TEST(Workflow, StepsOfEveryAction) {
  struct Case {
    const char* name;
    std::string action;
    std::function<void(records::selection&)> choose;
    std::string failRules;
    List steps;
    int status;
  };
  // Leaves the selection as finalModel made it.
  auto none = [](records::selection&) {};
  // Restore always starts with check-configs and adds only what the selection asks for. Groups or
  // extras bring the packages step. Services are split by scope, system first. A bootloader other
  // than keep brings both the packages step and the deploy step, and so does an empty bootloader.
  // Kernel, switches and an empty Groups list add nothing. Failures other than 130 end with status
  // 1 whatever their code, 130 passes through, and a failed summary never changes the status.
  const Case cases[] = {
      {"configs", "a", none, "", {"user --apply-configs", "user --summary --workflow configs"}, 0},
      {"update configs", "e", none, "",
       {"user --apply-configs --update", "user --summary --workflow configs"}, 0},
      {"bootloader", "b", none, "",
       {"sudo --deploy-bootloader", "user --summary --workflow boot"}, 0},
      {"flatpaks", "f", none, "", {"user --install-flatpaks", "user --summary --workflow flatpaks"}, 0},
      {"packages", "i", none, "", {"sudo --install-packages", "user --summary --workflow packages"}, 0},
      {"backup", "u", none, "",
       {"user --restore-backup 2024-05-01 evening", "user --summary --workflow backup"}, 0},
      {"proposal", "p", none, "",
       {"user --accept-proposal -dash;id", "user --summary --workflow proposal"}, 0},
      {"restore, nothing chosen", "r", none, "",
       {"user --check-configs", "user --summary --workflow restore"}, 0},
      {"restore, empty bootloader", "r", [](records::selection& s) { s.Bootloader = ""; }, "",
       {"user --check-configs", "sudo --install-packages", "sudo --deploy-bootloader",
        "user --summary --workflow restore"}, 0},
      {"restore, everything", "r",
       [](records::selection& s) {
         s.Groups = List{"base"};
         s.Flatpaks = List{"org.example.App"};
         s.Services = List{"audio", "network"};
         s.Configs = List{"kitty"};
         s.Bootloader = "limine";
       },
       "",
       {"user --check-configs", "sudo --install-packages", "user --install-flatpaks",
        "sudo OMBREL_SERVICE_SCOPE=system --enable-services", "user OMBREL_SERVICE_SCOPE=user --enable-services",
        "user --apply-configs",
        "sudo --deploy-bootloader", "user --summary --workflow restore"}, 0},
      {"restore, extras alone need packages", "r",
       [](records::selection& s) { s.Extras = List{"nvidia"}; }, "",
       {"user --check-configs", "sudo --install-packages", "user --summary --workflow restore"}, 0},
      {"restore, kernel and switches count for nothing", "r",
       [](records::selection& s) {
         s.Kernel = "custom";
         s.Firefox = s.Spotify = true;
         s.Groups = List{};
       },
       "", {"user --check-configs", "user --summary --workflow restore"}, 0},
      {"restore stops at the first failure", "r",
       [](records::selection& s) { s.Groups = List{"base"}; }, "--check-configs=1",
       {"user --check-configs", "user --summary --workflow restore --execution-error exit status 1"},
       1},
      {"restore, packages cancelled", "r", [](records::selection& s) { s.Groups = List{"base"}; },
       "--install-packages=130",
       {"user --check-configs", "sudo --install-packages",
        "user --summary --workflow restore --execution-error exit status 130"}, 130},
      {"a step killed by a signal is not a cancel", "i", none, "--install-packages=kill",
       {"sudo --install-packages",
        "user --summary --workflow packages --execution-error signal: killed"}, 1},
      {"services, user only", "v", [](records::selection& s) { s.Services = List{"audio"}; }, "",
       {"user OMBREL_SERVICE_SCOPE=user --enable-services", "user --summary --workflow services"}, 0},
      {"services, system only", "v",
       [](records::selection& s) { s.Services = List{"network", "bluetooth"}; }, "",
       {"sudo OMBREL_SERVICE_SCOPE=system --enable-services", "user --summary --workflow services"}, 0},
      {"services, both: system first", "v",
       [](records::selection& s) { s.Services = List{"audio", "network"}; }, "",
       {"sudo OMBREL_SERVICE_SCOPE=system --enable-services", "user OMBREL_SERVICE_SCOPE=user --enable-services",
        "user --summary --workflow services"},
       0},
      {"services, a failed system run skips the user run", "v",
       [](records::selection& s) { s.Services = List{"audio", "network"}; },
       "--enable-services=3",
       {"sudo OMBREL_SERVICE_SCOPE=system --enable-services",
        "user --summary --workflow services --execution-error exit status 3"}, 1},
      {"services, unknown scopes and ids count for neither", "v",
       [](records::selection& s) { s.Services = List{"odd", "missing"}; }, "",
       {"user --summary --workflow services"}, 0},
      {"device preset, no summary", "n", none, "", {"user --save-device my-laptop"}, 0},
      {"device preset fails", "n", none, "--save-device=4", {"user --save-device my-laptop"}, 1},
      {"device preset declined: still no summary", "n", none, "--save-device=130", {"user --save-device my-laptop"},
       130},
      {"summary failure changes nothing", "a", none, "--summary=2",
       {"user --apply-configs", "user --summary --workflow configs"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRepo repo;
    if (!c.failRules.empty()) repo.failOn(c.failRules);
    wizard::model m = repo.finalModel(c.action);
    // Set in every case but read only by the backup, proposal and device actions. "-dash;id"
    // checks that a leading dash and a semicolon reach the backend as one argument unchanged.
    m.backupID = "2024-05-01 evening";
    m.proposalID = "-dash;id";
    m.deviceName = "my-laptop";
    c.choose(m.selection);
    Outcome run = launchIn(repo, m);
    EXPECT_EQ(stepsOf(run), c.steps);
    EXPECT_EQ(run.status, c.status);

    // Every call shares the saved selection and one run id.
    std::set<std::string> runIDs;
    for (const Call& call : run.calls) {
      // Four shared arguments plus at least one of the step's own.
      ASSERT_GE(call.args.size(), 5u);
      EXPECT_EQ(call.args[0], "--selection");
      EXPECT_EQ(call.args[1], repo.selectionPath());
      EXPECT_EQ(call.args[2], "--run-id");
      runIDs.insert(call.args[3]);
    }
    // The summary call shares the run id with the steps.
    ASSERT_EQ(runIDs.size(), 1u);
    // The id is eight digits, T, six digits, a dot, nine digits and Z, followed by this process's
    // pid, because the workflow runs in the test process.
    EXPECT_TRUE(std::regex_match(*runIDs.begin(),
                                 std::regex(R"(\d{8}T\d{6}\.\d{9}Z-)" + std::to_string(::getpid()))))
        << *runIDs.begin();
  }
}

// The full restore's bootloader steps follow the offers: the declared keep
// value keeps, "keep" is nothing special then, and a catalogue that offers no
// bootloader leaves it out of every condition.
TEST(Workflow, FullRestoreByTheOfferedBootloaders) {
  // "none" is declared as the value that keeps, so "keep" becomes an ordinary choice that deploys.
  records::offers keepNone;
  keepNone.Bootloaders = std::vector<records::offeredChoice>{{"none", "Leave it"}, {"grub", "GRUB"}};
  keepNone.KeepBootloader = "none";
  // Bootloaders are offered but no keep value is declared, so every value deploys, "keep" and the
  // empty string included.
  records::offers noKeep;
  noKeep.Bootloaders = std::vector<records::offeredChoice>{{"keep", "Keep"}, {"grub", "GRUB"}};
  // Kernels are offered but no bootloaders, so the bootloader value adds neither packages nor a
  // deploy, and packages come from the groups alone.
  records::offers noBootloaders;
  noBootloaders.Kernels = std::vector<records::offeredChoice>{{"binary", "Binary"}};
  const List both = {"user --check-configs", "sudo --install-packages", "sudo --deploy-bootloader",
                     "user --summary --workflow restore"};
  const List neither = {"user --check-configs", "user --summary --workflow restore"};
  const List packagesOnly = {"user --check-configs", "sudo --install-packages", "user --summary --workflow restore"};
  struct Case {
    const char* name;
    records::offers offers;
    std::string bootloader;
    bool groups;
    List steps;
  };
  const Case cases[] = {
      {"the declared keep value", keepNone, "none", false, neither},
      {"\"keep\" when another value keeps", keepNone, "keep", false, both},
      {"another bootloader", keepNone, "grub", false, both},
      {"no keep value: keep deploys", noKeep, "keep", false, both},
      {"no keep value: the empty one deploys", noKeep, "", false, both},
      {"no bootloader offered: grub counts for nothing", noBootloaders, "grub", false, neither},
      {"no bootloader offered: nor does the empty one", noBootloaders, "", false, neither},
      {"no bootloader offered: packages for the groups only", noBootloaders, "grub", true, packagesOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRepo repo;
    wizard::model m = repo.finalModel("r");
    m.selection.Bootloader = c.bootloader;
    if (c.groups) m.selection.Groups = List{"base"};
    records::catalog catalog = serviceCatalog();
    catalog.Offers = c.offers;
    testsupport::CapturedFile out, err;
    const int status = app::saveAndRunWorkflow(m, catalog, out.file(), err.file());
    // Prints the error stream when the status is not 0, to show why the run failed.
    EXPECT_EQ(status, 0) << err.text();
    // stepsOf reads only the calls, so the streams need no stripping here.
    EXPECT_EQ(stepsOf(Outcome{status, out.text(), err.text(), readCalls(repo.log)}), c.steps);
  }
}

// Where sudo is missing: root runs the steps that need it directly, with the
// same command line less the sudo word; anyone else gets one line naming them
// and no step runs, after the selection is saved. Where sudo is there, root
// and users alike go through it. The root decision is injected; sudo is
// looked up on the PATH the steps get.
TEST(Workflow, StepsThatNeedRootWithAndWithoutSudo) {
  // Asks for a step of each kind that needs root, plus configs, which do not.
  const auto everything = [](records::selection& s) {
    s.Groups = List{"base"};
    s.Services = List{"audio", "network"};
    s.Configs = List{"kitty"};
    s.Bootloader = "limine";
  };
  const auto userServices = [](records::selection& s) { s.Services = List{"audio"}; };
  const auto bothServices = [](records::selection& s) { s.Services = List{"audio", "network"}; };
  const auto none = [](records::selection&) {};
  struct Case {
    const char* name;
    bool root;
    bool sudoOnPath;
    std::string action;
    std::function<void(records::selection&)> choose;
    List steps;
    std::string err;
    int status;
  };
  // Both services runs are root's own there: only the variable tells them apart.
  const List everyStepDirect = {"user --check-configs", "user --install-packages",
                                "user OMBREL_SERVICE_SCOPE=system --enable-services",
                                "user OMBREL_SERVICE_SCOPE=user --enable-services", "user --apply-configs",
                                "user --deploy-bootloader",
                                "user --summary --workflow restore"};
  const List everyStepSudo = {"user --check-configs", "sudo --install-packages",
                              "sudo OMBREL_SERVICE_SCOPE=system --enable-services",
                              "user OMBREL_SERVICE_SCOPE=user --enable-services", "user --apply-configs",
                              "sudo --deploy-bootloader",
                              "user --summary --workflow restore"};
  // Shared end of every refusal. The part before it names the workflow and the options that need
  // root, with "needs" after one option and "need" after several.
  const std::string tail = " root, and sudo is not on PATH. Install sudo, or run Ombrel as root.\n";
  // A caller who is root and has no sudo runs every step directly. Whenever sudo is found, it is
  // used for every caller. A user without sudo is refused only when the workflow holds a step that
  // needs root, so user-only services, a restore with nothing chosen and configs still run.
  const Case cases[] = {
      {"root without sudo: restore runs directly", true, false, "r", everything, everyStepDirect, "", 0},
      {"root without sudo: bootloader", true, false, "b", none,
       {"user --deploy-bootloader", "user --summary --workflow boot"}, "", 0},
      {"root with sudo: as always", true, true, "r", everything, everyStepSudo, "", 0},
      {"user with sudo: as always", false, true, "i", none,
       {"sudo --install-packages", "user --summary --workflow packages"}, "", 0},
      {"user without sudo: restore refused", false, false, "r", everything, {},
       "Cannot run the restore workflow: --install-packages, --enable-services, --deploy-bootloader need" + tail, 1},
      {"user without sudo: packages refused", false, false, "i", none, {},
       "Cannot run the packages workflow: --install-packages needs" + tail, 1},
      {"user without sudo: system services refused", false, false, "v", bothServices, {},
       "Cannot run the services workflow: --enable-services needs" + tail, 1},
      {"user without sudo: user services run", false, false, "v", userServices,
       {"user OMBREL_SERVICE_SCOPE=user --enable-services", "user --summary --workflow services"}, "", 0},
      {"user without sudo: a restore with no root step runs", false, false, "r", none,
       {"user --check-configs", "user --summary --workflow restore"}, "", 0},
      {"user without sudo: configs run", false, false, "a", none,
       {"user --apply-configs", "user --summary --workflow configs"}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRepo repo;
    // Only python3 to be found, and the fake sudo where the case has one.
    const std::string bin = repo.dir / "bin";
    ::mkdir(bin.c_str(), 0755);
    // PATH is replaced by a directory holding only a python3 link, so sudo can be found only when
    // the fixture bin is put in front of it.
    ASSERT_EQ(::symlink("/usr/bin/python3", (bin + "/python3").c_str()), 0);
    std::string path = bin;
    if (c.sudoOnPath) path = fixtures + "/app/bin:" + path;
    testsupport::ScopedEnv onlyThese("PATH", path);
    // Checks the case's premise, so that a failure is not blamed on the workflow when the lookup
    // itself disagrees.
    ASSERT_EQ(backend::foundOnPath("sudo"), c.sudoOnPath);

    wizard::model m = repo.finalModel(c.action);
    c.choose(m.selection);
    testsupport::CapturedFile out, err;
    // Passes std::nullopt and nullptr in the two preceding arguments to reach the last one, the
    // injected decision on how root is reached.
    const int status = app::saveAndRunWorkflow(m, serviceCatalog(), out.file(), err.file(), std::nullopt, nullptr,
                                   backend::rootBy(c.root, backend::foundOnPath("sudo")));
    const Outcome run{status, withoutRunLines(out.text()), withoutRunLines(err.text()), readCalls(repo.log)};
    EXPECT_EQ(stepsOf(run), c.steps);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    // Saved and announced first, in every case.
    EXPECT_TRUE(testsupport::readFile(repo.selectionPath()).has_value());
    // rfind at position 0 checks a prefix: the preview, a blank line and the saved path come first
    // even when the run is refused.
    EXPECT_EQ(run.out.rfind("the plan\n\nSaved selection: " + repo.selectionPath() + "\n", 0), 0u) << run.out;
  }
}

TEST(Workflow, OutputAndStatus) {
  struct Case {
    const char* name;
    std::string action;
    std::string failRules;
    std::string preview;
    std::string outTail;  // after the saved-path line
    std::string err;
    int status;
  };
  // "s" and "enter" have no workflow, so the selection is saved and the user is pointed to
  // docs/setup.md. A failure writes its error text to stderr with status 1. A cancel prints its
  // own line and returns 130. A failed summary adds its line to stderr but keeps 0 or 130. The
  // preview is printed byte for byte; the explicit length of 8 keeps the NUL from ending the
  // string.
  const Case cases[] = {
      {"success", "a", "", "plan", "", "", 0},
      {"no workflow for s", "s", "", "plan",
       "Saved. Choose an action in the TUI or use the commands in docs/setup.md.\n", "", 0},
      {"no workflow for enter", "enter", "", "plan",
       "Saved. Choose an action in the TUI or use the commands in docs/setup.md.\n", "", 0},
      {"failure", "a", "--apply-configs=1", "plan", "", "exit status 1\n", 1},
      {"cancelled", "a", "--apply-configs=130", "plan",
       "Cancelled. Completed steps remain recorded in the summary.\n", "", 130},
      {"summary fails after success", "f", "--summary=7", "plan", "",
       "Cannot create the combined report: exit status 7\n", 0},
      {"summary fails after a cancel", "f", "--summary=7,--install-flatpaks=130", "plan",
       "Cancelled. Completed steps remain recorded in the summary.\n",
       "Cannot create the combined report: exit status 7\n", 130},
      {"killed step", "i", "--install-packages=kill", "plan", "", "signal: killed\n", 1},
      {"device preset fails", "n", "--save-device=2", "plan", "", "exit status 2\n", 1},
      {"device preset declined", "n", "--save-device=130", "plan", "Cancelled. The device preset was not saved.\n", "",
       130},
      {"preview with a NUL byte and escapes, unchanged", "s", "", std::string("a\0b\x1b[31mc", 8),
       "Saved. Choose an action in the TUI or use the commands in docs/setup.md.\n", "", 0},
      {"empty preview", "s", "", "",
       "Saved. Choose an action in the TUI or use the commands in docs/setup.md.\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRepo repo;
    if (!c.failRules.empty()) repo.failOn(c.failRules);
    wizard::model m = repo.finalModel(c.action);
    m.preview = c.preview;
    Outcome run = launchIn(repo, m);
    // The preview is followed by a blank line even when the preview is empty, so that case starts
    // with two newlines.
    EXPECT_EQ(run.out, c.preview + "\n\nSaved selection: " + repo.selectionPath() + "\n" + c.outTail);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
  }
}

// A save without a workflow points at docs/setup.md only where the
// repository has it; elsewhere at Ombrel itself.
TEST(Workflow, ASaveWithoutAWorkflowPointsAtWhatTheRepositoryHas) {
  // docs/setup.md counts only as a regular file. A missing docs folder, or a directory with that
  // name, gives the second line.
  const std::string setupLine = "Saved. Choose an action in the TUI or use the commands in docs/setup.md.\n";
  const std::string ombrelLine =
      "Saved. Start ombrel again to choose an action, or run one without the wizard: ombrel --run WORKFLOW.\n";
  struct Case {
    const char* name;
    std::function<void(const std::string& docs)> arrange;
    std::string line;
  };
  const Case cases[] = {
      {"docs/setup.md there", [](const std::string&) {}, setupLine},
      {"no docs folder", [](const std::string& docs) { std::filesystem::remove_all(docs); }, ombrelLine},
      {"docs/setup.md a folder",
       [](const std::string& docs) {
         std::filesystem::remove(docs + "/setup.md");
         std::filesystem::create_directory(docs + "/setup.md");
       },
       ombrelLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRepo repo;
    c.arrange(repo.dir / "docs");
    const Outcome run = launchIn(repo, repo.finalModel("s"));
    EXPECT_EQ(run.out, "the plan\n\nSaved selection: " + repo.selectionPath() + "\n" + c.line);
    EXPECT_EQ(run.status, 0);
    // A save without a workflow runs no backend call.
    EXPECT_TRUE(run.calls.empty());
  }
}

// done is false, so nothing is saved, printed or run.
TEST(Workflow, NothingHappensWithoutARequest) {
  FakeRepo repo;
  wizard::model m = repo.finalModel("a");
  m.done = false;
  Outcome run = launchIn(repo, m);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.calls.empty());
  // local/ is not even created: access fails because the path does not exist.
  EXPECT_NE(::access((repo.dir / "local").c_str(), F_OK), 0);
}

TEST(Workflow, SavesTheSelectionBeforeTheSteps) {
  FakeRepo repo;
  wizard::model m = repo.finalModel("s");
  m.selection.Name = "a<b>&c";
  m.selection.Groups = List{"base", "tidewm"};
  m.selection.Configs = List{};
  Outcome run = launchIn(repo, m);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(testsupport::readFile(repo.selectionPath()),
            "{\n"
            "  \"name\": \"a\\u003cb\\u003e\\u0026c\",\n"
            "  \"profile\": \"stock\",\n"
            "  \"groups\": [\n"
            "    \"base\",\n"
            "    \"tidewm\"\n"
            "  ],\n"
            "  \"configs\": [],\n"
            "  \"kernel\": \"\",\n"
            "  \"bootloader\": \"keep\",\n"
            "  \"extras\": null,\n"
            "  \"firefox_privacy\": false,\n"
            "  \"spotify_custom\": false,\n"
            "  \"flatpaks\": null,\n"
            "  \"services\": null\n"
            "}\n");
  EXPECT_EQ(testsupport::modeOf(repo.dir / "local"), 0700u);
  EXPECT_EQ(testsupport::modeOf(repo.selectionPath()), 0600u);
}

// An existing file is replaced but keeps its 0640 mode.
TEST(Workflow, ReplacingKeepsTheFileMode) {
  FakeRepo repo;
  ::mkdir((repo.dir / "local").c_str(), 0755);
  testsupport::writeFile(repo.selectionPath(), "old", 0640);
  Outcome run = launchIn(repo, repo.finalModel("s"));
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(testsupport::readFile(repo.selectionPath()), "old");
  EXPECT_EQ(testsupport::modeOf(repo.selectionPath()), 0640u);
  EXPECT_EQ(testsupport::modeOf(repo.dir / "local"), 0755u);  // an existing directory is left alone
}

// A save that fails returns 1 with nothing on stdout and runs no step, and its error names the
// path that got in the way.
TEST(Workflow, FailuresToSaveEndBeforeAnyOutput) {
  {
    SCOPED_TRACE("local is a file");
    FakeRepo repo;
    testsupport::writeFile(repo.dir / "local", "not a directory");
    Outcome run = launchIn(repo, repo.finalModel("a"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("local"), std::string::npos) << run.err;
    EXPECT_TRUE(run.calls.empty());
  }
  {
    // Here the save fails on a directory where the file should be, and the directory's content is
    // left untouched.
    SCOPED_TRACE("selection.json is a directory: the old content stays");
    FakeRepo repo;
    ::mkdir((repo.dir / "local").c_str(), 0700);
    ::mkdir(repo.selectionPath().c_str(), 0700);
    testsupport::writeFile(repo.selectionPath() + "/keep", "kept");
    Outcome run = launchIn(repo, repo.finalModel("a"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("selection.json"), std::string::npos) << run.err;
    EXPECT_EQ(testsupport::readFile(repo.selectionPath() + "/keep"), "kept");
    EXPECT_TRUE(run.calls.empty());
  }
}

// makeRunID takes seconds, nanoseconds and a pid. The nanoseconds are zero-padded to nine digits,
// so 4317000 gives 004317000. 999999999 shows the full range without carrying into the seconds,
// and zero seconds give the epoch's start.
TEST(Workflow, RunIDForm) {
  EXPECT_EQ(app::makeRunID(1740816902, 4317000, 917), "20250301T081502.004317000Z-917");
  EXPECT_EQ(app::makeRunID(0, 0, 1), "19700101T000000.000000000Z-1");
  EXPECT_EQ(app::makeRunID(1740816902, 999999999, 12), "20250301T081502.999999999Z-12");
}

}  // namespace
