// Walking the wizard end to end: ticks reach the plan, backups and proposals
// open, quitting ends the wizard at once, also while a job runs, and Escape
// ends a slow job and goes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e.hpp"

namespace e2e {
namespace {

// Query options the backend was asked, in order, leaving out the catalogue.
std::vector<std::string> queries(const Repo& repo) {
  std::vector<std::string> out;
  for (const Call& call : repo.calls()) {
    if (call.who == "plan-selection" || call.args.empty() || call.args[0] == "--catalog") continue;
    std::string text = call.args[0];
    if (call.args[0] == "--backup-plan" || call.args[0] == "--proposal-plan") text += " " + call.args[1];
    out.push_back(text);
  }
  return out;
}

TEST(Walk, TicksOnEveryStageReachThePlanAsTheSelection) {
  Repo repo;
  Wizard w(repo);
  ASSERT_TRUE(w.waitStage("Preset"));
  ASSERT_TRUE(w.waitText("[✓] Stock —"));

  // Stage 0: move around with j/k and the arrows, then choose the tuned preset.
  ASSERT_TRUE(w.pressToCursor("j", "Qel's Ryzen"));
  ASSERT_TRUE(w.pressToCursor("k", "Stock —"));
  ASSERT_TRUE(w.pressToCursor(keys::down, "Qel's Ryzen"));
  ASSERT_TRUE(w.pressToCursor(keys::down, "Device: bare (stock)"));
  ASSERT_TRUE(w.pressToCursor(keys::up, "Qel's Ryzen"));
  ASSERT_TRUE(w.toggle("Qel's Ryzen", "[✓]"));
  ASSERT_TRUE(w.waitText("[ ] Stock —"));
  ASSERT_TRUE(w.pressToStage(keys::enter, "Package sections"));

  // Stage 1 starts from the preset's groups.
  ASSERT_TRUE(w.waitText("[✓] desktop"));
  ASSERT_TRUE(w.pressToCursor("j", "desktop"));
  ASSERT_TRUE(w.pressToCursor("j", "tidewm (optional)"));
  ASSERT_TRUE(w.toggle("tidewm (optional)", "[✓]"));
  ASSERT_TRUE(w.pressToCursor(keys::up, "desktop"));
  ASSERT_TRUE(w.toggle("desktop", "[ ]"));
  // Shift+Q does nothing; keys read together act one by one: up, down, up
  // moves from "desktop" to "base".
  ASSERT_TRUE(w.sendAndDrain("Q"));
  ASSERT_TRUE(w.pressToCursor("kjk", "base"));
  ASSERT_TRUE(w.pressToStage(keys::enter, "Optional app configs"));

  // Stage 2: "autostart" is not offered here and survives it.
  ASSERT_TRUE(w.waitText("[✓] Editor settings"));
  EXPECT_FALSE(w.term.screen().contains("Autostart"));
  ASSERT_TRUE(w.pressToCursor("j", "Terminal colours"));
  ASSERT_TRUE(w.toggle("Terminal colours", "[✓]"));
  ASSERT_TRUE(w.pressToCursor("k", "Editor settings"));
  ASSERT_TRUE(w.toggle("Editor settings", "[ ]"));
  ASSERT_TRUE(w.pressToStage(keys::enter, "Kernel, bootloader and extras"));

  // Stage 3: the kernel and bootloader rows are exclusive groups.
  ASSERT_TRUE(w.waitText("[✓] Kernel: custom"));
  ASSERT_TRUE(w.toggle("Kernel: generic binary", "[✓]"));
  ASSERT_TRUE(w.waitText("[ ] Kernel: custom"));
  for (const char* label : {"Kernel: custom", "Bootloader: keep existing", "Bootloader: optional Limine",
                            "Bootloader: optional GRUB"}) {
    ASSERT_TRUE(w.pressToCursor("j", label));
  }
  ASSERT_TRUE(w.toggle("Bootloader: optional GRUB", "[✓]"));
  ASSERT_TRUE(w.waitText("[ ] Bootloader: optional Limine"));
  ASSERT_TRUE(w.pressToCursor(keys::down, "NVIDIA driver"));
  ASSERT_TRUE(w.pressToCursor(keys::down, "Btrfs snapshots"));
  ASSERT_TRUE(w.toggle("Btrfs snapshots", "[✓]"));
  ASSERT_TRUE(w.pressToCursor(keys::down, "Filelight"));
  ASSERT_TRUE(w.pressToCursor(keys::down, "Optional app autostart"));
  ASSERT_TRUE(w.toggle("Optional app autostart", "[ ]"));
  ASSERT_TRUE(w.pressToCursor(keys::down, "Optional Firefox-Privacy setup"));
  ASSERT_TRUE(w.pressToCursor(keys::down, "Optional Spotify customization script"));
  ASSERT_TRUE(w.toggle("Optional Spotify customization script (stock by default)", "[✓]"));
  ASSERT_TRUE(w.pressToStage(keys::enter, "Flatpaks and optional services"));

  // Escape records the stage's ticks too: going back shows them as left.
  ASSERT_TRUE(w.pressToStage(keys::escape, "Kernel, bootloader and extras"));
  ASSERT_TRUE(w.waitText("[✓] Bootloader: optional GRUB"));
  ASSERT_TRUE(w.waitText("[✓] Kernel: generic binary"));
  ASSERT_TRUE(w.pressToStage(keys::enter, "Flatpaks and optional services"));

  // Stage 4: Flatpaks first, then the services the catalogue has.
  ASSERT_TRUE(w.waitText("[✓] Flatpak: Notes (office)"));
  ASSERT_TRUE(w.pressToCursor("j", "Audio server"));
  ASSERT_TRUE(w.pressToCursor("j", "Network manager"));
  ASSERT_TRUE(w.toggle("Network manager", "[✓]"));
  ASSERT_TRUE(w.pressToStage(keys::enter, "Final preview"));
  ASSERT_TRUE(w.waitText("Plan for the selection"));

  std::vector<Call> plans;
  std::vector<std::string> handed;
  for (const Call& call : repo.calls()) {
    if (!call.args.empty() && call.args[0] == "--plan") plans.push_back(call);
    if (call.who == "plan-selection") handed.push_back(call.args.empty() ? "" : call.args[0]);
  }
  ASSERT_EQ(plans.size(), 1u) << testing::PrintToString(describe(repo.calls()));
  ASSERT_EQ(plans[0].args.size(), 3u);
  EXPECT_EQ(plans[0].args[1], "--selection");
  const std::string& file = plans[0].args[2];
  EXPECT_EQ(file.rfind(repo.tmpDir() + "/ombrel-selection-", 0), 0u) << file;
  EXPECT_TRUE(file.size() > 5 && file.substr(file.size() - 5) == ".json") << file;
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0],
            R"({"name":"","profile":"qel-ryzen","groups":["base","tidewm"],"configs":["terminal"],)"
            R"("kernel":"binary","bootloader":"grub","extras":["nvidia","btrfs"],"firefox_privacy":true,)"
            R"("spotify_custom":true,"flatpaks":["org.example.Notes"],"services":["audio","network"]})");
  EXPECT_EQ(list(repo.tmpDir()), std::vector<std::string>{}) << "the temporary selection stayed behind";

