// The skeleton repository of examples/skeleton, used as a person who copied it
// would: walked through the wizard, checked, planned and run through every
// workflow without the wizard.
// Each test works on a copy, so the source tree is never written to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.hpp"
#include "support/files.hpp"
#include "support/pty_process.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::Ran;
using List = std::vector<std::string>;

const fs::path kSource = fs::path(OMBREL_SOURCE_DIR);
const fs::path kSkeleton = kSource / "examples" / "skeleton";

class SkeletonCopy {
 public:
  SkeletonCopy() {
    // What the skeleton ships; a local/ left by a try in the source tree stays behind.
    fs::create_directory(repo());
    for (const auto& entry : fs::directory_iterator(kSkeleton)) {
      if (entry.path().filename() != "local") {
        fs::copy(entry.path(), repo() / entry.path().filename(), fs::copy_options::recursive);
      }
    }
    fs::create_directory(dir_ / "tmp");
    fs::create_directory(dir_ / "bin");
    // sudo as it behaves for a user allowed to use it: SUDO_UID set, the
    // NAME=value arguments before the command set for it, the command run as it is.
    testsupport::writeFile(dir_ / "bin/sudo",
                           "#!/bin/sh\nwhile case $1 in *=*) export \"$1\" ;; *) false ;; esac; do shift; done\n"
                           "SUDO_UID=$(id -u) exec \"$@\"\n",
                           0755);
  }

  fs::path repo() const { return dir_ / "repo"; }
  std::string selectionPath() const { return repo() / "local/selection.json"; }
  std::string tmpDir() const { return dir_ / "tmp"; }

  // The built program, started in the repository.
  // What it wrote, less the lines a workflow run writes around its steps
  // (the run tests check those).
  Ran ombrel(const List& args) const {
    Ran ran = run(with({OMBREL_BINARY}, args));
    ran.out = e2e::withoutRunLines(ran.out);
    ran.err = e2e::withoutRunLines(ran.err);
    return ran;
  }
  // The wizard on the copy in a pseudo-terminal, started from an empty folder
  // with -C, as a person trying a fresh copy would.
  testsupport::LaunchOptions wizard() const {
    fs::create_directories(dir_ / "elsewhere");
    testsupport::LaunchOptions options;
    options.argv = {OMBREL_BINARY, "-C", repo()};
    options.workingDirectory = dir_ / "elsewhere";
    const char* path = std::getenv("PATH");
    options.environment = {"PATH=" + (dir_ / "bin") + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
                           "TMPDIR=" + tmpDir(), "TERM=xterm-256color", "LANG=C.UTF-8", "HOME=" + (dir_ / "elsewhere")};
    return options;
  }
  // The backend script itself, as Ombrel starts it.
  Ran rice(const List& args) const { return run(with({"/usr/bin/env", "python3", repo() / "lib/rice.py"}, args)); }

  // Saves the first offered preset as the device preset `name` with the
  // skeleton's own --save-device, as `n` on the final preview does.
  void saveDevice(const std::string& name) const {
    const std::string first = dir_ / "first.json";
    const Ran extracted = run({"/bin/sh", "-c",
                               "python3 lib/rice.py --catalog | python3 -c 'import json, sys; json.dump(json.load("
                               "sys.stdin)[\"offers\"][\"presets\"][0][\"selection\"], open(sys.argv[1], \"w\"))' " +
                                   first});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    const Ran saved = rice({"--selection", first, "--run-id", "save", "--save-device", name});
    ASSERT_EQ(saved.status, 0) << saved.err;
    ASSERT_TRUE(fs::exists(repo() / "local/devices.json"));
  }

 private:
  static List with(List head, const List& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  }
  Ran run(const List& argv) const {
    const char* path = std::getenv("PATH");
    return testsupport::runProgram(
        argv, repo(),
        testsupport::environmentWith({"PATH=" + (dir_ / "bin") + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
                                      "TMPDIR=" + tmpDir(), "NO_COLOR=", "OMBREL_CHECK_TIMEOUT=10"}));
  }

