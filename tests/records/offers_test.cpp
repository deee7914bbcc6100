// The offers declaration: how it reads, the offers it gives, and the rules
// that stand on it (saved profiles, the first selection, the full restore's
// bootloader steps).
#include "records/offers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/json.hpp"

namespace records {
namespace {

using Texts = std::vector<std::string>;

// Uses EXPECT rather than ASSERT, so a failed decode still returns whatever value was read and the
// test goes on. Google Test evaluates the streamed d.error->text only when the expectation fails,
// that is only when an error is set.
catalog decoded(const std::string& json) {
  Decoded<catalog> d = decodeCatalog(json);
  EXPECT_FALSE(d.error) << d.error->text;
  return d.value;
}

TEST(OffersDeclaration, ReadsEveryPart) {
  // The keys "Offers" and "GROUP_LABELS" fill the same fields as "offers" and "group_labels"
  // would. The top-level "extras" is a map while the one inside the declaration is a list of ids,
  // and the unknown "later" member is skipped without an error.
  const catalog c = decoded(R"x({"extras": {"steam": "Steam"}, "Offers": {
      "version": 1,
      "presets": [{"id": "desk", "label": "Desk", "selection": {"profile": "desk", "groups": ["base"]}}],
      "GROUP_LABELS": {"games": "games (optional)"},
      "kernels": [{"id": "lts", "label": "Kernel: LTS"}],
      "bootloaders": [{"id": "keep", "label": "Keep"}, {"id": "grub", "label": "GRUB"}],
      "keep_bootloader": "keep",
      "extras": ["steam"],
      "switches": [{"id": "autostart"}, {"id": "firefox_privacy", "label": "Harden Firefox"},
                   {"id": "spotify_custom", "label": null}],
      "services": ["audio"],
      "configs": ["shell", "editor"],
      "titles": {"preset": "Machine", "kernel": "Extras"},
      "later": "skipped"}})x");
  ASSERT_TRUE(c.Offers);
  offers want;
  want.Version = 1;
  selection desk;
  desk.Profile = "desk";
  desk.Groups = Texts{"base"};
  want.Presets = std::vector<offeredPreset>{{"desk", "Desk", desk}};
  want.GroupLabels = std::map<std::string, std::string>{{"games", "games (optional)"}};
  want.Kernels = std::vector<offeredChoice>{{"lts", "Kernel: LTS"}};
  want.Bootloaders = std::vector<offeredChoice>{{"keep", "Keep"}, {"grub", "GRUB"}};
  want.KeepBootloader = "keep";
  want.Extras = Texts{"steam"};
  // A label that is missing or null keeps the switch's usual one.
  want.Switches = std::vector<offeredChoice>{{"autostart", std::nullopt}, {"firefox_privacy", "Harden Firefox"},
                                             {"spotify_custom", std::nullopt}};
  want.Services = Texts{"audio"};
  want.Configs = Texts{"shell", "editor"};
  // Only the two titles given, "preset" and "kernel", are set; the other three stay nullopt.
  want.Titles = offeredTitles{"Machine", std::nullopt, std::nullopt, "Extras", std::nullopt};
  EXPECT_EQ(*c.Offers, want);
}

TEST(OffersDeclaration, NullOrMissingMeansNone) {
  // A null "offers" and a missing one both leave Offers empty, so the default rows apply.
  EXPECT_FALSE(decoded(R"x({"offers": null})x").Offers);
  EXPECT_FALSE(decoded(R"x({"groups": []})x").Offers);
  // Null members inside a present declaration read as absent, so the whole declaration equals a
  // default-constructed offers.
  const catalog empty = decoded(R"x({"offers": {"version": null, "keep_bootloader": null}})x");
  ASSERT_TRUE(empty.Offers);
  EXPECT_EQ(*empty.Offers, offers{});
  // An empty declaration offers nothing at all.
  const offerTable table = offersOf(empty);
  EXPECT_TRUE(table.declared);
  EXPECT_TRUE(table.presets.empty() && table.kernels.empty() && table.bootloaders.empty() &&
              table.switches.empty() && table.groupLabels.empty());
  // Extras, services and the keep value are optionals, and an empty declaration leaves them unset
  // rather than empty.
  EXPECT_FALSE(table.extras);
  EXPECT_FALSE(table.services);
  EXPECT_FALSE(table.keepBootloader);
  EXPECT_TRUE(offerErrors(empty).empty());
}