  w.term.send("q");
  EXPECT_EQ(w.exitStatus(), 0);
  EXPECT_FALSE(exists(repo.path() + "/local")) << "quitting saved something";
}

TEST(Walk, OpensABackupAndProposalsAndAStaleProposalCannotBeAccepted) {
  Repo repo;
  Wizard w(repo);
  ASSERT_TRUE(w.waitStage("Preset"));
  ASSERT_TRUE(w.walkToPreview());

  ASSERT_TRUE(w.pressToStage("u", "Config backups"));
  ASSERT_TRUE(w.waitText("[ ] 2025-03-01-configs — 3 files"));
  ASSERT_TRUE(w.waitText("[ ] 2025-02-01-configs — 0 files"));
  ASSERT_TRUE(w.pressToCursor("j", "2025-02-01-configs"));
  ASSERT_TRUE(w.pressToStage(keys::enter, "Restore backup preview"));
  ASSERT_TRUE(w.waitText("Restore plan for 2025-02-01-configs"));
  ASSERT_TRUE(w.waitText("Enter restore with confirmation"));

  // Back out: each step back reloads what it shows.
  ASSERT_TRUE(w.pressToStage(keys::escape, "Config backups"));
  ASSERT_TRUE(w.waitText("2025-03-01-configs — 3 files"));
  ASSERT_TRUE(w.pressToStage(keys::escape, "Final preview"));
  ASSERT_TRUE(w.waitText("r full restore"));

  ASSERT_TRUE(w.pressToStage("p", "Pending config updates"));
  ASSERT_TRUE(w.waitText("[ ] editor-update [ready]"));
  ASSERT_TRUE(w.waitText("[ ] terminal-update [stale]"));
  ASSERT_TRUE(w.pressToCursor(keys::down, "terminal-update"));
  ASSERT_TRUE(w.pressToStage(keys::enter, "Config update diff"));
  ASSERT_TRUE(w.waitText("Status: stale"));
  ASSERT_TRUE(w.waitText("Target changed: update configs again to create a fresh proposal."));
  EXPECT_FALSE(w.term.screen().contains("Enter accept"));
  // Enter on a stale proposal does nothing: the wizard is still there for Escape.
  ASSERT_TRUE(w.sendAndDrain(keys::enter));
  // Back on the list, the cursor is on the row it was on.
  ASSERT_TRUE(w.pressToStage(keys::escape, "Pending config updates"));
  ASSERT_TRUE(w.waitText("editor-update [ready]"));
  ASSERT_TRUE(w.term.waitUntil([&](const VirtualScreen& s) { return s.contains("› [ ] terminal-update"); }));
  ASSERT_TRUE(w.pressToCursor(keys::up, "editor-update"));
  ASSERT_TRUE(w.pressToStage(keys::enter, "Config update diff"));
  ASSERT_TRUE(w.waitText("Status: ready"));
  ASSERT_TRUE(w.waitText("Enter accept with confirmation"));

  w.term.send("q");
  EXPECT_EQ(w.exitStatus(), 0);
  EXPECT_FALSE(w.term.altScreen());
  EXPECT_FALSE(exists(repo.path() + "/local"));
  EXPECT_EQ(queries(repo), (std::vector<std::string>{"--plan", "--list-backups", "--backup-plan 2025-02-01-configs",
                                                     "--list-backups", "--plan", "--list-proposals",
                                                     "--proposal-plan terminal-update", "--list-proposals",
                                                     "--proposal-plan editor-update"}));
  EXPECT_TRUE(repo.steps().empty()) << testing::PrintToString(describe(repo.steps()));
}

