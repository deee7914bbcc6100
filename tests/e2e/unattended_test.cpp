// Without the wizard: --run and --plan through the built program, run as a
// script or a job runner would (no terminal, standard input from /dev/null),
// on the fake backend repository. Each case checks the steps the backend was
// handed, what the program printed, its exit status and what it saved.
#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e.hpp"
#include "support/run_program.hpp"

namespace e2e {
namespace {

using testsupport::Ran;
using List = std::vector<std::string>;

const std::string hint = "Try 'ombrel --help' for more information.\n";
const std::string defaultPlan = [] {
  std::string plan = "Plan for the selection\n";
  for (int i = 1; i <= 60; ++i) plan += (i > 1 ? " w" : "w") + std::string(i < 10 ? "0" : "") + std::to_string(i);
  return plan;
}();

// A saved selection in the form the program writes it, so that saving it
// again gives the same bytes. Services of both scopes; everything a full
// restore acts on.
const std::string saved = R"({
  "name": "",
  "profile": "qel-ryzen",
  "groups": [
    "base",
    "desktop"
  ],
  "configs": [
    "editor"
  ],
  "kernel": "custom",
  "bootloader": "limine",
  "extras": [],
  "firefox_privacy": true,
  "spotify_custom": false,
  "flatpaks": [
    "org.example.Notes"
  ],
  "services": [
    "audio",
    "network"
  ]
}
)";

// The catalogue's device presets: "tower" has a profile that a saved selection
// could not have, and lacks most keys; "bare" asks for the bootloader's
// packages by its empty bootloader.
const std::string devices = R"({
  "tower": {"name": "tower", "profile": "workstation", "groups": ["base"], "bootloader": "keep",
            "services": ["network"]},
  "bare": {"name": "bare", "profile": "stock", "groups": [], "configs": [], "kernel": "binary",
           "bootloader": "", "extras": [], "flatpaks": [], "services": []}
})";

// "tower" as the program saves it: what the preset lacks stays empty.
const std::string towerSaved = R"({
  "name": "tower",
  "profile": "workstation",
  "groups": [
    "base"
  ],
  "configs": null,
  "kernel": "",
  "bootloader": "keep",
  "extras": null,
  "firefox_privacy": false,
  "spotify_custom": false,
  "flatpaks": null,
  "services": [
    "network"
  ]
}
)";

// A repository with the device presets above, and a saved selection when given.
struct Scene {
  Repo repo;
  explicit Scene(const std::string& selection = saved) {
    repo.set("E2E_DEVICES", devices);
    if (!selection.empty()) {
      std::filesystem::create_directory(repo.path() + "/local");
      std::ofstream(repo.selectionPath(), std::ios::binary) << selection;
    }
  }
};

// The program with `args`, started in `directory` (empty: the repository).
Ran run(const Repo& repo, const List& args, const std::string& directory = {},
        const std::function<void(pid_t)>& meanwhile = {}) {
  testsupport::LaunchOptions options = repo.launch();
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  Ran ran = testsupport::runProgram(options.argv, directory.empty() ? options.workingDirectory : directory,
                                    options.environment, meanwhile);
  ran.out = withoutRunLines(ran.out);
  ran.err = withoutRunLines(ran.err);
  return ran;
}

// "sudo --install-packages", "user --summary --workflow restore", ...
List stepsOf(const Repo& repo) {
  List steps;
  for (const Call& call : repo.steps()) {
    std::string text = call.who;
    for (const std::string& option : stepOptions(call)) text += " " + option;
    steps.push_back(text);
  }
  return steps;
}

// The selection file the plan run was handed, as the backend read it.
std::string plannedSelection(const Repo& repo) {
  std::string planned;
  for (const Call& call : repo.calls()) {
    if (call.who == "plan-selection" && !call.args.empty()) planned = call.args[0];
  }
  return planned;
}

