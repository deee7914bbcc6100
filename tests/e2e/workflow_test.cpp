// After the wizard: the saved selection, the workflow steps the backend is
// handed (with sudo where they need it), the text printed and the exit status.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e.hpp"

namespace e2e {
namespace {

using Drive = std::function<testing::AssertionResult(Wizard&)>;

// Expected text of the selection's preview. Each action case below that does not open a list first
// must see it at the start of what is printed after the wizard, followed by "\n\nSaved selection:
// " and the path.
const std::string plan = "Plan for the selection\nw01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11 w12 w13 w14 w15 "
                         "w16 w17 w18 w19 w20 w21 w22 w23 w24 w25 w26 w27 w28 w29 w30 w31 w32 w33 w34 w35 w36 "
                         "w37 w38 w39 w40 w41 w42 w43 w44 w45 w46 w47 w48 w49 w50 w51 w52 w53 w54 w55 w56 w57 "
                         "w58 w59 w60";

// Exact bytes expected in selection.json for the unchanged stock preset: two-space indented JSON
// ending in a newline, with `name` inserted as given. Only the device-preset cases pass a value;
// all others expect "name": "".
std::string savedStock(const std::string& name = "") {
  return "{\n"
         "  \"name\": \"" + name + "\",\n"
         "  \"profile\": \"stock\",\n"
         "  \"groups\": [\n"
         "    \"base\"\n"
         "  ],\n"
         "  \"configs\": [],\n"
         "  \"kernel\": \"binary\",\n"
         "  \"bootloader\": \"keep\",\n"
         "  \"extras\": [],\n"
         "  \"firefox_privacy\": false,\n"
         "  \"spotify_custom\": false,\n"
         "  \"flatpaks\": [],\n"
         "  \"services\": []\n"
         "}\n";
}

// "who option extra..." of each step, without the selection and run id.
std::vector<std::string> stepLines(const Repo& repo) {
  std::vector<std::string> out;
  // Lines keep the order of repo.steps(), so comparing with a case's vector checks order as well
  // as content. A step whose who is "sudo" with the option --install-packages gives "sudo
  // --install-packages".
  for (const Call& call : repo.steps()) {
    std::string text = call.who;
    for (const std::string& arg : stepOptions(call)) text += " " + arg;
    out.push_back(text);
  }
  return out;
}

// Every step got the saved selection and one run id of the form
// YYYYMMDDTHHMMSS.nnnnnnnnnZ-<pid of the program>.
testing::AssertionResult oneRunID(const Repo& repo, pid_t pid) {
  // The match must cover the whole string. For pid 4711, "12345678T235959.000000001Z-4711" passes,
  // while an hour of 24, a minute of 60, eight fractional digits or the pid 47110 fail. The eight
  // leading digits are only counted, not checked.
  const std::regex form("[0-9]{8}T([01][0-9]|2[0-3])[0-5][0-9][0-5][0-9]\\.[0-9]{9}Z-" + std::to_string(pid));
  // With no steps the loop is skipped and success is returned, so the cases that only save the
  // selection pass this check too.
  const std::vector<Call> steps = repo.steps();
  for (const Call& call : steps) {
    if (call.args[1] != repo.selectionPath()) return testing::AssertionFailure() << "selection " << call.args[1];
    if (!std::regex_match(runIDOf(call), form)) return testing::AssertionFailure() << "run id " << runIDOf(call);
    // Every id is compared with the first step's, so one run id must be shared across the whole
    // workflow, summary included.
    if (runIDOf(call) != runIDOf(steps.front())) {
      return testing::AssertionFailure() << runIDOf(call) << " differs from " << runIDOf(steps.front());
    }
  }
  return testing::AssertionSuccess();
}

bool endsWith(const std::string& text, const std::string& tail) {
  // The size check comes first because the subtraction is on unsigned sizes and would wrap if
  // `tail` were longer. An empty tail always matches.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

Drive key(std::string_view k) {
  // Sending is not checked here, so the Drive always succeeds; the key's effect is judged
  // afterwards through the exit status, the steps and the printed text. The lambda keeps the
  // string_view, so the viewed text must outlive it.
  return [k](Wizard& w) {
    w.term.send(k);
    return testing::AssertionSuccess();
  };
}

// Opens a list with `key`, waits for its first row, opens that row's preview
// and confirms it with Enter.
Drive confirmFromList(std::string_view key, std::string_view list, std::string_view row,
                      std::string_view preview, std::string_view hint) {
  // The five views are copied into the lambda, and each wait returns its failure at once, so a
  // failed case names the first screen that never came. The last Enter is not awaited, since the
  // caller then waits for the exit.
  return [=](Wizard& w) {
    if (auto ok = w.pressToStage(key, list); !ok) return ok;
    if (auto ok = w.waitText(row); !ok) return ok;
    if (auto ok = w.pressToStage(keys::enter, preview); !ok) return ok;
    if (auto ok = w.waitText(hint); !ok) return ok;
    w.term.send(keys::enter);
    return testing::AssertionSuccess();
  };
}

// Printed when an action only saves. For "s" and Enter it is exactly what follows the
// saved-selection line, and the restored-selection test checks it as the tail.
const std::string noWorkflow = "Saved. Choose an action in the TUI or use the commands in docs/setup.md.\n";

TEST(Workflow, EachActionKeyRunsItsStepsAfterSavingTheSelection) {
  // Each case starts from the final preview of the stock preset. `deviceName` defaults to empty
  // and is set only where the preset is saved under a name, which the expected file then carries.
  struct Case {
    const char* name;
    Drive act;  // from the final preview of the stock preset
    std::vector<std::string> steps;
    std::string preview;
    std::string tail;  // the end of what is printed after the wizard
    std::string deviceName = "";
  };
  // Tails are checked only as the end of the printed text. So the "a" and "e" cases pin two step
  // lines, the "v" case also pins the text printed before its summary, and the rest pin only the
  // summary line or the save message.
  const std::vector<Case> cases = {
      {"r", key("r"), {"user --check-configs", "sudo --install-packages", "user --summary --workflow restore"}, plan,
       "step --summary --workflow restore\n"},
      {"a", key("a"), {"user --apply-configs", "user --summary --workflow configs"}, plan,
       "step --apply-configs\nstep --summary --workflow configs\n"},
      {"e", key("e"), {"user --apply-configs --update", "user --summary --workflow configs"}, plan,
       "step --apply-configs --update\nstep --summary --workflow configs\n"},
      {"i", key("i"), {"sudo --install-packages", "user --summary --workflow packages"}, plan,
       "step --summary --workflow packages\n"},
      {"f", key("f"), {"user --install-flatpaks", "user --summary --workflow flatpaks"}, plan,
       "step --summary --workflow flatpaks\n"},
      {"b", key("b"), {"sudo --deploy-bootloader", "user --summary --workflow boot"}, plan,
       "step --summary --workflow boot\n"},
      {"v", key("v"), {"user --summary --workflow services"}, plan,
       "No services selected.\nstep --summary --workflow services\n"},
      {"s", key("s"), {}, plan, noWorkflow},
      {"enter", key(keys::enter), {}, plan, noWorkflow},
      {"u from a backup",
       confirmFromList("u", "Config backups", "2025-03-01-configs — 3 files", "Restore backup preview",
                       "Enter restore with confirmation"),
       {"user --restore-backup 2025-03-01-configs", "user --summary --workflow backup"},
       "Restore plan for 2025-03-01-configs\nwould restore its files\n", "step --summary --workflow backup\n"},
      {"p from a ready proposal",
       confirmFromList("p", "Pending config updates", "editor-update [ready]", "Config update diff",
                       "Enter accept with confirmation"),
       {"user --accept-proposal editor-update", "user --summary --workflow proposal"},
       "Proposal editor-update\nTarget: somewhere\nStatus: ready\n-old line\n+new line\n",
       "step --summary --workflow proposal\n"},
      {"n with a typed name",
       [](Wizard& w) {
         if (auto ok = w.pressToStage("n", "Save device preset"); !ok) return ok;
         // The name is typed in mixed case but is expected to show, and to reach the step, as
         // "lab-pc_2". Waiting for it on screen makes sure every typed key was read before Enter
         // confirms.
         w.term.send("Lab-PC_2");
         if (auto ok = w.waitText("Name: lab-pc_2_"); !ok) return ok;
         w.term.send(keys::enter);
         return testing::AssertionSuccess();
       },
       {"user --save-device lab-pc_2"}, plan, "step --save-device lab-pc_2\n", "lab-pc_2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo;
    Wizard w(repo);
    ASSERT_TRUE(w.waitStage("Preset"));
    ASSERT_TRUE(w.walkToPreview());
    ASSERT_TRUE(c.act(w));
    EXPECT_EQ(w.exitStatus(), 0);
    EXPECT_FALSE(w.term.altScreen());

    EXPECT_EQ(stepLines(repo), c.steps);
    EXPECT_TRUE(oneRunID(repo, w.term.pid()));
    const std::string after = withoutRunLines(w.after());
    // The preview, then "\n\n", then the saved line. `plan` has no final newline, so that leaves
    // one empty line; the backup and proposal previews end in one, which leaves two.
    const std::string saved = c.preview + "\n\nSaved selection: " + repo.selectionPath() + "\n";
    EXPECT_EQ(after.rfind(saved, 0), 0u) << after;
    EXPECT_TRUE(endsWith(after, c.tail)) << after;
    // With no steps the whole printed text is pinned, not only its start and end.
    if (c.steps.empty()) {
      EXPECT_EQ(after, saved + noWorkflow);
    }

    // A newly made folder and selection get 0700 and 0600; the last test expects existing ones to
    // keep their own modes.
    EXPECT_EQ(modeOf(repo.path() + "/local"), 0700u);
    EXPECT_EQ(modeOf(repo.selectionPath()), 0600u);
    EXPECT_EQ(readFile(repo.selectionPath()), savedStock(c.deviceName));
    // Beside the selection, only the runs' own folder.
    EXPECT_EQ(list(repo.path() + "/local"), (c.steps.empty() ? std::vector<std::string>{"selection.json"}
                                                             : std::vector<std::string>{"ombrel", "selection.json"}))
        << "a scratch file stayed";
  }
}

// Ticks the given rows on the way to the final preview: stage 0 moves `presetDowns`
// rows down before Enter; stage 1 unticks "base" when asked; stage 4 ticks each
// service after moving the given number of rows down.
struct Walk {
  // Rows moved down on the preset stage with plain j presses. The landing row is not checked, so
  // each count depends on the order of the preset list.
  int presetDowns = 0;
  bool untickBase = false;
  std::vector<std::pair<int, std::string>> services;

  // Stages are passed with Enter, and each step stops at the first failure. The intermediate
  // stages are kept as they open, apart from the optional untick of base.
  testing::AssertionResult operator()(Wizard& w) const {
    for (int i = 0; i < presetDowns; ++i) {
      if (auto ok = w.sendAndDrain("j"); !ok) return ok;
    }
    if (auto ok = w.pressToStage(keys::enter, "Package sections"); !ok) return ok;
    if (untickBase) {
      if (auto ok = w.toggle("base", "[ ]"); !ok) return ok;
    }
    for (const char* title : {"Optional app configs", "Kernel, bootloader and extras", "Flatpaks and optional services"}) {
      if (auto ok = w.pressToStage(keys::enter, title); !ok) return ok;
    }
    // Downs count from where the cursor already is, not from the top: {{1, "Audio server"}, {1,
    // "Network manager"}} ends on the same row as {{2, "Network manager"}}.
    for (const auto& [downs, label] : services) {
      for (int i = 0; i < downs; ++i) {
        if (auto ok = w.sendAndDrain("j"); !ok) return ok;
      }
      if (auto ok = w.toggle(label, "[✓]"); !ok) return ok;
    }
    if (auto ok = w.pressToStage(keys::enter, "Final preview"); !ok) return ok;
    // The action key is sent only once this footer shows on the final preview.
    return w.waitText("↑/↓ scroll · Esc back");
  }
};

TEST(Workflow, ServicesAndTheFullRestoreFollowTheSelection) {
  struct Case {
    const char* name;
    Walk walk;
    std::string_view key;
    std::string fail;
    int status;
    std::vector<std::string> steps;
  };
  // "Both scopes" expects the sudo run before the user run. When that sudo run fails with status
  // 1, the user run is left out and the summary gets the error.
  const std::vector<Case> cases = {
      {"user service only", {0, false, {{1, "Audio server"}}}, "v", "", 0,
       {"user --enable-services", "user --summary --workflow services"}},
      {"system service only", {0, false, {{2, "Network manager"}}}, "v", "", 0,
       {"sudo --enable-services", "user --summary --workflow services"}},
      {"both scopes, system first", {0, false, {{1, "Audio server"}, {1, "Network manager"}}}, "v", "", 0,
       {"sudo --enable-services", "user --enable-services", "user --summary --workflow services"}},
      {"the system run fails, no user run", {0, false, {{1, "Audio server"}, {1, "Network manager"}}}, "v",
       "--enable-services=1", 1,
       {"sudo --enable-services", "user --summary --workflow services --execution-error exit status 1"}},
      {"a scope of neither kind", {0, false, {{3, "Power profiles"}}}, "v", "", 0,
       {"user --summary --workflow services"}},
      {"restore with nothing chosen", {0, true, {}}, "r", "", 0,
       {"user --check-configs", "user --summary --workflow restore"}},
      {"restore with an empty bootloader", {2, false, {}}, "r", "", 0,
       {"user --check-configs", "sudo --install-packages", "sudo --deploy-bootloader",
        "user --summary --workflow restore"}},
      {"restore with everything", {1, false, {}}, "r", "", 0,
       {"user --check-configs", "sudo --install-packages", "user --install-flatpaks", "user --enable-services",
        "user --apply-configs", "sudo --deploy-bootloader", "user --summary --workflow restore"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo;
    // The variable is set only for failing cases, so the other runs see no E2E_FAIL at all.
    if (!c.fail.empty()) repo.set("E2E_FAIL", c.fail);
    Wizard w(repo);
    ASSERT_TRUE(w.waitStage("Preset"));
    ASSERT_TRUE(c.walk(w));
    w.term.send(c.key);
    EXPECT_EQ(w.exitStatus(), c.status);
    EXPECT_EQ(stepLines(repo), c.steps);
    EXPECT_TRUE(oneRunID(repo, w.term.pid()));
    // Only the Power profiles case expects "No services selected.": a ticked service of neither
    // scope runs no enable step and prints the same text as when no service is chosen.
    const bool noServices = std::string(c.name) == "a scope of neither kind";
    EXPECT_EQ(withoutRunLines(w.after()).find("No services selected.\n") != std::string::npos, noServices) << withoutRunLines(w.after());
  }
}

TEST(Workflow, FailingStepsEndWithTheirStatusAndTheSummaryStillRuns) {
  struct Case {
    const char* name;
    Drive act;
    std::string fail;
    int status;
    std::vector<std::string> steps;
    std::string tail;  // the end of the combined standard output and error
  };
  // Status 130 adds the cancel line, and a step killed by a signal ends the program with 1. A
  // failing summary leaves the status at 0 with the steps unmarked and only prints that the report
  // could not be made.
  const std::vector<Case> cases = {
      {"a step exits with 1", key("r"), "--check-configs=1", 1,
       {"user --check-configs", "user --summary --workflow restore --execution-error exit status 1"},
       "step --summary --workflow restore --execution-error exit status 1\nexit status 1\n"},
      {"a step exits with 130", key("a"), "--apply-configs=130", 130,
       {"user --apply-configs", "user --summary --workflow configs --execution-error exit status 130"},
       "step --summary --workflow configs --execution-error exit status 130\n"
       "Cancelled. Completed steps remain recorded in the summary.\n"},
      {"a step killed by a signal", key("i"), "--install-packages=kill", 1,
       {"sudo --install-packages", "user --summary --workflow packages --execution-error signal: killed"},
       "step --summary --workflow packages --execution-error signal: killed\nsignal: killed\n"},
      {"the summary fails", key("f"), "--summary=5", 0,
       {"user --install-flatpaks", "user --summary --workflow flatpaks"},
       "fake failure of --summary\nCannot create the combined report: exit status 5\n"},
      {"saving the device preset fails",
       [](Wizard& w) {
         if (auto ok = w.pressToStage("n", "Save device preset"); !ok) return ok;
         w.term.send("lab");
         if (auto ok = w.waitText("Name: lab_"); !ok) return ok;
         w.term.send(keys::enter);
         return testing::AssertionSuccess();
       },
       "--save-device=2", 1, {"user --save-device lab"}, "fake failure of --save-device\nexit status 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo;
    repo.set("E2E_FAIL", c.fail);
    Wizard w(repo);
    ASSERT_TRUE(w.waitStage("Preset"));
    ASSERT_TRUE(w.walkToPreview());
    ASSERT_TRUE(c.act(w));
    EXPECT_EQ(w.exitStatus(), c.status);
    EXPECT_EQ(stepLines(repo), c.steps);
    EXPECT_TRUE(oneRunID(repo, w.term.pid()));
    EXPECT_TRUE(endsWith(withoutRunLines(w.after()), c.tail)) << withoutRunLines(w.after());
    // "Cancelled." is expected exactly when the status is 130.
    EXPECT_EQ(withoutRunLines(w.after()).find("Cancelled.") != std::string::npos, c.status == 130) << withoutRunLines(w.after());
    // The selection is saved before any step runs, so it is there even when a step fails. Only the
    // failed device save expects the name "lab".
    EXPECT_EQ(readFile(repo.selectionPath()), savedStock(c.fail == "--save-device=2" ? "lab" : ""));
  }
}

TEST(Workflow, CtrlCDuringAStepCancelsTheStepAndTheProgramReportsIt) {
  Repo repo;
  // Makes --install-flatpaks slow so the Ctrl+C below reaches it while it is still running.
  repo.set("E2E_SLOW", "--install-flatpaks");
  Wizard w(repo);
  ASSERT_TRUE(w.waitStage("Preset"));
  ASSERT_TRUE(w.walkToPreview());
  w.term.send("f");
  const std::optional<pid_t> step = repo.waitForPid("--install-flatpaks");
  ASSERT_TRUE(step) << "the step never started";
  // Waiting for the step's "waiting" line ensures Ctrl+C comes only once the step is running and
  // has printed, not while it is still starting.
  ASSERT_TRUE(w.term.waitUntil([&](const VirtualScreen&) {
    return withoutRunLines(w.after()).find("step --install-flatpaks waiting") != std::string::npos;
  }));
  // The relay holds the terminal raw: Ctrl+C is a key for the step's own
  // terminal, which makes it the step's SIGINT.
  EXPECT_EQ(w.term.settings().c_lflag & ISIG, 0u);
  w.term.send(keys::ctrlC);

  // The step's SIGINT becomes exit status 130 for the program, and the summary still runs with
  // that error.
  EXPECT_EQ(w.exitStatus(), 130);
  EXPECT_TRUE(processGone(*step));
  EXPECT_EQ(stepLines(repo), (std::vector<std::string>{
                                 "user --install-flatpaks",
                                 "user --summary --workflow flatpaks --execution-error exit status 130"}));
  EXPECT_TRUE(oneRunID(repo, w.term.pid()));
  EXPECT_TRUE(endsWith(withoutRunLines(w.after()), "step --summary --workflow flatpaks --execution-error exit status 130\n"
                                  "Cancelled. Completed steps remain recorded in the summary.\n"))
      << withoutRunLines(w.after());
}

TEST(Workflow, ASelectionThatCannotBeSavedStopsBeforeAnyStep) {
  struct Case {
    const char* name;
    std::function<void(const Repo&)> plant;
    std::function<bool(const Repo&)> leftAsItWas;
  };
  // Each case puts something in the way of saving the selection before the wizard starts, then
  // checks afterwards that it is untouched.
  const std::vector<Case> cases = {
      {"local is a file", [](const Repo& r) { std::ofstream(r.path() + "/local") << "not a folder"; },
       [](const Repo& r) { return readFile(r.path() + "/local") == "not a folder"; }},
      {"selection.json is a folder",
       [](const Repo& r) {
         ::mkdir((r.path() + "/local").c_str(), 0700);
         ::mkdir(r.selectionPath().c_str(), 0700);
       },
       [](const Repo& r) { return list(r.selectionPath()).empty() && list(r.path() + "/local").size() == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo;
    c.plant(repo);
    Wizard w(repo);
    ASSERT_TRUE(w.waitStage("Preset"));
    ASSERT_TRUE(w.walkToPreview());
    w.term.send("r");
    // Saving fails, so the program exits with 1 before any step and without printing the preview
    // or the saved line, yet it still prints some failure text.
    EXPECT_EQ(w.exitStatus(), 1);
    EXPECT_TRUE(stepLines(repo).empty()) << testing::PrintToString(stepLines(repo));
    const std::string after = withoutRunLines(w.after());
    EXPECT_EQ(after.find("Saved selection"), std::string::npos) << after;
    EXPECT_EQ(after.find("Plan for the selection"), std::string::npos) << after;
    EXPECT_NE(after.find_first_not_of(" \n"), std::string::npos) << "no failure text";
    EXPECT_TRUE(c.leftAsItWas(repo)) << "what stood in the way was changed";
  }
}

TEST(Workflow, ASavedSelectionIsRestoredAndReplacedKeepingItsMode) {
  Repo repo;
  ::mkdir((repo.path() + "/local").c_str(), 0755);
  // A partial selection with no name, kernel or other keys, under modes that differ from fresh
  // ones (a 0755 folder and a 0640 file).
  std::ofstream(repo.selectionPath()) << R"({"profile": "stock", "groups": ["desktop"], "bootloader": "keep"})";
  ::chmod(repo.selectionPath().c_str(), 0640);

  Wizard w(repo);
  // With a saved selection the wizard opens on Package sections, not Preset, with that file's
  // groups ticked.
  ASSERT_TRUE(w.waitStage("Package sections"));
  ASSERT_TRUE(w.waitText("[✓] desktop"));
  ASSERT_TRUE(w.waitText("[ ] base"));
  ASSERT_TRUE(w.toggle("base", "[✓]"));
  for (const char* title : {"Optional app configs", "Kernel, bootloader and extras", "Flatpaks and optional services",
                            "Final preview"}) {
    ASSERT_TRUE(w.pressToStage(keys::enter, title));
  }
  ASSERT_TRUE(w.waitText("↑/↓ scroll · Esc back"));
  w.term.send("s");
  EXPECT_EQ(w.exitStatus(), 0);

  // Keys missing in the old file are written with empty values, such as "kernel": "", and groups
  // come out as base then desktop even though base was ticked last.
  EXPECT_EQ(readFile(repo.selectionPath()),
            "{\n"
            "  \"name\": \"\",\n"
            "  \"profile\": \"stock\",\n"
            "  \"groups\": [\n"
            "    \"base\",\n"
            "    \"desktop\"\n"
            "  ],\n"
            "  \"configs\": [],\n"
            "  \"kernel\": \"\",\n"
            "  \"bootloader\": \"keep\",\n"
            "  \"extras\": [],\n"
            "  \"firefox_privacy\": false,\n"
            "  \"spotify_custom\": false,\n"
            "  \"flatpaks\": [],\n"
            "  \"services\": []\n"
            "}\n");
  // Replacing the file keeps the modes it and its folder had, unlike the 0600 and 0700 given to
  // new ones.
  EXPECT_EQ(modeOf(repo.selectionPath()), 0640u);
  EXPECT_EQ(modeOf(repo.path() + "/local"), 0755u);
  EXPECT_TRUE(endsWith(withoutRunLines(w.after()), noWorkflow)) << withoutRunLines(w.after());
}

}  // namespace
}  // namespace e2e