TEST(Walk, QuittingWhileAPlanRunsEndsAtOnceAndEndsTheJob) {
  struct Case {
    const char* name;
    std::string_view key;
  };
  for (const Case& c : {Case{"q", "q"}, Case{"ctrl+c", keys::ctrlC}}) {
    SCOPED_TRACE(c.name);
    Repo repo;
    repo.set("E2E_SLOW", "--plan");
    Wizard w(repo);
    ASSERT_TRUE(w.waitStage("Preset"));
    for (const char* title : {"Package sections", "Optional app configs", "Kernel, bootloader and extras",
                              "Flatpaks and optional services", "Final preview"}) {
      ASSERT_TRUE(w.pressToStage(keys::enter, title));
    }
    ASSERT_TRUE(w.waitText("Preparing preview…"));
    const std::optional<pid_t> job = repo.waitForPid("--plan");
    ASSERT_TRUE(job) << "the plan never started";

    w.term.send(c.key);
    EXPECT_EQ(w.exitStatus(), 0);
    EXPECT_FALSE(w.term.altScreen());
    EXPECT_EQ(w.after().find_first_not_of(" \n"), std::string::npos) << "printed:\n" << w.after();
    EXPECT_FALSE(exists(repo.path() + "/local")) << "quitting saved something";
    EXPECT_TRUE(processGone(*job)) << "the plan's process " << *job << " outlived the wizard";
    EXPECT_TRUE(repo.steps().empty());
  }
}

// Threads of process `pid`: the loop's, and one per job still running.
int threadsOf(pid_t pid) {
  std::error_code error;
  int count = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++count;
  }
  return count;
}

// Waits until the cursor row shows `label`.
testing::AssertionResult cursorOn(Wizard& w, std::string_view label) {
  const bool shown = w.term.waitUntil([label](const VirtualScreen& s) {
    for (const std::string& row : s.rows()) {
      if (row.find("› ") != std::string::npos) return row.find(label) != std::string::npos;
    }
    return false;
  });
  if (shown) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the cursor is not on " << label << ":\n" << w.term.screenText();
}