  testsupport::ScratchDir dir_{"skeleton"};
};

List linesOf(const std::string& text) {
  List lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines a workflow printed after the saved path: the steps and the summary.
List afterSaving(const std::string& out, const std::string& savedPath) {
  const std::string marker = "Saved selection: " + savedPath + "\n";
  const std::size_t at = out.find(marker);
  if (at == std::string::npos) return {"(no line " + marker + ")"};
  return linesOf(out.substr(at + marker.size()));
}

TEST(Skeleton, ChecksWithoutErrors) {
  const SkeletonCopy copy;
  const Ran ran = copy.ombrel({"--check"});
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_EQ(ran.err, "");
  EXPECT_TRUE(ran.out.ends_with("\n0 errors, 0 warnings\n")) << ran.out;
  for (const std::string& line : linesOf(ran.out)) {
    const std::string finding = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    EXPECT_FALSE(finding.starts_with("error:") || finding.starts_with("warning:") || finding.starts_with("note:"))
        << line;
  }
  // Every query ran, the previews on the listed backup and pending update.
  for (const char* heading : {"python3 lib/rice.py --catalog (", "python3 lib/rice.py --plan --selection",
                              "python3 lib/rice.py --list-backups (", "python3 lib/rice.py --list-proposals (",
                              "python3 lib/rice.py --backup-plan '2024-01-31T09-00-00' (",
                              "python3 lib/rice.py --proposal-plan 'editor' ("}) {
    EXPECT_NE(ran.out.find(heading), std::string::npos) << heading << "\n" << ran.out;
  }
}

TEST(Skeleton, EveryWorkflowRunsToItsSummary) {
  struct Case {
    std::string workflow;
    std::string summaryName;
    List steps;  // the option each step line begins with, in order
  };
  const Case cases[] = {
      {"restore",
       "restore",
       {"--check-configs", "--install-packages", "--install-flatpaks", "--enable-services", "--enable-services",
        "--apply-configs"}},
      {"configs", "configs", {"--apply-configs"}},
      {"update-configs", "configs", {"--apply-configs"}},
      {"packages", "packages", {"--install-packages"}},
      {"flatpaks", "flatpaks", {"--install-flatpaks"}},
      {"services", "services", {"--enable-services", "--enable-services"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workflow);
    const SkeletonCopy copy;
    copy.saveDevice("office");
    const Ran ran = copy.ombrel({"--run", c.workflow, "--device", "office"});
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.err, "");
    EXPECT_TRUE(ran.out.starts_with("Plan for the preset desk\n")) << ran.out;
    List lines = afterSaving(ran.out, copy.selectionPath());
    ASSERT_FALSE(lines.empty()) << ran.out;
    const std::regex summary("Summary of the " + c.summaryName + R"( workflow \(run \d{8}T\d{6}\.\d{9}Z-\d+\): done)");
    EXPECT_TRUE(std::regex_match(lines.back(), summary)) << lines.back();
    lines.pop_back();
    List steps;
    for (const std::string& line : lines) steps.push_back(line.substr(0, line.find(':')));
    // The skeleton offers no bootloader, so a full restore deploys none.
    EXPECT_EQ(steps, c.steps) << ran.out;
    if (c.workflow == "update-configs") {
      EXPECT_NE(ran.out.find("--apply-configs: would update the configs"), std::string::npos) << ran.out;
    }
    if (c.workflow == "services") {
      // Each run picks the services of its own scope from the selection.
      EXPECT_EQ(lines, (List{"--enable-services: would enable the system services: firewall, printing",
                             "--enable-services: would enable the user services: sync"}));
    }
    // The device preset was saved as the selection, under its name.
    const std::string saved = testsupport::readFile(copy.selectionPath()).value_or("");
    EXPECT_NE(saved.find("\"name\": \"office\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"profile\": \"desk\""), std::string::npos) << saved;
  }
}

// The skeleton offers no bootloader: the final preview has no key for its
// workflow, and the command line refuses it before anything runs.
TEST(Skeleton, TheWorkflowItOffersNothingForIsNotRun) {
  const SkeletonCopy copy;
  copy.saveDevice("office");
  const std::string before = testsupport::readFile(copy.selectionPath()).value_or("");
  const Ran ran = copy.ombrel({"--run", "bootloader", "--device", "office"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err,
            "Nothing to run for '--run bootloader': the repository's catalogue offers no bootloaders, and the final "
            "preview has no key for it either\n");
  EXPECT_EQ(testsupport::readFile(copy.selectionPath()).value_or(""), before);
}

// A selection saved from one of the skeleton's own presets is the one --run
// takes; a profile the skeleton does not declare is no usable selection.
TEST(Skeleton, RunTakesASavedSelectionOfADeclaredPreset) {
  struct Case {
    std::string profile;
    int status;
  };
  for (const Case& c : {Case{"minimal", 0}, Case{"desk", 0}, Case{"stock", 1}, Case{"", 1}}) {
    SCOPED_TRACE(c.profile);
    const SkeletonCopy copy;
    fs::create_directories(fs::path(copy.selectionPath()).parent_path());
    testsupport::writeFile(copy.selectionPath(),
                           R"({"name": "", "profile": ")" + c.profile +
                               R"(", "groups": ["base"], "configs": [], "kernel": "", "bootloader": "",)"
                               R"( "extras": [], "firefox_privacy": false, "spotify_custom": false,)"
                               R"( "flatpaks": [], "services": ["sync"]})",
                           0600);
    const Ran ran = copy.ombrel({"--run", "services"});
    EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
    if (c.status == 0) {
      EXPECT_EQ(ran.err, "");
      const List lines = afterSaving(ran.out, copy.selectionPath());
      ASSERT_FALSE(lines.empty()) << ran.out;
      EXPECT_EQ(lines.front(), "--enable-services: would enable the user services: sync") << ran.out;
    } else {
      EXPECT_TRUE(ran.err.starts_with("No usable saved selection")) << ran.err;
    }
  }
}