TEST(OffersDeclaration, AValueOfTheWrongKindFailsTheCatalogue) {
  // A string where a number belongs fails the whole catalogue, and the error text carries the
  // member path "offers"."version".
  const Decoded<catalog> d = decodeCatalog(R"x({"offers": {"version": "1"}})x");
  ASSERT_TRUE(d.error);
  EXPECT_NE(d.error->text.find("\"offers\".\"version\""), std::string::npos) << d.error->text;
}

// Without a declaration, the default rows: the fixed presets, labels and
// ids, the three extras whether the catalogue has them or not, and of the
// four services those it has.
TEST(DefaultOffers, BuiltFromTheCatalogue) {
  // The catalogue has btrfs and steam as extras, three services of which printing is not among the
  // four defaults, and both fixed presets.
  const catalog c = decoded(R"x({
      "extras": {"btrfs": "Btrfs snapshots", "steam": "Steam"},
      "services": {"power": {"label": "Power"}, "printing": {"label": "Printing"}, "audio": {"label": "Audio"}},
      "stock": {"profile": "stock", "kernel": "binary"}, "ryzen": {"profile": "qel-ryzen"}})x");
  const offerTable t = offersOf(c);
  EXPECT_FALSE(t.declared);
  ASSERT_EQ(t.presets.size(), 2u);
  EXPECT_EQ(t.presets[0].id, "stock");
  EXPECT_EQ(t.presets[0].preset, c.Stock);
  EXPECT_EQ(t.presets[1].id, "qel-ryzen");
  EXPECT_EQ(t.presets[1].preset, c.Ryzen);
  // The group labels are fixed and do not depend on the catalogue's groups.
  EXPECT_EQ(t.groupLabels, (std::map<std::string, std::string>{{"tidewm", "tidewm (optional)"}}));
  EXPECT_EQ(t.kernels, (std::vector<offerRow>{{"binary", "Kernel: generic binary"},
                                              {"custom", "Kernel: custom + generic binary fallback"}}));
  EXPECT_EQ(t.bootloaders, (std::vector<offerRow>{{"keep", "Bootloader: keep existing"},
                                                  {"limine", "Bootloader: optional Limine"},
                                                  {"grub", "Bootloader: optional GRUB"}}));
  EXPECT_EQ(t.keepBootloader, "keep");
  // Exactly these three extras, in this order: btrfs takes its label from the catalogue, the two
  // it lacks get "", and steam, which the catalogue has, is not offered.
  EXPECT_EQ(t.extras, (std::vector<offerRow>{{"nvidia", ""}, {"btrfs", "Btrfs snapshots"}, {"filelight", ""}}));
  ASSERT_EQ(t.switches.size(), 3u);
  EXPECT_EQ(t.switches[1].label, "Optional Firefox-Privacy setup");
  // Audio comes before power whatever the catalogue's order, and printing is dropped because it is
  // not one of the default services.
  EXPECT_EQ(t.services, (std::vector<offerRow>{{"audio", "Audio"}, {"power", "Power"}}));
  // Without a declaration the first preset is the stock selection.
  EXPECT_EQ(firstPreset(c), c.Stock);
}