// `indented` (one of the texts above) in the compact form of a plan's selection file.
std::string compact(const std::string& indented) {
  std::string text;
  for (std::size_t i = 0; i < indented.size(); ++i) {
    if (indented[i] == '\n') {
      while (i + 1 < indented.size() && indented[i + 1] == ' ') ++i;
    } else if (!(indented[i] == ' ' && i > 0 && indented[i - 1] == ':')) {
      text += indented[i];
    }
  }
  return text;
}

// The calls other than the catalogue's.
List callsAfterTheCatalogue(const Repo& repo) {
  List calls;
  for (const Call& call : repo.calls()) {
    if (call.args != List{"--catalog"}) calls.push_back(describe(call));
  }
  return calls;
}

std::string joined(const List& args) {
  std::string text = "ombrel";
  for (const std::string& a : args) text += " [" + a + "]";
  return text;
}

// Every step got the saved selection and one run id of the documented form.
void expectOneRunOnTheSavedFile(const Repo& repo) {
  std::set<std::string> ids;
  for (const Call& call : repo.steps()) {
    ASSERT_GE(call.args.size(), 5u);
    EXPECT_EQ(call.args[0], "--selection");
    EXPECT_EQ(call.args[1], repo.selectionPath());
    EXPECT_EQ(call.args[2], "--run-id");
    ids.insert(runIDOf(call));
  }
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_TRUE(std::regex_match(*ids.begin(), std::regex(R"(\d{8}T\d{6}\.\d{9}Z-\d+)"))) << *ids.begin();
}

TEST(Unattended, EveryWorkflowOnTheSavedSelectionAndOnADevicePreset) {
  struct Case {
    std::string workflow;
    List onSaved;   // the steps for the saved selection
    List onTower;   // the steps for --device tower
  };
  const Case cases[] = {
      {"restore",
       {"user --check-configs", "sudo --install-packages", "user --install-flatpaks", "sudo --enable-services",
        "user --enable-services", "user --apply-configs", "sudo --deploy-bootloader",
        "user --summary --workflow restore"},
       {"user --check-configs", "sudo --install-packages", "sudo --enable-services",
        "user --summary --workflow restore"}},
      {"configs", {"user --apply-configs", "user --summary --workflow configs"},
       {"user --apply-configs", "user --summary --workflow configs"}},
      {"update-configs", {"user --apply-configs --update", "user --summary --workflow configs"},
       {"user --apply-configs --update", "user --summary --workflow configs"}},
      {"packages", {"sudo --install-packages", "user --summary --workflow packages"},
       {"sudo --install-packages", "user --summary --workflow packages"}},
      {"flatpaks", {"user --install-flatpaks", "user --summary --workflow flatpaks"},
       {"user --install-flatpaks", "user --summary --workflow flatpaks"}},
      {"services", {"sudo --enable-services", "user --enable-services", "user --summary --workflow services"},
       {"sudo --enable-services", "user --summary --workflow services"}},
      {"bootloader", {"sudo --deploy-bootloader", "user --summary --workflow boot"},
       {"sudo --deploy-bootloader", "user --summary --workflow boot"}},
  };
  for (const Case& c : cases) {
    for (const bool device : {false, true}) {
      const List args = device ? List{"--run", c.workflow, "--device", "tower"} : List{"--run", c.workflow};
      SCOPED_TRACE(joined(args));
      Scene scene;
      const Ran ran = run(scene.repo, args);
      const List& steps = device ? c.onTower : c.onSaved;
      EXPECT_EQ(ran.status, 0) << ran.err;
      EXPECT_EQ(stepsOf(scene.repo), steps);
      expectOneRunOnTheSavedFile(scene.repo);
      // The plan was made of the selection that was then saved.
      const std::string selection = device ? towerSaved : saved;
      EXPECT_EQ(readFile(scene.repo.selectionPath()), selection);
      EXPECT_EQ(plannedSelection(scene.repo), compact(selection));
      // Our lines, then each step's line, in the order they were written.
      std::string out = defaultPlan + "\n\nSaved selection: " + scene.repo.selectionPath() + "\n";
      for (const std::string& step : steps) out += "step" + step.substr(step.find(' ')) + "\n";
      EXPECT_EQ(ran.out, out);
      EXPECT_EQ(ran.err, "");
    }
  }
}