// Every choice stage shows the skeleton's own rows and nothing of the default
// ones: no stock or tuned preset, no kernel, bootloader, Firefox or Spotify row.
TEST(Skeleton, TheWizardOffersOnlyWhatItDeclares) {
  const SkeletonCopy copy;
  testsupport::PtyProcess term(copy.wizard());
  const auto body = [&] {
    std::vector<std::string> rows = term.rows();
    rows.erase(rows.begin(), rows.begin() + std::min<std::size_t>(3, rows.size()));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    if (!rows.empty()) rows.pop_back();  // the key hints
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  };
  struct Stage {
    std::string title;
    List rows;
  };
  const Stage stages[] = {
      {"Preset", {"  › [✓] Desk — office machine with printing", "    [ ] Minimal — base tools only"}},
      {"Package sections",
       {"  › [✓] base", "    [✓] desktop", "    [✓] office", "    [ ] media", "    [ ] games (optional)"}},
      // In the declared order, not by key.
      {"Optional app configs", {"  › [✓] Shell aliases and prompt", "    [✓] Text editor settings"}},
      // A declared title: the skeleton offers no kernel and no bootloader.
      {"Extras and autostart",
       {"  › [✓] Printer drivers and the print service", "    [ ] Extra audio and video codecs",
        "    [✓] Start chosen apps at login"}},
      {"Flatpaks and optional services",
       {"  › [✓] Flatpak: Notes (office)", "    [ ] Flatpak: Paint (graphics)", "    [✓] Firewall",
        "    [✓] Print service", "    [✓] File sync for your home folder"}},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.title);
    ASSERT_TRUE(term.waitForText(stage.title)) << term.screenText();
    ASSERT_TRUE(term.waitForText(stage.rows.back().substr(8))) << term.screenText();
    EXPECT_EQ(body(), stage.rows) << term.screenText();
    term.send(testsupport::keys::enter);
  }
  ASSERT_TRUE(term.waitForText("Final preview")) << term.screenText();
  ASSERT_TRUE(term.waitForText("Plan for the preset desk")) << term.screenText();
  term.send("q");
  const std::optional<int> status = term.waitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_FALSE(fs::exists(copy.selectionPath()));
}