TEST(DeclaredOffers, ResolvedAgainstTheCatalogue) {
  // The declaration names no kernels or bootloaders, so those rows must stay empty instead of
  // falling back to the defaults.
  const catalog c = decoded(R"x({
      "extras": {"steam": "Steam games", "btrfs": "Btrfs"},
      "services": {"power": {"label": "Power"}},
      "stock": {"profile": "stock"},
      "offers": {"presets": [{"id": "desk", "label": "Desk", "selection": {"profile": "desk"}},
                             {"id": "min", "label": "Minimal", "selection": {"profile": "min"}}],
                 "extras": ["steam"], "services": ["power"],
                 "switches": [{"id": "spotify_custom"}, {"id": "autostart", "label": "Start apps"}]}})x");
  const offerTable t = offersOf(c);
  ASSERT_EQ(t.presets.size(), 2u);
  EXPECT_EQ(t.presets[1].label, "Minimal");
  // With declared presets, firstPreset is the selection of the first one in declared order.
  EXPECT_EQ(firstPreset(c).Profile, "desk");
  // The declaration gives only the id; the row's label "Steam games" is looked up in the
  // catalogue's extras map.
  EXPECT_EQ(t.extras, (std::vector<offerRow>{{"steam", "Steam games"}}));
  EXPECT_EQ(t.services, (std::vector<offerRow>{{"power", "Power"}}));
  // In the declared order, labelled as declared or as usual.
  EXPECT_EQ(t.switches, (std::vector<switchOffer>{
                            {Switch::spotifyCustom, "Optional Spotify customization script (stock by default)"},
                            {Switch::autostart, "Start apps"}}));
  EXPECT_TRUE(t.kernels.empty());
  EXPECT_TRUE(t.bootloaders.empty());
}

// The config rows: by key without a declared order; the declared ones first,
// in their order, then the rest by key; never the autostart switch's config.
TEST(Offers, ConfigOrder) {
  const std::string configs =
      R"x("configs": {"autostart": {}, "editor": {}, "shell": {}, "fonts": {}, "bar": {}})x";
  struct Case {
    const char* name;
    std::string offers;
    Texts rows;
  };
  // In the last case the declared "autostart" is dropped and the three undeclared configs follow
  // "shell" sorted by key.
  const Case cases[] = {
      {"no declaration", "", {"bar", "editor", "fonts", "shell"}},
      {"a declaration without an order", R"x(, "offers": {})x", {"bar", "editor", "fonts", "shell"}},
      {"every config ordered", R"x(, "offers": {"configs": ["shell", "fonts", "editor", "bar"]})x",
       {"shell", "fonts", "editor", "bar"}},
      {"some ordered, the rest after them", R"x(, "offers": {"configs": ["shell", "autostart"]})x",
       {"shell", "bar", "editor", "fonts"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(offersOf(decoded("{" + configs + c.offers + "}")).configs, c.rows);
  }
  // Decoding still succeeds; offerErrors reports, in declaration order, an id the catalogue lacks
  // and each repeat of an id.
  const catalog wrong = decoded("{" + configs + R"x(, "offers": {"configs": ["shell", "zsh", "shell"]}})x");
  EXPECT_EQ(offerErrors(wrong), (Texts{"offers: configs: \"zsh\" is not in the catalogue's configs",
                                       "offers: configs: \"shell\" is declared twice"}));
}

// A device preset means what choosing it gives, in the wizard and without it:
// the names the catalogue lacks are left out, and said which.
TEST(Offers, DevicePresetsWithoutWhatTheCatalogueLacks) {
  const catalog c = decoded(R"x({"groups": ["base", "media"], "configs": {"shell": {}}, "extras": {"codecs": "C"},
      "flatpaks": {"org.x.Notes": {}}, "services": {"sync": {}},
      "devices": {"gamer": {"name": "gamer", "profile": "desk", "groups": ["base", "gaming", "media"],
                            "configs": ["zsh", "shell"], "extras": ["steam"], "flatpaks": ["org.x.Notes", "org.x.Y"],
                            "services": ["cups", "sync"], "kernel": "lts"},
                  "plain": {"name": "plain", "groups": ["base"], "flatpaks": null}}})x");
  // Each entry pairs a singular noun and a list key with the missing name, taken in list order.
  // The kernel "lts" is not checked, and "gamer"'s profile and other fields pass through
  // unchanged.
  EXPECT_EQ(namesNotHeld(c, c.Devices->at("gamer")),
            (std::vector<unheldName>{{"group", "groups", "gaming"},
                                     {"config", "configs", "zsh"},
                                     {"extra", "extras", "steam"},
                                     {"Flatpak", "flatpaks", "org.x.Y"},
                                     {"service", "services", "cups"}}));
  // The expected preset is the device entry with only held names kept. Extras becomes an empty
  // list rather than null, since every name in it was missing.
  selection want = c.Devices->at("gamer");
  want.Groups = Texts{"base", "media"};
  want.Configs = Texts{"shell"};
  want.Extras = Texts{};
  want.Flatpaks = Texts{"org.x.Notes"};
  want.Services = Texts{"sync"};
  EXPECT_EQ(devicePreset(c, "gamer"), want);
  // Nothing to leave out: the preset as it is, absent lists still absent.
  EXPECT_EQ(devicePreset(c, "plain"), c.Devices->at("plain"));
  // An unknown device name, or a catalogue without devices, yields an empty optional.
  EXPECT_FALSE(devicePreset(c, "laptop"));
  EXPECT_FALSE(devicePreset(decoded("{}"), "gamer"));
}

// A saved selection is restored when its profile names an offered preset.
TEST(Offers, SavedProfilesRestored) {
  const catalog plain = decoded(R"x({"stock": {"profile": "stock"}})x");
  const catalog declared = decoded(
      R"x({"offers": {"presets": [{"id": "desk", "selection": {}}, {"id": "Qel", "selection": {}}]}})x");
  const catalog none = decoded(R"x({"offers": {"kernels": []}})x");
  struct Case {
    const catalog* c;
    const char* profile;
    bool restored;
  };
  // Matching is exact and case-sensitive: "Stock" and "qel" fail. A declaration replaces the
  // default preset ids, so "stock" fails there. A declaration without presets, and the empty
  // profile in every catalogue, restore nothing.
  const Case cases[] = {
      {&plain, "stock", true},     {&plain, "qel-ryzen", true}, {&plain, "Stock", false},
      {&plain, "", false},         {&plain, "desk", false},     {&declared, "desk", true},
      {&declared, "Qel", true},    {&declared, "qel", false},   {&declared, "stock", false},
      {&declared, "qel-ryzen", false}, {&none, "stock", false}, {&none, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.c == &plain ? "default" : c.c == &declared ? "declared" : "no presets") + " " +
                 c.profile);
    EXPECT_EQ(restoresProfile(*c.c, c.profile), c.restored);
  }
  // With no preset offered, the first selection is an empty one.
  EXPECT_EQ(firstPreset(none), selection{});
}