TEST(Unattended, FailingAndCancelledSteps) {
  struct Case {
    const char* name;
    List args;
    std::string fail;  // E2E_FAIL
    List steps;
    std::string out;  // after the saved path's line
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"a failed step ends the restore", {"--run", "restore"}, "--install-flatpaks=quiet-1",
       {"user --check-configs", "sudo --install-packages", "user --install-flatpaks",
        "user --summary --workflow restore --execution-error exit status 1"},
       "step --check-configs\nstep --install-packages\n"
       "step --summary --workflow restore --execution-error exit status 1\n",
       "exit status 1\n", 1},
      {"a cancelled step", {"--run", "restore", "--device", "bare"}, "--deploy-bootloader=quiet-130",
       {"user --check-configs", "sudo --install-packages", "sudo --deploy-bootloader",
        "user --summary --workflow restore --execution-error exit status 130"},
       "step --check-configs\nstep --install-packages\n"
       "step --summary --workflow restore --execution-error exit status 130\n"
       "Cancelled. Completed steps remain recorded in the summary.\n",
       "", 130},
      {"a failed system run skips the user run", {"--run", "services"}, "--enable-services=quiet-4",
       {"sudo --enable-services", "user --summary --workflow services --execution-error exit status 4"},
       "step --summary --workflow services --execution-error exit status 4\n", "exit status 4\n", 1},
      {"a killed step is no cancel", {"--run", "packages", "--device", "tower"}, "--install-packages=kill",
       {"sudo --install-packages", "user --summary --workflow packages --execution-error signal: killed"},
       "step --summary --workflow packages --execution-error signal: killed\n",
       "Traceback (most recent call last):\n  fake failure of --install-packages\nsignal: killed\n", 1},
      {"the summary's failure changes nothing", {"--run", "configs"}, "--summary=quiet-7",
       {"user --apply-configs", "user --summary --workflow configs"}, "step --apply-configs\n",
       "Cannot create the combined report: exit status 7\n", 0},
      {"no services in the preset", {"--run", "services", "--device", "bare"}, "",
       {"user --summary --workflow services"}, "No services selected.\nstep --summary --workflow services\n", "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    if (!c.fail.empty()) scene.repo.set("E2E_FAIL", c.fail);
    const Ran ran = run(scene.repo, c.args);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(stepsOf(scene.repo), c.steps);
    expectOneRunOnTheSavedFile(scene.repo);
    EXPECT_EQ(ran.out, defaultPlan + "\n\nSaved selection: " + scene.repo.selectionPath() + "\n" + c.out);
    EXPECT_EQ(ran.err, c.err);
  }
}

TEST(Unattended, PlanPrintsThePlanAndSavesNothing) {
  struct Case {
    const char* name;
    std::string selection;  // saved beforehand; empty: none
    List args;
    std::string plan;       // E2E_PLAN; empty: the default
    std::string planned;    // the selection the plan was made of
  };
  const Case cases[] = {
      {"the saved selection", saved, {"--plan"}, "", saved},
      {"a device preset, nothing saved", "", {"--plan", "--device", "tower"}, "", towerSaved},
      {"a device preset beside a saved selection", saved, {"--device=tower", "--plan"}, "", towerSaved},
      {"the plan's bytes unchanged", saved, {"--plan"}, "\x1b[31mred\x1b[0m\r\nlast line\n", saved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(c.selection);
    if (!c.plan.empty()) scene.repo.set("E2E_PLAN", c.plan);
    const Ran ran = run(scene.repo, c.args);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, (c.plan.empty() ? defaultPlan : c.plan) + "\n");
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(plannedSelection(scene.repo), compact(c.planned));
    ASSERT_EQ(callsAfterTheCatalogue(scene.repo).size(), 2u);  // the plan and its selection file
    EXPECT_TRUE(scene.repo.steps().empty());
    if (c.selection.empty()) {
      EXPECT_FALSE(exists(scene.repo.path() + "/local"));
    } else {
      EXPECT_EQ(readFile(scene.repo.selectionPath()), c.selection);
    }
    EXPECT_TRUE(list(scene.repo.tmpDir()).empty());  // the plan's temporary file is gone
  }
}

