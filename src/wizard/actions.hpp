#pragma once
// The keys that end the wizard with an action, and what happens after it: one
// table from key to action to workflow, read by the keys, by the launcher and
// by the check that the hints name every action.
#include <string_view>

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
  std::string_view key;      // the key's name
  std::string_view action;   // what the model's `action` becomes
  Workflow workflow;
  std::string_view summary;  // the workflow's name for the summary step; empty: no summary
  std::string_view command;  // its name for `ombrel --run`; empty: not run without the wizard
  std::string_view help;     // what the key does, as the key help says it
};

inline constexpr Action actions[] = {
    {stagePreview, "enter", "enter", Workflow::none, "", "", "save the selection and end"},
    {stagePreview, "s", "s", Workflow::none, "", "", "save the selection and end"},
    {stagePreview, "r", "r", Workflow::restore, "restore", "restore", "save, then full restore"},
    {stagePreview, "a", "a", Workflow::configs, "configs", "configs", "save, then apply configs"},
    {stagePreview, "e", "e", Workflow::updateConfigs, "configs", "update-configs", "save, then update configs"},
    {stagePreview, "i", "i", Workflow::packages, "packages", "packages", "save, then install packages"},
    {stagePreview, "f", "f", Workflow::flatpaks, "flatpaks", "flatpaks", "save, then install Flatpaks"},
    {stagePreview, "v", "v", Workflow::services, "services", "services", "save, then enable services"},
    {stagePreview, "b", "b", Workflow::bootloader, "boot", "bootloader", "save, then deploy the bootloader"},
    {stageBackupPreview, "enter", "u", Workflow::restoreBackup, "backup", "", "restore this backup, with confirmation"},
    {stageProposalDiff, "enter", "p", Workflow::acceptProposal, "proposal", "", "accept this update, with confirmation"},
    {stageDeviceName, "enter", "n", Workflow::saveDevice, "", "", "save the device preset"},
};

// The action `key` takes on `stage`, if any.
constexpr const Action* actionOnKey(Stage stage, std::string_view key) {
  for (const Action& a : actions)
    if (a.stage == stage && a.key == key) return &a;
  return nullptr;
}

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