TEST(Offers, FullRestoreDeploysTheBootloaderBy) {
  const catalog plain = decoded(R"x({})x");
  // A declared keep value replaces "keep": only "none" leaves the bootloader alone here, and the
  // literal "keep" counts as a change.
  const catalog keepNone = decoded(
      R"x({"offers": {"bootloaders": [{"id": "none"}, {"id": "keep"}, {"id": "grub"}], "keep_bootloader": "none"}})x");
  // Bootloaders are declared but no keep value is, so every choice, "keep" included, deploys.
  const catalog noKeep = decoded(R"x({"offers": {"bootloaders": [{"id": "keep"}, {"id": "grub"}]}})x");
  // When no bootloader is offered, whether the list is missing from the declaration or empty,
  // nothing deploys whatever the selection holds.
  const catalog noBootloaders = decoded(R"x({"offers": {"kernels": [{"id": "binary"}]}})x");
  const catalog emptyBootloaders = decoded(R"x({"offers": {"bootloaders": []}})x");
  struct Case {
    const char* name;
    const catalog* c;
    const char* bootloader;
    bool deploys;
  };
  // Without a declaration, only the default keep id "keep" avoids deploying; even an empty
  // bootloader choice deploys.
  const Case cases[] = {
      {"default keep", &plain, "keep", false},
      {"default grub", &plain, "grub", true},
      {"default empty", &plain, "", true},
      {"declared keep value", &keepNone, "none", false},
      {"\"keep\" is not the declared keep value", &keepNone, "keep", true},
      {"declared, empty", &keepNone, "", true},
      {"no keep value: keep deploys", &noKeep, "keep", true},
      {"no keep value: empty deploys", &noKeep, "", true},
      {"no bootloaders offered: grub", &noBootloaders, "grub", false},
      {"no bootloaders offered: empty", &noBootloaders, "", false},
      {"an empty list offers none", &emptyBootloaders, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selection s;
    s.Bootloader = c.bootloader;
    EXPECT_EQ(changesBootloader(*c.c, s), c.deploys);
  }
}

}  // namespace
}  // namespace records