// Usage errors end before anything of the repository runs; the other failures
// before the selection is saved or a step runs.
TEST(Unattended, FailuresSaveNothingAndRunNoStep) {
  const std::string noSelection =
      ": run the wizard once to save one, or name a preset with --preset ID or a device preset with "
      "--device NAME\n";
  struct Case {
    const char* name;
    std::string selection;  // saved beforehand; empty: none
    List args;
    std::string fail;  // E2E_FAIL
    int status;
    std::string err;  // with "<saved>" for the saved selection's path
    bool planRuns;    // whether the plan was asked for
    std::string devices = "";  // E2E_DEVICES in place of the usual two; empty: those
    std::string catalog = "";  // E2E_CATALOG
  };
  // Declares its offers: one preset, and neither services nor bootloaders.
  const std::string declaring =
      R"({"offers": {"version": 1, "presets": [{"id": "desk", "label": "Desk",)"
      R"( "selection": {"profile": "desk", "groups": ["base"]}}]}})";
  const Case cases[] = {
      {"unknown workflow", saved, {"--run", "reboot"}, "", 2,
       "ombrel: unknown workflow 'reboot' for '--run'; the workflows are restore, configs, update-configs, "
       "packages, flatpaks, services, bootloader\n" + hint, false},
      {"device alone", saved, {"--device", "tower"}, "", 2,
       "ombrel: option '--device' needs '--run' or '--plan'\n" + hint, false},
      {"run and plan", saved, {"--run", "restore", "--plan"}, "", 2,
       "ombrel: options '--run' and '--plan' cannot be used together\n" + hint, false},
      {"run and check", saved, {"--run", "restore", "--check"}, "", 2,
       "ombrel: option '--check' cannot be used together with '--run'\n" + hint, false},
      {"run without its workflow", saved, {"--device", "tower", "--run"}, "", 2,
       "ombrel: option '--run' requires an argument\n" + hint, false},
      {"no saved selection", "", {"--run", "restore"}, "", 1, "No usable saved selection in <saved>" + noSelection,
       false},
      {"no saved selection to plan", "", {"--plan"}, "", 1, "No usable saved selection in <saved>" + noSelection,
       false},
      {"a saved selection of another profile", R"({"profile": "Stock", "groups": ["base"]})", {"--run", "packages"},
       "", 1, "No usable saved selection in <saved>" + noSelection, false},
      {"a saved selection that is no JSON", "{", {"--run", "packages"}, "", 1,
       "No usable saved selection in <saved>" + noSelection, false},
      {"unknown device preset", saved, {"--run", "restore", "--device", "laptop"}, "", 1,
       "No device preset 'laptop' in the catalogue; its device presets: bare, tower\n", false},
      {"a catalogue without device presets", saved, {"--plan", "--device", "tower"}, "", 1,
       "No device preset 'tower' in the catalogue; its device presets: none\n", false, "{}"},
      {"a profile is no device preset", saved, {"--plan", "--device", "qel-ryzen"}, "", 1,
       "No device preset 'qel-ryzen' in the catalogue; its device presets: bare, tower\n", false},
      {"the catalogue fails", saved, {"--run", "restore"}, "--catalog=quiet-2", 1,
       "Cannot load the installer catalogue: exit status 2\n", false},
      {"the plan fails", saved, {"--run", "restore"}, "--plan=3", 1,
       "Cannot make the plan: exit status 3\n  Traceback (most recent call last):\n    fake failure of --plan\n",
       true},
      {"the plan fails for a device preset", "", {"--run", "packages", "--device", "tower"}, "--plan=3", 1,
       "Cannot make the plan: exit status 3\n  Traceback (most recent call last):\n    fake failure of --plan\n",
       true},
      {"the plan fails for --plan", saved, {"--plan"}, "--plan=quiet-5", 1, "Cannot make the plan: exit status 5\n",
       true},
      {"a workflow the declared offers leave out", "", {"--run", "bootloader", "--preset", "desk"}, "", 1,
       "Nothing to run for '--run bootloader': the repository's catalogue offers no bootloaders, and the final "
       "preview has no key for it either\n",
       false, "", declaring},
      {"services left out too", "", {"--run", "services", "--preset", "desk"}, "", 1,
       "Nothing to run for '--run services': the repository's catalogue offers no services, and the final "
       "preview has no key for it either\n",
       false, "", declaring},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(c.selection);
    if (!c.fail.empty()) scene.repo.set("E2E_FAIL", c.fail);
    if (!c.devices.empty()) scene.repo.set("E2E_DEVICES", c.devices);
    if (!c.catalog.empty()) scene.repo.set("E2E_CATALOG", c.catalog);
    const Ran ran = run(scene.repo, c.args);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.out, "");
    std::string err = c.err;
    if (const std::size_t at = err.find("<saved>"); at != std::string::npos) {
      err.replace(at, 7, scene.repo.selectionPath());
    }
    EXPECT_EQ(ran.err, err);
    if (c.status == 2) {
      EXPECT_TRUE(scene.repo.calls().empty());
    }
    EXPECT_EQ(!callsAfterTheCatalogue(scene.repo).empty(), c.planRuns);
    EXPECT_TRUE(scene.repo.steps().empty());
    if (c.selection.empty()) {
      EXPECT_FALSE(exists(scene.repo.path() + "/local"));
    } else {
      EXPECT_EQ(readFile(scene.repo.selectionPath()), c.selection);
    }
  }
}

