// The rows of a catalogue that declares its offers, the way back from them to
// the selection, and the preset stage when nothing is offered there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "key_events.hpp"
#include "sample.hpp"
#include "wizard/update.hpp"
#include "wizard/view.hpp"

namespace wizard {
namespace {

using namespace sample;

const tui::KeyEvent space = key(" ");
const tui::KeyEvent enter = key("enter");

Texts labels(const model& m) {
  Texts out;
  for (const row& r : m.rows) out.push_back(r.label);
  return out;
}

records::selection desk() {
  records::selection s = preset("", "desk");
  s.Groups = Texts{"base", "games"};
  s.Extras = Texts{"steam"};
  s.Kernel = "lts";
  s.Bootloader = "systemd-boot";
  s.Firefox = true;
  s.Spotify = true;
  s.Configs = Texts{"kitty", "autostart"};
  s.Services = Texts{"power"};
  return s;
}

// The sample catalogue with five extras, a declaration of two presets, a label
// for "games", no kernels or bootloaders, all five extras, only the autostart
// switch and two services.
records::catalog declared() {
  records::catalog c = catalog();
  c.Groups = Texts{"base", "tidewm", "games"};
  c.Extras = std::map<std::string, std::string>{{"steam", "Steam"},     {"btrfs", "Btrfs snapshots"},
                                                {"nvidia", "NVIDIA"},   {"zram", "Compressed swap"},
                                                {"lutris", "Lutris"}};
  records::offers o;
  o.Presets = std::vector<records::offeredPreset>{{"desk", "Desk machine", desk()},
                                                  {"device:a", "Looks like a device", preset("", "device:a")}};
  o.GroupLabels = std::map<std::string, std::string>{{"games", "games (optional)"}};
  o.Extras = Texts{"steam", "zram", "btrfs", "nvidia", "lutris"};
  o.Switches = std::vector<records::offeredChoice>{{"autostart", "Start my apps"}};
  o.Services = Texts{"power", "audio"};
  c.Offers = o;
  return c;
}

TEST(DeclaredOffers, RowsOfEveryChoiceStage) {
  struct Case {
    Stage stage;
    Texts ids;
    Texts labels;
    Texts ticked;
  };
  const Case cases[] = {
      {stagePreset,
       {"desk", "device:a", "device:B", "device:a", "device:b"},
       {"Desk machine", "Looks like a device", "Device: B (stock)", "Device: a (qel-ryzen)", "Device: b (stock)"},
       {"desk"}},
      {stageSections, {"base", "tidewm", "games"}, {"base", "tidewm", "games (optional)"}, {"base", "games"}},
      {stageKernel,
       {"steam", "zram", "btrfs", "nvidia", "lutris", "autostart"},
       {"Steam", "Compressed swap", "Btrfs snapshots", "NVIDIA", "Lutris", "Start my apps"},
       {"steam", "autostart"}},
      {stageFlatpaks,
       {"flatpak:org.a.App", "flatpak:org.b.App", "service:power", "service:audio"},
       {"Flatpak: A App (office)", "Flatpak: B App (media)", "Power profiles", "Audio"},
       {"service:power"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(stageTitle(c.stage));
    const model m = atStage(c.stage, desk(), declared());
    EXPECT_EQ(ids(m), c.ids);
    EXPECT_EQ(labels(m), c.labels);
    EXPECT_EQ(tickedIds(m), c.ticked);
  }
}

// A preset row goes by its kind: an id that looks like a device row's is
// still the preset, and the device of that name keeps its own row.
TEST(DeclaredOffers, ChoosingAPresetCopiesItsSelection) {
  model m = atStage(stagePreset, preset("", "nothing"), declared());
  EXPECT_EQ(m.cursor, 0);
  m.cursor = 1;
  auto [chosen, none] = Update(m, space);
  EXPECT_EQ(chosen.selection, preset("", "device:a"));
  EXPECT_EQ(tickedIds(chosen), Texts{"device:a"});
  EXPECT_EQ(chosen.cursor, 1);
  chosen.cursor = 3;
  auto [device, cmd] = Update(chosen, space);
  EXPECT_EQ(device.selection, preset("a", "qel-ryzen"));
  EXPECT_EQ(device.cursor, 3);
  device.cursor = 0;
  auto [next, moved] = Update(device, enter);
  EXPECT_EQ(next.stage, stageSections);
  EXPECT_EQ(next.selection, desk());
}

// A device preset naming what the catalogue lacks gives the selection
// without it, as the stages would have left it out, and as --device does.
TEST(DeclaredOffers, ChoosingADevicePresetLeavesOutWhatTheCatalogueLacks) {
  records::catalog c = declared();
  records::selection gamer = preset("gamer", "desk");
  gamer.Groups = Texts{"gaming", "base"};
  gamer.Extras = Texts{"steam", "glide"};
  c.Devices->emplace("gamer", gamer);
  model m = atStage(stagePreset, preset("", "nothing"), c);
  const Texts rowIds = ids(m);
  const auto at = std::find(rowIds.begin(), rowIds.end(), "device:gamer");
  ASSERT_NE(at, rowIds.end());
  m.cursor = static_cast<int>(at - rowIds.begin());
  auto [chosen, none] = Update(m, space);
  records::selection want = gamer;
  want.Groups = Texts{"base"};
  want.Extras = Texts{"steam"};
  EXPECT_EQ(chosen.selection, want);
  EXPECT_EQ(tickedIds(chosen), Texts{"device:gamer"});
}

// What has no row on the kernel stage keeps its value: the kernel, the
// bootloader and the switches not offered. What has rows is read from them.
TEST(DeclaredOffers, LeavingTheKernelStageKeepsWhatIsNotOffered) {
  model m = atStage(stageKernel, desk(), declared());
  tick(m, "steam", false);
  tick(m, "zram");
  tick(m, "autostart", false);
  auto [next, cmd] = Update(m, enter);
  records::selection want = desk();
  want.Extras = Texts{"zram"};
  want.Configs = Texts{"kitty"};
  EXPECT_EQ(next.selection, want);
}

TEST(DeclaredOffers, PartsNotOfferedSurviveTheirStage) {
  records::catalog c = declared();
  c.Offers->Extras.reset();
  c.Offers->Services = Texts{};
  c.Offers->Switches.reset();
  model kernel = atStage(stageKernel, desk(), c);
  EXPECT_TRUE(kernel.rows.empty());
  auto [afterKernel, none] = Update(kernel, enter);
  EXPECT_EQ(afterKernel.selection, desk());
  ASSERT_EQ(afterKernel.stage, stageFlatpaks);
  EXPECT_EQ(ids(afterKernel), (Texts{"flatpak:org.a.App", "flatpak:org.b.App"}));
  tick(afterKernel, "flatpak:org.b.App");
  auto [afterServices, plan] = Update(afterKernel, enter);
  records::selection want = desk();
  want.Flatpaks = Texts{"org.b.App"};
  EXPECT_EQ(afterServices.selection, want);
}

// The second line of the screen: the stage's title, then the device name,
// after the reset of the first line's colour.
std::string titleLine(const model& m) {
  const std::string screen = View(m);
  std::size_t second = screen.find('\n') + 1;
  if (screen.compare(second, 4, "\x1b[0m") == 0) second += 4;
  return screen.substr(second, screen.find('\n', second) - second);
}

// Declared titles replace the usual ones of their stages, and only those;
// without a declaration every title is the usual one.
TEST(DeclaredOffers, StageTitles) {
  records::catalog c = declared();
  c.Offers->Titles = records::offeredTitles{"Machine", std::nullopt, "Dotfiles", "Extras", std::nullopt};
  struct Case {
    Stage stage;
    std::string declared;
  };
  const Case cases[] = {
      {stagePreset, "Machine"},          {stageSections, "Package sections"},
      {stageConfigs, "Dotfiles"},        {stageKernel, "Extras"},
      {stageFlatpaks, "Flatpaks and optional services"}, {stagePreview, "Final preview"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(stageTitle(k.stage));
    model m = atStage(k.stage, desk(), c);
    m.width = 80;
    EXPECT_EQ(titleLine(m), "  " + k.declared + "  ·  ");
    model plain = atStage(k.stage, desk(), catalog());
    plain.width = 80;
    EXPECT_EQ(titleLine(plain), "  " + std::string(stageTitle(k.stage)) + "  ·  ");
  }
}

// The config rows in the declared order, the rest after them by key.
TEST(DeclaredOffers, ConfigRowsInTheDeclaredOrder) {
  records::catalog c = declared();
  Texts byKey = ids(atStage(stageConfigs, desk(), c));
  ASSERT_GE(byKey.size(), 2u);
  EXPECT_TRUE(std::is_sorted(byKey.begin(), byKey.end()));
  c.Offers->Configs = Texts{byKey.back()};
  Texts want{byKey.back()};
  want.insert(want.end(), byKey.begin(), byKey.end() - 1);
  EXPECT_EQ(ids(atStage(stageConfigs, desk(), c)), want);
}

// Without presets or devices the preset stage is an empty list: its keys do
// nothing but Enter, which goes on with the selection as it is.
TEST(DeclaredOffers, AnEmptyPresetStage) {
  records::catalog c = declared();
  c.Offers->Presets.reset();
  c.Devices.reset();
  const model m = atStage(stagePreset, desk(), c);
  ASSERT_TRUE(m.rows.empty());
  for (const tui::KeyEvent& k : {space, key("j"), key("k"), key("end"), key("pgdown"), key("esc")}) {
    SCOPED_TRACE(k.name);
    auto [same, cmd] = Update(m, k);
    EXPECT_EQ(same, m);
  }
  auto [next, cmd] = Update(m, enter);
  EXPECT_EQ(next.stage, stageSections);
  EXPECT_EQ(next.selection, desk());
}

// A declared choice stage with nothing to offer says so in one line; without
// a declaration an empty stage stays as it always was.
TEST(DeclaredOffers, AnEmptyStageSaysSo) {
  const std::string line = "  Nothing to choose here. Enter goes on.\n";
  records::catalog c = declared();
  c.Offers->Extras.reset();
  c.Offers->Switches.reset();
  model kernel = atStage(stageKernel, desk(), c);
  kernel.width = 80;
  ASSERT_TRUE(kernel.rows.empty());
  const std::string screen = View(kernel);
  EXPECT_NE(screen.find("\n\n" + line + "\n  "), std::string::npos) << screen;
  // Enter goes on, as the line says.
  EXPECT_EQ(Update(kernel, enter).first.stage, stageFlatpaks);

  records::catalog plain = catalog();
  plain.Groups.reset();
  model sections = atStage(stageSections, desk(), plain);
  sections.width = 80;
  ASSERT_TRUE(sections.rows.empty());
  EXPECT_EQ(View(sections).find(line), std::string::npos) << View(sections);
  // A stage with rows shows them, not the line.
  model flatpaks = atStage(stageFlatpaks, desk(), c);
  flatpaks.width = 80;
  EXPECT_EQ(View(flatpaks).find(line), std::string::npos);
}

// The final preview leaves out a workflow the repository has no use for: its
// hint, its help and its key, which then does nothing. Without a declaration
// every workflow stays.
TEST(DeclaredOffers, WorkflowsWithoutAUseLeaveTheFinalPreview) {
  records::catalog flatpaksOnly = declared();  // Flatpaks and services, no bootloaders
  records::catalog none = declared();
  none.Flatpaks = std::map<std::string, records::setupOption>{};
  none.Offers->Services.reset();
  records::catalog everything = declared();
  everything.Offers->Bootloaders = std::vector<records::offeredChoice>{{"keep", "Keep"}, {"grub", "GRUB"}};
  records::catalog plain = catalog();
  plain.Flatpaks.reset();
  plain.Services.reset();
  struct Case {
    const char* name;
    const records::catalog* c;
    std::string hints;
    std::string hidden;  // the keys that do nothing
  };
  const Case cases[] = {
      {"no bootloaders offered", &flatpaksOnly,
       "  ↑/↓ scroll · Esc back · Enter save · n save device · r full restore\n"
       "  a configs · e update configs · i packages · f Flatpaks · v services · l runs\n"
       "  p pending updates · u config backups · q cancel · ? help\n",
       "b"},
      {"no Flatpaks, services or bootloaders", &none,
       "  ↑/↓ scroll · Esc back · Enter save · n save device · r full restore\n"
       "  a configs · e update configs · i packages · l runs\n"
       "  p pending updates · u config backups · q cancel · ? help\n",
       "fvb"},
      {"everything offered", &everything,
       "  ↑/↓ scroll · Esc back · Enter save · n save device · r full restore\n"
       "  a configs · e update configs · i packages · f Flatpaks · v services · l runs\n"
       "  b bootloader · p pending updates · u config backups · q cancel · ? help\n",
       ""},
      {"no declaration: as always, Flatpaks and services or not", &plain,
       "  ↑/↓ scroll · Esc back · Enter save · n save device · r full restore\n"
       "  a configs · e update configs · i packages · f Flatpaks · v services · l runs\n"
       "  b bootloader · p pending updates · u config backups · q cancel · ? help\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model m = atStage(stagePreview, desk(), *c.c);
    m.width = 100;
    m.height = 40;
    m.preview = "plan";
    EXPECT_TRUE(View(m).ends_with("\n" + c.hints)) << View(m);
    const std::string help = View(Update(m, key("f1")).first);
    for (char k : std::string("fvb")) {
      SCOPED_TRACE(std::string(1, k));
      const bool hidden = c.hidden.find(k) != std::string::npos;
      auto [next, cmd] = Update(m, key(std::string(1, k)));
      EXPECT_EQ(next.done, !hidden);
      EXPECT_EQ(std::holds_alternative<tui::Quit>(cmd), !hidden);
      EXPECT_EQ(help.find("\n  " + std::string(1, k) + " ") != std::string::npos, !hidden) << help;
    }
  }
}

}  // namespace
}  // namespace wizard
