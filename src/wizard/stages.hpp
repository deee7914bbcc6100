#pragma once
// The wizard's stages, numbered in the order the screens come, and the moves
// between them: where Enter leads from a choice stage and where Escape leads
// back from each stage.
#include <cstdint>
#include <initializer_list>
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
  stageRuns = 11,
  stageRunTranscript = 12,
};

inline constexpr int stageCount = 13;

// The header title of `stage`.
std::string_view stageTitle(Stage stage);

// A set of stages, one bit each.
using StageSet = std::uint16_t;
constexpr StageSet stagesOf(std::initializer_list<Stage> stages) {
  StageSet set = 0;
  for (Stage s : stages) set = static_cast<StageSet>(set | (1u << s));
  return set;
}
constexpr bool holds(StageSet set, Stage stage) { return (set >> stage) & 1u; }

// The five choice stages, where the selection is composed.
inline constexpr StageSet choiceStages =
    stagesOf({stagePreset, stageSections, stageConfigs, stageKernel, stageFlatpaks});
// The lists that load with a job: the config backups and the pending updates,
// which the backend gives, and the past runs, which the repository keeps.
// They may show an error in place of their rows.
inline constexpr StageSet listStages = stagesOf({stageBackups, stageProposals, stageRuns});
// The stages whose body is rows under a cursor, which a filter can narrow.
inline constexpr StageSet rowStages = choiceStages | listStages;
// The stages whose body is a text that scrolls: the plan, a restore plan, a
// diff, a run's transcript.
inline constexpr StageSet previewStages =
    stagesOf({stagePreview, stageBackupPreview, stageProposalDiff, stageRunTranscript});

constexpr bool isChoiceStage(Stage stage) { return holds(choiceStages, stage); }
constexpr bool isListStage(Stage stage) { return holds(listStages, stage); }
constexpr bool isRowStage(Stage stage) { return holds(rowStages, stage); }
constexpr bool isPreviewStage(Stage stage) { return holds(previewStages, stage); }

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
    case stageRuns: return stagePreview;
    case stageRunTranscript: return stageRuns;
  }
  return std::nullopt;
}

}  // namespace wizard
