#pragma once
// The records exchanged with the backend script and kept on disk. Plain values:
// a copy is independent of its source.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace records {

// A list that keeps absent (JSON null or missing) apart from empty ([]).
using TextList = std::optional<std::vector<std::string>>;
// A map from text keys, absent or present; std::map orders keys by bytes.
template <class V>
using Map = std::optional<std::map<std::string, V>>;

// One set of choices: the user's selection and the form of every preset.
struct selection {
  std::string Name;        // "name"
  std::string Profile;     // "profile"
  TextList Groups;         // "groups"
  TextList Configs;        // "configs"
  std::string Kernel;      // "kernel"
  std::string Bootloader;  // "bootloader"
  TextList Extras;         // "extras"
  bool Firefox = false;    // "firefox_privacy"
  bool Spotify = false;    // "spotify_custom"
  TextList Flatpaks;       // "flatpaks"
  TextList Services;       // "services"
  bool operator==(const selection&) const = default;
};

// One optional app config.
struct config {
  std::string Label;  // "label"
  std::string Group;  // "group"
  bool operator==(const config&) const = default;
};

// One Flatpak application or one service.
struct setupOption {
  std::string Label;  // "label"
  std::string Group;  // "group"
  std::string Scope;  // "scope": "system" or "user" for services
  bool operator==(const setupOption&) const = default;
};

// A preset row a catalogue declares: its id, the text shown and the
// selection that choosing it copies whole. A preset without one (missing or
// null) chooses the empty selection, which the checker calls a mistake.
struct offeredPreset {
  std::string ID;                     // "id"
  std::string Label;                  // "label"
  std::optional<selection> Selection; // "selection"
  bool operator==(const offeredPreset&) const = default;
};

// The titles of the choice stages a catalogue declares; a missing one keeps
// the stage's usual title.
struct offeredTitles {
  std::optional<std::string> Preset;    // "preset"
  std::optional<std::string> Sections;  // "sections"
  std::optional<std::string> Configs;   // "configs"
  std::optional<std::string> Kernel;    // "kernel"
  std::optional<std::string> Flatpaks;  // "flatpaks"
  bool operator==(const offeredTitles&) const = default;
};

// A kernel, bootloader or switch row a catalogue declares. A switch without a
// label keeps its usual one.
struct offeredChoice {
  std::string ID;                    // "id"
  std::optional<std::string> Label;  // "label"
  bool operator==(const offeredChoice&) const = default;
};

// What the wizard offers, as a catalogue declares it (format version 1). A
// part that is absent offers nothing.
struct offers {
  std::optional<std::int64_t> Version;                   // "version": 1 when absent
  std::optional<std::vector<offeredPreset>> Presets;     // "presets"
  Map<std::string> GroupLabels;                          // "group_labels": group -> label
  std::optional<std::vector<offeredChoice>> Kernels;     // "kernels"
  std::optional<std::vector<offeredChoice>> Bootloaders; // "bootloaders"
  std::optional<std::string> KeepBootloader;             // "keep_bootloader"
  TextList Extras;                                       // "extras": keys of the catalogue's extras
  std::optional<std::vector<offeredChoice>> Switches;    // "switches"
  TextList Services;                                     // "services": keys of the catalogue's services
  TextList Configs;                                      // "configs": the config rows' order, by key
  std::optional<offeredTitles> Titles;                   // "titles"
  bool operator==(const offers&) const = default;
};

// Everything the wizard offers, as the backend script describes it.
struct catalog {
  TextList Groups;                 // "groups"
  Map<config> Configs;             // "configs"
  Map<std::string> Extras;         // "extras": name -> label
  Map<setupOption> Flatpaks;       // "flatpaks": application id -> option
  Map<setupOption> Services;       // "services"
  selection Stock;                 // "stock"
  selection Ryzen;                 // "ryzen"
  Map<selection> Devices;          // "devices": device name -> preset
  std::optional<offers> Offers;    // "offers": without it, the default rows
  bool operator==(const catalog&) const = default;
};

// One config backup.
struct backupChoice {
  std::string ID;     // "id"
  std::int64_t Count = 0;  // "count"
  bool operator==(const backupChoice&) const = default;
};

// One pending config update proposal.
struct proposalChoice {
  std::string ID;      // "id"
  std::string Target;  // "target"
  std::string Status;  // "status"
  bool operator==(const proposalChoice&) const = default;
};

// One step of a workflow run, as the run's record keeps it.
struct runStep {
  std::string Option;              // "option": the backend option that names the step
  bool Sudo = false;               // "sudo": run with root
  std::vector<std::string> Extra;  // "extra": its arguments after the option
  std::string Outcome;             // "outcome": "done", "failed", "cancelled" or "not run"
  std::string Error;               // "error": why it failed, as the run reported it
  std::int64_t Seconds = 0;        // "seconds": how long it ran
  bool operator==(const runStep&) const = default;
};

// One workflow run, kept beside its transcript: what it did, how it ended,
// and the selection it used, so that it can go on after a failure.
struct run {
  std::string ID;               // "id": the run id the steps got
  std::string Action;           // "action": the wizard's action that chose the workflow
  std::string Workflow;         // "workflow": the workflow's name
  std::string Started;          // "started": UTC, "2025-03-01T08:15:02Z"
  std::int64_t Seconds = 0;     // "seconds": how long it has run in all
  std::string Outcome;          // "outcome": "running", "succeeded", "failed" or "cancelled"
  std::vector<runStep> Steps;   // "steps": in order
  selection Selection;          // "selection": the copy the steps were given
  bool operator==(const run&) const = default;
};

}  // namespace records
