#pragma once
// The keys that end the wizard with an action, and what happens after it: one
// table from key to action to workflow, read by the keys, by the launcher and
// by the check that the hints name every action.
#include <string_view>

#include "records/records.hpp"
#include "tui/events.hpp"
#include "wizard/named_keys.hpp"
#include "wizard/stages.hpp"

namespace wizard {

// What the launcher does once the selection is saved.
enum class Workflow {
  none,            // nothing more
  saveDevice,      // --save-device NAME
  restore,         // every step the selection calls for, in order
  configs,         // --apply-configs
  updateConfigs,   // --apply-configs --update
  bootloader,      // --deploy-bootloader, under sudo
  flatpaks,        // --install-flatpaks
  packages,        // --install-packages, under sudo
  services,        // --enable-services, once per scope
  restoreBackup,   // --restore-backup ID
  acceptProposal,  // --accept-proposal ID
};

struct Action {
  Stage stage;               // where the key acts
  tui::Key key;              // the key that asks for it
  std::string_view action;   // what the model's `action` becomes
  Workflow workflow;
  std::string_view summary;  // the workflow's name for the summary step; empty: no summary
  std::string_view command;  // its name for `ombrel --run`; empty: not run without the wizard
  std::string_view help;     // what the key does, as the key help says it
};

inline constexpr Action actions[] = {
    {stagePreview, enterKey, "enter", Workflow::none, "", "", "save the selection and end"},
    {stagePreview, tui::character('s'), "s", Workflow::none, "", "", "save the selection and end"},
    {stagePreview, tui::character('r'), "r", Workflow::restore, "restore", "restore", "save, then full restore"},
    {stagePreview, tui::character('a'), "a", Workflow::configs, "configs", "configs", "save, then apply configs"},
    {stagePreview, tui::character('e'), "e", Workflow::updateConfigs, "configs", "update-configs", "save, then update configs"},
    {stagePreview, tui::character('i'), "i", Workflow::packages, "packages", "packages", "save, then install packages"},
    {stagePreview, tui::character('f'), "f", Workflow::flatpaks, "flatpaks", "flatpaks", "save, then install Flatpaks"},
    {stagePreview, tui::character('v'), "v", Workflow::services, "services", "services", "save, then enable services"},
    {stagePreview, tui::character('b'), "b", Workflow::bootloader, "boot", "bootloader", "save, then deploy the bootloader"},
    {stageBackupPreview, enterKey, "u", Workflow::restoreBackup, "backup", "", "restore this backup, with confirmation"},
    {stageProposalDiff, enterKey, "p", Workflow::acceptProposal, "proposal", "", "accept this update, with confirmation"},
    {stageDeviceName, enterKey, "n", Workflow::saveDevice, "", "", "save the device preset"},
};

// The action `key` takes on `stage`, if any.
constexpr const Action* actionOnKey(Stage stage, tui::Key key) {
  for (const Action& a : actions)
    if (a.stage == stage && a.key == key) return &a;
  return nullptr;
}

// Whether `workflow` can do anything in the repository of `c`: a catalogue
// that declares its offers and has no Flatpaks, offers no bootloaders or no
// services, has no use for the workflow of each. Their keys then do nothing
// on the final preview, and its hints and help leave them out. Without a
// declaration every workflow runs.
bool workflowOffered(const records::catalog& c, Workflow workflow);

// The entry that `ombrel --run` names `command`, if any.
constexpr const Action* actionRunAs(std::string_view command) {
  if (command.empty()) return nullptr;
  for (const Action& a : actions)
    if (a.command == command) return &a;
  return nullptr;
}

// The entry of a model's `action`, if any.
constexpr const Action* actionNamed(std::string_view action) {
  for (const Action& a : actions)
    if (a.action == action) return &a;
  return nullptr;
}

}  // namespace wizard