// -C names the repository from anywhere; the saved selection is the one there.
TEST(Unattended, RepositoryNamedWithC) {
  Scene scene;
  const Ran ran = run(scene.repo, {"-C", scene.repo.path(), "--run", "configs"}, "/");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(stepsOf(scene.repo), (List{"user --apply-configs", "user --summary --workflow configs"}));
  expectOneRunOnTheSavedFile(scene.repo);
  EXPECT_EQ(ran.out, defaultPlan + "\n\nSaved selection: " + scene.repo.selectionPath() +
                         "\nstep --apply-configs\nstep --summary --workflow configs\n");

  const Ran plan = run(scene.repo, {"--repo=" + scene.repo.path(), "--plan", "--device", "bare"}, "/");
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_EQ(plan.out, defaultPlan + "\n");
}

// A signal that asks the program to end while the plan runs ends the plan run
// too; then the program ends by that signal, having saved nothing.
TEST(Unattended, EndingWhileThePlanRuns) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Scene scene;
    scene.repo.set("E2E_SLOW", "--plan");
    std::optional<pid_t> plan;
    const Ran ran = run(scene.repo, {"--run", "restore"}, {}, [&](pid_t program) {
      plan = scene.repo.waitForPid("--plan");
      ::kill(program, signal);
    });
    ASSERT_TRUE(plan) << "the plan never ran";
    EXPECT_EQ(ran.signal, signal);
    EXPECT_TRUE(processGone(*plan));
    EXPECT_TRUE(scene.repo.steps().empty());
    EXPECT_EQ(readFile(scene.repo.selectionPath()), saved);
    EXPECT_EQ(ran.out, "");
  }
}

}  // namespace
}  // namespace e2e
