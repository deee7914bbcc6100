// The rows of the selection stages, the way back to the selection, presets and
// the wrapped preview.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wizard/model.hpp"
#include "sample.hpp"

namespace wizard {
namespace {

using namespace sample;

// Row labels in row order, for comparing whole screens of rows at once.
Texts labels(const model& m) {
  Texts out;
  for (const row& r : m.rows) out.push_back(r.label);
  return out;
}

// Returns the catalogue by value, so a test can erase entries without touching any other test.
records::catalog sampleCatalog() { return sample::catalog(); }

// An absent list counts as empty, and matching is whole and byte-exact: "A" differs from "a", and
// "ab" does not contain "a".
TEST(Contains, ComparesBytesAndTreatsAbsentAsEmpty) {
  EXPECT_FALSE(contains(std::nullopt, "a"));
  EXPECT_FALSE(contains(Texts{}, "a"));
  EXPECT_TRUE(contains(Texts{"x", "a"}, "a"));
  EXPECT_FALSE(contains(Texts{"A"}, "a"));
  EXPECT_FALSE(contains(Texts{"ab"}, "a"));
}

TEST(Prepare, PresetStageTicksAndPlacesTheCursor) {
  struct Case {
    const char* name;
    records::selection selection;
    Texts ticked;
    int cursor;
  };
  // Cursor indices are positions in the preset rows stock, qel-ryzen, device:B, device:a,
  // device:b. So device "a" lands on 3 and "b" on 4. The unknown name "nobody" falls back to its
  // profile's row, 1.
  const Case cases[] = {
      {"stock profile", preset("stock", "stock"), {"stock"}, 0},
      {"ryzen profile with an unknown name", preset("nobody", "qel-ryzen"), {"qel-ryzen"}, 1},
      {"device name wins over the stock profile", preset("a", "stock"), {"device:a"}, 3},
      {"device name wins over the ryzen profile", preset("b", "qel-ryzen"), {"device:b"}, 4},
      {"no profile, no device", preset("", ""), {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model m = atStage(stagePreset, c.selection);
    EXPECT_EQ(tickedIds(m), c.ticked);
    EXPECT_EQ(m.cursor, c.cursor);
  }
}

// Byte order puts "B" (0x42) before "a" (0x61). Each device label names its profile in
// parentheses.
TEST(Prepare, PresetRowsListDevicesInByteOrder) {
  model m = atStage(stagePreset, preset("", "stock"));
  EXPECT_EQ(ids(m), (Texts{"stock", "qel-ryzen", "device:B", "device:a", "device:b"}));
  EXPECT_EQ(labels(m), (Texts{"Stock — binary kernel, portable build settings",
                              "Qel's Ryzen — current Zen 5 tuning, custom + binary fallback",
                              "Device: B (stock)", "Device: a (qel-ryzen)", "Device: b (stock)"}));
}

// Going to the preview stage and preparing it clears the rows and puts cursor and scroll back to
// 0, so the 3 and 7 left from before do not carry over.
TEST(Prepare, ResetsCursorAndScroll) {
  model m = atStage(stageSections);
  m.cursor = 3;
  m.scroll = 7;
  m.stage = stagePreview;
  prepare(m);
  EXPECT_TRUE(m.rows.empty());
  EXPECT_EQ(m.cursor, 0);
  EXPECT_EQ(m.scroll, 0);
}

// Only "gaming" is ticked because "Base" is not "base". Only the exact "tidewm" gets "(optional)";
// "Tidewm" keeps its plain label.
TEST(Prepare, SectionsKeepCatalogueOrderAndMarkOnlyExactTidewm) {
  records::selection s;
  s.Groups = Texts{"gaming", "Base"};
  model m = atStage(stageSections, s);
  EXPECT_EQ(ids(m), (Texts{"base", "tidewm", "Tidewm", "gaming"}));
  EXPECT_EQ(labels(m), (Texts{"base", "tidewm (optional)", "Tidewm", "gaming"}));
  EXPECT_EQ(tickedIds(m), (Texts{"gaming"}));
}

// Rows are in byte order, so "Zed" comes before "alacritty". "autostart" gets no row here even
// though the selection holds it.
TEST(Prepare, ConfigsAreSortedAndNeverOfferAutostart) {
  records::selection s;
  s.Configs = Texts{"kitty", "autostart"};
  model m = atStage(stageConfigs, s);
  EXPECT_EQ(ids(m), (Texts{"Zed", "alacritty", "kitty"}));
  EXPECT_EQ(labels(m), (Texts{"Zed editor", "Alacritty", "Kitty terminal"}));
  EXPECT_EQ(tickedIds(m), (Texts{"kitty"}));
}

// The rows are two kernels, three bootloaders, the extras, then autostart, Firefox and Spotify.
// After nvidia is erased from the catalogue its row still appears, with an empty label. "other" in
// the selection gets no row.
TEST(Prepare, KernelStageHasElevenRows) {
  records::selection s;
  s.Kernel = "custom";
  s.Bootloader = "grub";
  s.Extras = Texts{"btrfs", "other"};
  s.Configs = Texts{"autostart"};
  s.Spotify = true;
  records::catalog c = sampleCatalog();
  c.Extras->erase("nvidia");
  model m = atStage(stageKernel, s, c);
  EXPECT_EQ(ids(m), (Texts{"binary", "custom", "keep", "limine", "grub", "nvidia", "btrfs", "filelight",
                           "autostart", "firefox", "spotify"}));
  EXPECT_EQ(labels(m), (Texts{"Kernel: generic binary", "Kernel: custom + generic binary fallback",
                              "Bootloader: keep existing", "Bootloader: optional Limine",
                              "Bootloader: optional GRUB", "", "Btrfs snapshots", "Filelight",
                              "Optional app autostart", "Optional Firefox-Privacy setup",
                              "Optional Spotify customization script (stock by default)"}));
  EXPECT_EQ(tickedIds(m), (Texts{"custom", "grub", "btrfs", "autostart", "spotify"}));
}

// "printing" in the selection gets no row. Service rows come after the Flatpaks: audio, then
// power.
TEST(Prepare, FlatpaksSortedThenOnlyTheFourServicesInFixedOrder) {
  records::selection s;
  s.Flatpaks = Texts{"org.b.App"};
  s.Services = Texts{"power", "printing"};
  model m = atStage(stageFlatpaks, s);
  EXPECT_EQ(ids(m), (Texts{"flatpak:org.a.App", "flatpak:org.b.App", "service:audio", "service:power"}));
  EXPECT_EQ(labels(m), (Texts{"Flatpak: A App (office)", "Flatpak: B App (media)", "Audio", "Power profiles"}));
  EXPECT_EQ(tickedIds(m), (Texts{"flatpak:org.b.App", "service:power"}));
}

// Of "power" and "cups", only "power" becomes a row.
TEST(Prepare, OnlyPowerAmongKnownServicesGivesOneServiceRow) {
  records::catalog c;
  c.Services = std::map<std::string, records::setupOption>{{"power", {"Power", "", ""}}, {"cups", {"Cups", "", ""}}};
  model m = atStage(stageFlatpaks, {}, c);
  EXPECT_EQ(ids(m), (Texts{"service:power"}));
}

// Absent lists leave these stages empty, yet the preset stage still offers stock and qel-ryzen.
TEST(Prepare, AbsentCatalogueListsGiveNoRows) {
  for (Stage stage : {stageSections, stageConfigs, stageFlatpaks}) {
    model m = atStage(stage, {}, records::catalog{});
    EXPECT_TRUE(m.rows.empty()) << stage;
  }
  model presets = atStage(stagePreset, {}, records::catalog{});
  EXPECT_EQ(ids(presets), (Texts{"stock", "qel-ryzen"}));
}

// Unticking everything writes an empty list, not an absent one. The unknown group is dropped as
// well.
TEST(Remember, SectionsWithNothingTickedWriteAnEmptyList) {
  records::selection s;
  s.Groups = Texts{"base", "unknown"};
  model m = atStage(stageSections, s);
  tick(m, "base", false);
  remember(m);
  ASSERT_TRUE(m.selection.Groups.has_value());
  EXPECT_TRUE(m.selection.Groups->empty());
}

// Groups are rebuilt from the ticked rows in catalogue order: "base" then "gaming". "unknown" has
// no row and is dropped.
TEST(Remember, SectionsDropGroupsTheCatalogueLacks) {
  records::selection s;
  s.Groups = Texts{"unknown", "gaming"};
  model m = atStage(stageSections, s);
  tick(m, "base");
  remember(m);
  EXPECT_EQ(m.selection.Groups, (Texts{"base", "gaming"}));
}

// On the configs stage, remember drops "gone", sorts the ticked configs and puts "autostart" last,
// though the selection had it first. The kernel stage then decides alone whether "autostart"
// stays.
TEST(Remember, AutostartEndsLastOnlyWhenTickedOnTheKernelStage) {
  for (bool autostartTicked : {true, false}) {
    SCOPED_TRACE(autostartTicked);
    records::selection s;
    s.Configs = Texts{"autostart", "kitty", "gone"};
    model m = atStage(stageConfigs, s);
    tick(m, "alacritty");
    remember(m);
    EXPECT_EQ(m.selection.Configs, (Texts{"alacritty", "kitty", "autostart"}));

    m.stage = stageKernel;
    prepare(m);
    tick(m, "autostart", autostartTicked);
    remember(m);
    Texts expected{"alacritty", "kitty"};
    if (autostartTicked) expected.push_back("autostart");
    EXPECT_EQ(m.selection.Configs, expected);
  }
}

// Kernel and Bootloader take the ticked row of their group. Extras follow row order, nvidia before
// filelight, and lose "other". Configs becomes an empty list because autostart is unticked.
TEST(Remember, KernelStageRecordsEveryField) {
  records::selection s;
  s.Kernel = "binary";
  s.Bootloader = "keep";
  s.Extras = Texts{"other", "nvidia"};
  s.Firefox = true;
  model m = atStage(stageKernel, s);
  tick(m, "binary", false);
  tick(m, "custom");
  tick(m, "keep", false);
  tick(m, "limine");
  tick(m, "filelight");
  tick(m, "firefox", false);
  tick(m, "spotify");
  remember(m);
  EXPECT_EQ(m.selection.Kernel, "custom");
  EXPECT_EQ(m.selection.Bootloader, "limine");
  EXPECT_EQ(m.selection.Extras, (Texts{"nvidia", "filelight"}));
  EXPECT_FALSE(m.selection.Firefox);
  EXPECT_TRUE(m.selection.Spotify);
  EXPECT_EQ(m.selection.Configs, Texts{});
}

// With nothing ticked in a group, the old value stays: an empty Kernel, and "systemd-boot", which
// has no row at all.
TEST(Remember, KernelAndBootloaderStayWhenNoRowOfTheirGroupIsTicked) {
  records::selection s;
  s.Bootloader = "systemd-boot";
  model m = atStage(stageKernel, s);
  EXPECT_TRUE(tickedIds(m).empty());
  remember(m);
  EXPECT_EQ(m.selection.Kernel, "");
  EXPECT_EQ(m.selection.Bootloader, "systemd-boot");
}

// A ticked btrfs row is not recorded once btrfs is gone from the catalogue.
TEST(Remember, ExtraMissingFromTheCatalogueIsNotRecorded) {
  records::catalog c = sampleCatalog();
  c.Extras->erase("btrfs");
  model m = atStage(stageKernel, {}, c);
  tick(m, "btrfs");
  tick(m, "nvidia");
  remember(m);
  EXPECT_EQ(m.selection.Extras, (Texts{"nvidia"}));
}

// "org.gone.App" and "printing" have no rows and are dropped. "audio" was ticked by prepare and is
// kept in row order before the newly ticked "power".
TEST(Remember, FlatpaksAndServicesLoseTheirPrefixes) {
  records::selection s;
  s.Flatpaks = Texts{"org.gone.App"};
  s.Services = Texts{"printing", "audio"};
  model m = atStage(stageFlatpaks, s);
  tick(m, "flatpak:org.a.App");
  tick(m, "service:power");
  remember(m);
  EXPECT_EQ(m.selection.Flatpaks, (Texts{"org.a.App"}));
  EXPECT_EQ(m.selection.Services, (Texts{"audio", "power"}));
}

// Groups is left absent so that any stage writing an empty list in its place would fail. The rows
// are still the sections rows, since the stage changes without prepare, so remember must ignore
// them on these stages.
TEST(Remember, StagesWithoutChoicesLeaveTheSelection) {
  records::selection s = preset("x", "stock");
  s.Groups = std::nullopt;
  for (Stage stage : {stagePreset, stagePreview, stageBackups, stageDeviceName}) {
    model m = atStage(stageSections, s);
    m.stage = stage;
    remember(m);
    EXPECT_EQ(m.selection, s) << stage;
  }
}

// Prepare put the cursor on device:a. Choosing replaces the whole selection, so the edited Groups
// "changed" is gone after picking stock.
TEST(ChoosePreset, ReplacesTheWholeSelection) {
  records::catalog c = sampleCatalog();
  model m = atStage(stagePreset, preset("a", "qel-ryzen"), c);
  ASSERT_EQ(m.rows[static_cast<std::size_t>(m.cursor)].id, "device:a");
  choosePreset(m);
  EXPECT_EQ(m.selection, c.Devices->at("a"));

  m.selection.Groups = Texts{"changed"};
  m.cursor = 0;
  choosePreset(m);
  EXPECT_EQ(m.selection, c.Stock);
  EXPECT_EQ(m.selection.Name, "stock");

  m.cursor = 1;
  choosePreset(m);
  EXPECT_EQ(m.selection, c.Ryzen);
}

// A device row whose name the catalogue lacks yields a default selection.
TEST(ChoosePreset, UnknownDeviceGivesTheEmptySelection) {
  model m = atStage(stagePreset, preset("", "stock"));
  m.rows.push_back({"device:ghost", "Device: ghost ()", false});
  m.cursor = static_cast<int>(m.rows.size()) - 1;
  choosePreset(m);
  EXPECT_EQ(m.selection, records::selection{});
}

// The wrap width is the screen width less 4, with 6 as the least and 0 taken as 80. For example,
// 11 gives 7, 10 gives 6 and 120 gives 116. A run of 2×cells+1 characters without spaces is cut
// into two full lines and a one-character line.
TEST(PreviewLines, WrapWidthFollowsTheScreenWidth) {
  struct Case {
    int width;
    int cells;
  };
  const Case cases[] = {{0, 76}, {1, 6}, {9, 6}, {10, 6}, {11, 7}, {80, 76}, {120, 116}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    model m;
    m.width = c.width;
    m.preview = std::string(static_cast<std::size_t>(c.cells) * 2 + 1, 'x');
    Texts expected = {std::string(static_cast<std::size_t>(c.cells), 'x'),
                      std::string(static_cast<std::size_t>(c.cells), 'x'), "x"};
    EXPECT_EQ(previewLines(m), expected);
  }
}

// A trailing line feed gives a last empty line, and an empty preview still yields one line. At
// width 0 (76 cells) "one two three" fits on one line.
TEST(PreviewLines, SplitsAtLineFeedsAndIsNeverEmpty) {
  struct Case {
    std::string preview;
    Texts lines;
  };
  const Case cases[] = {
      {"", {""}},
      {"a\n", {"a", ""}},
      {"a\n\nb", {"a", "", "b"}},
      {"one two three", {"one two three"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preview);
    model m;
    m.preview = c.preview;
    EXPECT_EQ(previewLines(m), c.lines);
  }
}

// "abc def" fills exactly 7 cells, so "ghi" moves to the next line.
TEST(PreviewLines, BreaksWordsAtWhiteSpace) {
  model m;
  m.width = 11;  // 7 cells
  m.preview = "abc def ghi";
  EXPECT_EQ(previewLines(m), (Texts{"abc def", "ghi"}));
}

}  // namespace
}  // namespace wizard
