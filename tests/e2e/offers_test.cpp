// A repository whose catalogue declares what the wizard offers, walked end to
// end: the screens show exactly the declared rows, the selection that reaches
// the plan keeps what no row offers, and the full restore leaves the
// bootloader alone when none is offered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace e2e {
namespace {

const char* const kDeclaringCatalogue = R"json({
  "extras": {"steam": "Steam", "btrfs": "Btrfs snapshots", "zram": "Compressed swap", "lutris": "Lutris",
             "nvidia": "NVIDIA driver"},
  "offers": {
    "version": 1,
    "presets": [
      {"id": "desk", "label": "Desk — everything for the office machine",
       "selection": {"profile": "desk", "groups": ["base", "desktop"], "configs": ["editor", "autostart"],
                     "kernel": "custom", "bootloader": "grub", "extras": ["btrfs"],
                     "flatpaks": ["org.example.Notes"], "services": ["audio"]}},
      {"id": "minimal", "label": "Minimal",
       "selection": {"profile": "minimal", "groups": ["base"], "kernel": "binary", "bootloader": "grub",
                     "firefox_privacy": true}}
    ],
    "group_labels": {"desktop": "desktop (with a panel)"},
    "extras": ["steam", "zram", "btrfs", "nvidia", "lutris"],
    "switches": [{"id": "autostart", "label": "Start my apps at login"}],
    "services": ["network", "audio"]
  }
})json";

const std::string listHints = "  ↑/↓ move · Space select · Enter next · / filter · Esc back · q cancel · ? help";

// The screen from its fourth row (below the header) to the last non-empty one.
std::vector<std::string> body(PtyProcess& term) {
  const VirtualScreen& s = term.screen();
  std::vector<std::string> rows;
  for (int row = 3; row < s.height(); ++row) rows.push_back(s.row(row));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::vector<std::string> list(std::vector<std::string> rows) {
  rows.push_back("");
  rows.push_back(listHints);
  return rows;
}

TEST(DeclaredOffers, WalkedEndToEnd) {
  Repo repo;
  repo.set("E2E_CATALOG", kDeclaringCatalogue);
  Wizard w(repo);
  ASSERT_TRUE(w.waitStage("Preset"));
  // Without a saved selection the first preset is the selection.
  ASSERT_TRUE(w.waitText("Device: bare"));
  EXPECT_EQ(body(w.term), list({"  › [✓] Desk — everything for the office machine", "    [ ] Minimal",
                                "    [ ] Device: bare (stock)"}));
  ASSERT_TRUE(w.pressToCursor("j", "Minimal"));
  ASSERT_TRUE(w.toggle("Minimal", "[✓]"));
  EXPECT_EQ(body(w.term), list({"    [ ] Desk — everything for the office machine", "  › [✓] Minimal",
                                "    [ ] Device: bare (stock)"}));

  ASSERT_TRUE(w.pressToStage(keys::enter, "Package sections"));
  ASSERT_TRUE(w.waitText("[✓] base"));
  EXPECT_EQ(body(w.term), list({"  › [✓] base", "    [ ] desktop (with a panel)", "    [ ] tidewm"}));
  ASSERT_TRUE(w.pressToCursor("j", "desktop (with a panel)"));
  ASSERT_TRUE(w.toggle("desktop (with a panel)", "[✓]"));

  ASSERT_TRUE(w.pressToStage(keys::enter, "Optional app configs"));
  ASSERT_TRUE(w.waitText("Terminal colours"));
  EXPECT_EQ(body(w.term), list({"  › [ ] Editor settings", "    [ ] Terminal colours"}));

  // No kernel or bootloader rows, the five extras in the declared order, the
  // one switch with its label, and no Firefox or Spotify rows.
  ASSERT_TRUE(w.pressToStage(keys::enter, "Kernel, bootloader and extras"));
  ASSERT_TRUE(w.waitText("Start my apps at login"));
  EXPECT_EQ(body(w.term), list({"  › [ ] Steam", "    [ ] Compressed swap", "    [ ] Btrfs snapshots",
                                "    [ ] NVIDIA driver", "    [ ] Lutris", "    [ ] Start my apps at login"}));
  ASSERT_TRUE(w.toggle("Steam", "[✓]"));
  ASSERT_TRUE(w.pressToCursor("j", "Compressed swap"));
  ASSERT_TRUE(w.toggle("Compressed swap", "[✓]"));
  for (const char* label : {"Btrfs snapshots", "NVIDIA driver", "Lutris", "Start my apps at login"}) {
    ASSERT_TRUE(w.pressToCursor("j", label));
  }
  ASSERT_TRUE(w.toggle("Start my apps at login", "[✓]"));

  ASSERT_TRUE(w.pressToStage(keys::enter, "Flatpaks and optional services"));
  ASSERT_TRUE(w.waitText("Audio server"));
  EXPECT_EQ(body(w.term),
            list({"  › [ ] Flatpak: Notes (office)", "    [ ] Network manager", "    [ ] Audio server"}));
  ASSERT_TRUE(w.pressToCursor("j", "Network manager"));
  ASSERT_TRUE(w.toggle("Network manager", "[✓]"));
  ASSERT_TRUE(w.pressToStage(keys::enter, "Final preview"));
  ASSERT_TRUE(w.waitText("Plan for the selection"));

  // The kernel, the bootloader and the Firefox switch had no rows: the
  // preset's values stand.
  std::vector<std::string> handed;
  for (const Call& call : repo.calls()) {
    if (call.who == "plan-selection") handed.push_back(call.args.empty() ? "" : call.args[0]);
  }
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0],
            R"({"name":"","profile":"minimal","groups":["base","desktop"],"configs":["autostart"],)"
            R"("kernel":"binary","bootloader":"grub","extras":["steam","zram"],"firefox_privacy":true,)"
            R"("spotify_custom":false,"flatpaks":[],"services":["network"]})");

  // With no bootloader offered, "grub" installs and deploys nothing.
  w.term.send("r");
  EXPECT_EQ(w.exitStatus(), 0);
  std::vector<std::string> steps;
  for (const Call& call : repo.steps()) {
    std::string text = call.who;
    for (const std::string& arg : stepOptions(call)) text += " " + arg;
    steps.push_back(text);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"user --check-configs", "sudo --install-packages",
                                             "sudo --enable-services", "user --apply-configs",
                                             "user --summary --workflow restore"}));

  // The saved selection names a declared preset: the next start restores it.
  Wizard again(repo);
  ASSERT_TRUE(again.waitStage("Package sections"));
  ASSERT_TRUE(again.waitText("[✓] desktop (with a panel)"));
  again.term.send("q");
  EXPECT_EQ(again.exitStatus(), 0);
}

}  // namespace
}  // namespace e2e
