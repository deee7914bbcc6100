#pragma once
// The wizard's stages, numbered in the order the screens come, and the moves
// between them: where Enter leads from a choice stage and where Escape leads
// back from each stage.
#include <optional>
#include <string_view>

namespace wizard {

enum Stage : int {
  stagePreset = 0,
  stageSections = 1,
  stageConfigs = 2,
  stageKernel = 3,
  stageFlatpaks = 4,
  stagePreview = 5,
  stageBackups = 6,
  stageBackupPreview = 7,
  stageProposals = 8,
  stageProposalDiff = 9,
  stageDeviceName = 10,
};

inline constexpr int stageCount = 11;

// The header title of `stage`.
std::string_view stageTitle(Stage stage);

// The five choice stages, where the selection is composed.
constexpr bool isChoiceStage(Stage stage) { return stage >= stagePreset && stage <= stageFlatpaks; }

// Where Enter leads from a choice stage: the next one, and from the last the
// final preview.
constexpr std::optional<Stage> nextStage(Stage stage) {
  switch (stage) {
    case stagePreset: return stageSections;
    case stageSections: return stageConfigs;
    case stageConfigs: return stageKernel;
    case stageKernel: return stageFlatpaks;
    case stageFlatpaks: return stagePreview;
    default: return std::nullopt;
  }
}

// Where Escape leads back; nowhere from the first stage.
constexpr std::optional<Stage> backStage(Stage stage) {
  switch (stage) {
    case stagePreset: return std::nullopt;
    case stageSections: return stagePreset;
    case stageConfigs: return stageSections;
    case stageKernel: return stageConfigs;
    case stageFlatpaks: return stageKernel;
    case stagePreview: return stageFlatpaks;
    case stageBackups: return stagePreview;
    case stageBackupPreview: return stageBackups;
    case stageProposals: return stagePreview;
    case stageProposalDiff: return stageProposals;
    case stageDeviceName: return stagePreview;
  }
  return std::nullopt;
}

}  // namespace wizard
