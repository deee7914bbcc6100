#pragma once
// What the wizard offers: the rows of the choice stages, the saved profiles
// start-up restores and the bootloader value a full restore keeps. A catalogue
// declares them in its "offers" member; without one, the default declaration
// below stands, which is the one table of the fixed ids and labels.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.hpp"

namespace records {

// The switches of the kernel stage, each a field of the selection.
enum class Switch { autostart, firefoxPrivacy, spotifyCustom };

// A switch as a declaration names it, its row id and its usual label.
struct knownSwitch {
  Switch which;
  std::string_view id;
  std::string_view rowID;
  std::string_view label;
};
inline constexpr std::array<knownSwitch, 3> knownSwitches = {{
    {Switch::autostart, "autostart", "autostart", "Optional app autostart"},
    {Switch::firefoxPrivacy, "firefox_privacy", "firefox", "Optional Firefox-Privacy setup"},
    {Switch::spotifyCustom, "spotify_custom", "spotify", "Optional Spotify customization script (stock by default)"},
}};
// The entry of the catalogue's `configs` the autostart switch stands for.
inline constexpr std::string_view autostartConfig = "autostart";

// The default declaration: today's fixed rows, for a catalogue that declares none.
namespace defaults {
struct preset {
  std::string_view id;
  std::string_view label;
  selection catalog::*from;  // the catalogue's preset it stands for
  std::string_view member;   // and that preset's key in the catalogue
};
struct choice {
  std::string_view id;
  std::string_view label;
};
inline constexpr std::array<preset, 2> presets = {{
    {"stock", "Stock — binary kernel, portable build settings", &catalog::Stock, "stock"},
    {"qel-ryzen", "Qel's Ryzen — current Zen 5 tuning, custom + binary fallback", &catalog::Ryzen, "ryzen"},
}};
inline constexpr std::array<choice, 1> groupLabels = {{{"tidewm", "tidewm (optional)"}}};
inline constexpr std::array<choice, 2> kernels = {{
    {"binary", "Kernel: generic binary"},
    {"custom", "Kernel: custom + generic binary fallback"},
}};
inline constexpr std::array<choice, 3> bootloaders = {{
    {"keep", "Bootloader: keep existing"},
    {"limine", "Bootloader: optional Limine"},
    {"grub", "Bootloader: optional GRUB"},
}};
inline constexpr std::string_view keepBootloader = "keep";
// Offered whether the catalogue has them or not: one it lacks shows a blank label.
inline constexpr std::array<std::string_view, 3> extras = {"nvidia", "btrfs", "filelight"};
// Offered only when the catalogue has them.
inline constexpr std::array<std::string_view, 4> services = {"audio", "network", "bluetooth", "power"};
}  // namespace defaults

// One offered row: the value it stands for and its text.
struct offerRow {
  std::string id;
  std::string label;
  bool operator==(const offerRow&) const = default;
};

struct presetOffer {
  std::string id;
  std::string label;
  selection preset;
  bool operator==(const presetOffer&) const = default;
};

struct switchOffer {
  Switch which;
  std::string label;
  bool operator==(const switchOffer&) const = default;
};

// The effective offers of a catalogue, declared or the default. A part that
// is absent (nullopt) is not offered: leaving its stage keeps its field of
// the selection as it was.
struct offerTable {
  bool declared = false;
  std::vector<presetOffer> presets;
  std::map<std::string, std::string> groupLabels;  // groups without an entry show bare
  std::vector<offerRow> kernels;
  std::vector<offerRow> bootloaders;
  // The bootloader that means "keep what is there"; none: every value deploys.
  std::optional<std::string> keepBootloader;
  std::optional<std::vector<offerRow>> extras;  // labels from the catalogue
  std::vector<switchOffer> switches;
  std::optional<std::vector<offerRow>> services;  // labels from the catalogue
  // The keys of the config rows, in order: the declared order first, then
  // the rest by key; never the autostart switch's config.
  std::vector<std::string> configs;
  // The declared titles of the choice stages; a missing one keeps its own.
  offeredTitles titles;
  bool operator==(const offerTable&) const = default;
};

// The offers of `c`: its declaration, or the default built from it. Assumes
// a declaration that `offerErrors` accepts; it never fails.
offerTable offersOf(const catalog& c);

// The first selection of the wizard: the first preset's, or the empty one.
selection firstPreset(const catalog& c);
// The selection of the preset `id`; nothing when no preset has that id.
std::optional<selection> presetNamed(const catalog& c, std::string_view id);
// Whether a saved selection of `profile` is restored at start-up: it names a preset.
bool restoresProfile(const catalog& c, std::string_view profile);
// Whether the full restore installs and deploys a bootloader for `s`.
bool changesBootloader(const catalog& c, const selection& s);

// A name a selection chooses that its catalogue lacks: its kind ("group",
// "config", "extra", "Flatpak" or "service"), the catalogue's part that
// lacks it, and the name.
struct unheldName {
  std::string_view kind;
  std::string_view part;
  std::string name;
  bool operator==(const unheldName&) const = default;
};
std::vector<unheldName> namesNotHeld(const catalog& c, const selection& s);

// The device preset `name` as choosing it gives it, in the wizard and without
// it alike: its selection without the names the catalogue lacks, which no
// row could show and no step could act on. Nothing when there is no such
// device preset.
std::optional<selection> devicePreset(const catalog& c, std::string_view name);

// The switch a declaration names `id`; nothing when none has.
const knownSwitch* switchNamed(std::string_view id);
const knownSwitch& knownSwitchOf(Switch which);

// What makes a declaration unusable with its catalogue, each a text naming
// the part and the id; empty for a catalogue without a declaration.
std::vector<std::string> offerErrors(const catalog& c);

}  // namespace records
