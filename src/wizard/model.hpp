#pragma once
// The wizard's whole state, one plain value, and the operations that tie the
// rows of a list stage to the selection.
#include <string>
#include <string_view>
#include <vector>

#include "records/records.hpp"

namespace wizard {

inline constexpr int stagePreset = 0;
inline constexpr int stageSections = 1;
inline constexpr int stageConfigs = 2;
inline constexpr int stageKernel = 3;
inline constexpr int stageFlatpaks = 4;
inline constexpr int stagePreview = 5;
inline constexpr int stageBackups = 6;
inline constexpr int stageBackupPreview = 7;
inline constexpr int stageProposals = 8;
inline constexpr int stageProposalDiff = 9;
inline constexpr int stageDeviceName = 10;

// The header title of `stage` (0 to 10).
std::string_view stageTitle(int stage);

// One line of a list stage.
struct row {
  std::string id;
  std::string label;
  bool checked = false;
  bool operator==(const row&) const = default;
};

struct model {
  std::string repo;
  records::catalog catalog;
  records::selection selection;
  std::vector<row> rows;
  int stage = stagePreset;
  int cursor = 0;
  int height = 0;
  int width = 0;
  int scroll = 0;
  std::string preview;
  std::string errorText;
  std::string action;
  std::string backupID;
  bool done = false;
  bool loading = false;
  std::string proposalID;
  std::string proposalStatus;
  std::vector<records::proposalChoice> proposals;
  std::string deviceName;
  bool operator==(const model&) const = default;
};

// Whether `list` holds `item`, byte for byte; an absent list holds nothing.
bool contains(const records::TextList& list, std::string_view item);

// Rebuilds the rows of the current stage; cursor and scroll go to 0 (the cursor
// then moves onto the ticked preset on stage 0).
void prepare(model& m);
// Records the ticks of the current stage's rows into the selection.
void remember(model& m);
// Replaces the selection by the preset under the cursor on stage 0.
void choosePreset(model& m);
// The preview wrapped to the screen's width, as lines; never empty.
std::vector<std::string> previewLines(const model& m);

}  // namespace wizard