TEST(Skeleton, PlanOfADevicePresetSavesNothing) {
  const SkeletonCopy copy;
  copy.saveDevice("office");
  const Ran ran = copy.ombrel({"--plan", "--device", "office"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  EXPECT_TRUE(ran.out.starts_with("Plan for the preset desk\n")) << ran.out;
  EXPECT_NE(ran.out.find("\nservices: firewall, printing, sync\n"), std::string::npos) << ran.out;
  EXPECT_FALSE(fs::exists(copy.selectionPath()));
  EXPECT_TRUE(fs::is_empty(copy.tmpDir()));  // the plan's selection file is gone

  const Ran unknown = copy.ombrel({"--plan", "--device", "laptop"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "No device preset 'laptop' in the catalogue; its device presets: office\n");
}

// A declared preset planned and run without the wizard, as its row gives it.
TEST(Skeleton, PresetsWithoutTheWizard) {
  const SkeletonCopy copy;
  const Ran plan = copy.ombrel({"--plan", "--preset", "minimal"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_EQ(plan.err, "");
  EXPECT_TRUE(plan.out.starts_with("Plan for the preset minimal\n")) << plan.out;
  EXPECT_FALSE(fs::exists(copy.selectionPath()));

  const Ran run = copy.ombrel({"--run", "services", "--preset", "desk"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(afterSaving(run.out, copy.selectionPath()).front(),
            "--enable-services: would enable the system services: firewall, printing");
  EXPECT_NE(testsupport::readFile(copy.selectionPath()).value_or("").find("\"profile\": \"desk\""),
            std::string::npos);

  const Ran unknown = copy.ombrel({"--plan", "--preset", "stock"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "No preset 'stock' in the catalogue; its presets: desk, minimal\n");
}

// A device preset naming a group the catalogue lacks means the same without
// the wizard as in it: the group is left out, and said so here.
TEST(Skeleton, ADevicePresetMeansTheSameWithAndWithoutTheWizard) {
  const SkeletonCopy copy;
  testsupport::writeFile(copy.repo() / "devices.json",
                         R"({"gamer": {"name": "gamer", "profile": "minimal", "groups": ["base", "gaming"],)"
                         R"( "configs": [], "kernel": "", "bootloader": "", "extras": [], "firefox_privacy": false,)"
                         R"( "spotify_custom": false, "flatpaks": [], "services": []}})");
  const Ran plan = copy.ombrel({"--plan", "--device", "gamer"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_EQ(plan.err,
            "Device preset 'gamer': the group 'gaming' is not in the catalogue's groups and is left out\n");
  EXPECT_NE(plan.out.find("\npackages base: "), std::string::npos) << plan.out;
  EXPECT_EQ(plan.out.find("gaming"), std::string::npos) << plan.out;

  // In the wizard: the device row, then Enter through every stage.
  testsupport::PtyProcess term(copy.wizard());
  ASSERT_TRUE(term.waitForText("Device: gamer (minimal)")) << term.screenText();
  term.send(testsupport::keys::down);
  term.send(testsupport::keys::down);
  for (int stage = 0; stage < 5; ++stage) term.send(testsupport::keys::enter);
  ASSERT_TRUE(term.waitForText("Final preview")) << term.screenText();
  ASSERT_TRUE(term.waitForText("packages base: ")) << term.screenText();
  EXPECT_EQ(term.screenText().find("gaming"), std::string::npos) << term.screenText();
  term.send("s");
  ASSERT_TRUE(term.waitExit().has_value());
  const std::string saved = testsupport::readFile(copy.selectionPath()).value_or("");
  EXPECT_NE(saved.find("\"groups\": [\n    \"base\"\n  ]"), std::string::npos) << saved;
}

// The device presets a repository commits, with the machine's own saved over
// them: a local one wins over a shared one of its name, and saving writes
// only the local file.
TEST(Skeleton, SharedAndLocalDevicePresets) {
  const SkeletonCopy copy;
  const std::string shared =
      R"({"office": {"name": "office", "profile": "minimal"}, "lab": {"name": "lab", "profile": "minimal"}})";
  testsupport::writeFile(copy.repo() / "devices.json", shared);
  copy.saveDevice("office");
  const Ran catalogue = copy.rice({"--catalog"});
  ASSERT_EQ(catalogue.status, 0) << catalogue.err;
  const Ran names = copy.ombrel({"--plan", "--device", "nothing"});
  EXPECT_EQ(names.err, "No device preset 'nothing' in the catalogue; its device presets: lab, office\n");
  const Ran office = copy.ombrel({"--plan", "--device", "office"});
  EXPECT_TRUE(office.out.starts_with("Plan for the preset desk\n")) << office.out;  // the local one
  const Ran lab = copy.ombrel({"--plan", "--device", "lab"});
  EXPECT_TRUE(lab.out.starts_with("Plan for the preset minimal\n")) << lab.out;
  EXPECT_EQ(testsupport::readFile(copy.repo() / "devices.json"), shared);
}

// The services step goes by the scope Ombrel names, not by who runs it: as
// root without sudo both runs are root's own and have no SUDO_UID.
TEST(Skeleton, TheServicesStepGoesByTheScopeItIsGiven) {
  const SkeletonCopy copy;
  fs::create_directory(copy.repo() / "local");
  testsupport::writeFile(copy.selectionPath(), R"({"profile": "desk", "services": ["firewall", "printing", "sync"]})");
  struct Case {
    std::string scope;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {"system", 0, "--enable-services: would enable the system services: firewall, printing\n", ""},
      {"user", 0, "--enable-services: would enable the user services: sync\n", ""},
      {"", 1, "", "rice.py: --enable-services needs OMBREL_SERVICE_SCOPE=system or =user\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope);
    const Ran ran = testsupport::runProgram(
        {"/usr/bin/env", "-u", "SUDO_UID", "OMBREL_SERVICE_SCOPE=" + c.scope, "python3", copy.repo() / "lib/rice.py",
         "--selection", copy.selectionPath(), "--run-id", "r", "--enable-services"},
        copy.repo(), testsupport::environmentWith({}));
    EXPECT_EQ(ran.status, c.status) << ran.err;
    EXPECT_EQ(ran.out, c.out);
    EXPECT_EQ(ran.err, c.err);
  }
}

// A pending update's diff is made from the installed and the repository's
// text, so an author who fills in real texts gets one pair of headers and
// real hunks.
TEST(Skeleton, AProposalsDiffHasOnePairOfHeaders) {
  const SkeletonCopy copy;
  const std::string script = copy.repo() / "lib/rice.py";
  std::string text = testsupport::readFile(script).value_or("");
  const std::string installed = R"("installed": '{\n  "tab_size": 8\n}\n',)";
  const std::size_t at = text.find(installed);
  ASSERT_NE(at, std::string::npos) << "the skeleton's pending update no longer holds: " << installed;
  text.replace(at, installed.size(), R"("installed": '{\n  "tab_size": 8,\n  "wrap": true\n}\n',)");
  testsupport::writeFile(script, text);
  const Ran ran = copy.rice({"--proposal-plan", "editor"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  const List lines = linesOf(ran.out);
  ASSERT_GE(lines.size(), 6u) << ran.out;
  EXPECT_EQ(lines[3], "--- ~/.config/editor/settings.json (installed)");
  EXPECT_EQ(lines[4], "+++ ~/.config/editor/settings.json (repository)");
  EXPECT_TRUE(lines[5].starts_with("@@ ")) << ran.out;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("--- "); }), 1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("+++ "); }), 1);
}

// The steps that only the wizard's keys reach (u, p) and the summary of a
// failed run, given as Ombrel gives them; unknown ids fail with a reason.
TEST(Skeleton, StepsAndPreviewsOfBackupsAndUpdates) {
  struct Case {
    List args;
    bool step;  // given the saved selection and a run id, as every step is
    int status;
    std::string out, err;  // a part of each
  };
  const Case cases[] = {
      {{"--backup-plan", "2024-01-31T09-00-00"}, false, 0, "\n  ~/.config/editor/settings.json\n", ""},
      {{"--backup-plan", "2023"}, false, 1, "", "no backup '2023'"},
      {{"--proposal-plan", "editor"}, false, 0, "\nStatus: ready\n", ""},
      {{"--proposal-plan", "shell"}, false, 1, "", "no pending update 'shell'"},
      {{"--restore-backup", "2024-01-31T09-00-00"}, true, 0, "--restore-backup: would copy back ~/.bashrc.d/aliases.sh",
       ""},
      {{"--restore-backup", "2023"}, true, 1, "", "no backup '2023'"},
      {{"--accept-proposal", "editor"}, true, 0, "--accept-proposal: would write ~/.config/editor/settings.json", ""},
      {{"--accept-proposal", "shell"}, true, 1, "", "no pending update 'shell'"},
      {{"--summary", "--workflow", "backup", "--execution-error", "exit status 1"}, true, 0,
       "Summary of the backup workflow (run 20250301T081502.004317000Z-917): failed: exit status 1", ""},
  };
  const SkeletonCopy copy;
  fs::create_directory(copy.repo() / "local");
  // Ombrel saves the selection before the first step.
  testsupport::writeFile(copy.selectionPath(), R"({"name": "", "profile": "minimal", "groups": ["base"]})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    List args;
    if (c.step) args = {"--selection", copy.selectionPath(), "--run-id", "20250301T081502.004317000Z-917"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Ran ran = copy.rice(args);
    EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
    EXPECT_NE(ran.out.find(c.out), std::string::npos) << ran.out;
    if (c.err.empty()) {
      EXPECT_EQ(ran.err, "");
    } else {
      EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
    }
    if (c.args[0] == "--proposal-plan" && c.status == 0) {
      ASSERT_GE(linesOf(ran.out).size(), 3u) << ran.out;
      EXPECT_EQ(linesOf(ran.out)[2], "Status: ready");  // the line the wizard reads
    }
  }
}

// A person copies the skeleton to start afresh: nothing in it may name the
// demo repository's machine or repeat the demo's data.
TEST(Skeleton, HoldsNoTraceOfTheDemo) {
  std::vector<std::string> demoFiles;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "demo")) {
    if (entry.is_regular_file() && entry.path().string().find("/local/") == std::string::npos) {
      demoFiles.push_back(testsupport::readFile(entry.path()).value_or(""));
    }
  }
  ASSERT_FALSE(demoFiles.empty());
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kSkeleton)) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || path.find("/local/") != std::string::npos ||
        path.find("__pycache__") != std::string::npos) {
      continue;
    }
    ++files;
    SCOPED_TRACE(path);
    std::string text = testsupport::readFile(path).value_or("");
    EXPECT_EQ(std::find(demoFiles.begin(), demoFiles.end(), text), demoFiles.end());
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    for (const char* name : {"qel", "ryzen", "tidewm"}) EXPECT_EQ(text.find(name), std::string::npos) << name;
  }
  EXPECT_GE(files, 2u);  // the script and its README were looked at
}

}  // namespace