// Escape while a slow job loads ends the backend's run at once and goes back
// to where the job was started, as it was there; the ended job's thread goes,
// and what its ended run answered never shows. The slow fake prints a line,
// then waits to be ended: a late answer would show that line, or its end by
// a signal, as an error.
TEST(Walk, EscapeEndsASlowJobAndGoesBackAsItWas) {
  using Step = std::function<testing::AssertionResult(Wizard&)>;
  struct Case {
    const char* name;
    const char* slow;
    Step reach;             // up to the key that starts the job
    std::string_view start;
    const char* loadingStage;
    const char* backTo;
    Step backAsItWas;       // what shows once back
    Step probe;             // a key whose effect shows that the loop went on
  };
  const Case cases[] = {
      {"plan from the last choice stage", "--plan",
       [](Wizard& w) -> testing::AssertionResult {
         for (const char* title : {"Package sections", "Optional app configs", "Kernel, bootloader and extras",
                                   "Flatpaks and optional services"}) {
           if (auto ok = w.pressToStage(keys::enter, title); !ok) return ok;
         }
         if (auto ok = w.pressToCursor("j", "Audio server"); !ok) return ok;
         return w.toggle("Audio server", "[✓]");
       },
       keys::enter, "Final preview", "Flatpaks and optional services",
       [](Wizard& w) -> testing::AssertionResult {
         if (auto ok = w.waitText("[✓] Audio server"); !ok) return ok;
         return cursorOn(w, "Audio server");
       },
       [](Wizard& w) { return w.pressToCursor("k", "Flatpak: Notes"); }},
      {"backups from the final preview", "--list-backups", [](Wizard& w) { return w.walkToPreview(); }, "u",
       "Config backups", "Final preview", [](Wizard& w) { return w.waitText("Plan for the selection"); },
       [](Wizard& w) -> testing::AssertionResult {
         w.term.send("j");
         if (w.term.waitUntil([](const VirtualScreen& s) { return s.row(3) != "  Plan for the selection"; })) {
           return testing::AssertionSuccess();
         }
         return testing::AssertionFailure() << "j did not scroll:\n" << w.term.screenText();
       }},
      {"a restore plan from the backups", "--backup-plan",
       [](Wizard& w) -> testing::AssertionResult {
         if (auto ok = w.walkToPreview(); !ok) return ok;
         if (auto ok = w.pressToStage("u", "Config backups"); !ok) return ok;
         if (auto ok = w.waitText("2025-03-01-configs"); !ok) return ok;
         return w.pressToCursor("j", "2025-02-01-configs");
       },
       keys::enter, "Restore backup preview", "Config backups",
       [](Wizard& w) { return cursorOn(w, "2025-02-01-configs"); },
       [](Wizard& w) { return w.pressToCursor("k", "2025-03-01-configs"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo;
    repo.set("E2E_SLOW", c.slow);
    Wizard w(repo);
    ASSERT_TRUE(w.waitStage("Preset"));
    ASSERT_TRUE(c.reach(w));
    ASSERT_TRUE(w.pressToStage(c.start, c.loadingStage));
    const std::optional<pid_t> job = repo.waitForPid(c.slow);
    ASSERT_TRUE(job) << "the slow job never started";
    // With the job's own thread, which waits for the backend; by the time
    // the backend has started, the threads of the jobs before it have long
    // ended (they end as they post their answer).
    const int threads = threadsOf(w.term.pid());

    ASSERT_TRUE(w.pressToStage(keys::escape, c.backTo));
    EXPECT_TRUE(c.backAsItWas(w));
    EXPECT_TRUE(processGone(*job)) << "the job's backend " << *job << " outlived the cancel";
    // Its thread ends once it has posted the ended run's answer.
    EXPECT_TRUE(testsupport::eventually([&] { return threadsOf(w.term.pid()) == threads - 1; }))
        << threadsOf(w.term.pid()) << " threads, " << threads << " while the job ran";
    // The loop has handled that answer by the time a later key shows.
    ASSERT_TRUE(c.probe(w));
    const std::string screen = w.term.screenText();
    EXPECT_EQ(screen.find("waiting"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("signal:"), std::string::npos) << screen;

    w.term.send("q");
    EXPECT_EQ(w.exitStatus(), 0);
  }
}

}  // namespace
}  // namespace e2e
