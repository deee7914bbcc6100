/*
 * Builds the fixtures the wizard tests share: one fixed catalogue with groups, configs, extras,
 * flatpaks, services, two built-in presets and three device presets, plus helpers that put a model
 * on a stage and read or set its rows. atStage copies in the catalogue and selection, sets the
 * stage and a height of 28, and calls prepare last, so the rows are the ones that stage builds
 * from them. ids and tickedIds read the resulting rows in order, and tick changes them in place
 * before a test hands the model to Update.
 */
#pragma once
// A small catalogue with a little of everything, and models built on it.
#include <map>
#include <string>
#include <vector>

#include "wizard/model.hpp"

namespace wizard::sample {

using Texts = std::vector<std::string>;

inline records::selection preset(std::string name, std::string profile) {
  records::selection s;
  s.Name = std::move(name);
  s.Profile = std::move(profile);
  return s;
}

inline records::catalog catalog() {
  records::catalog c;
  // "tidewm" and "Tidewm" differ only in case, so the catalogue holds group names that must stay
  // apart as separate rows.
  c.Groups = Texts{"base", "tidewm", "Tidewm", "gaming"};
  c.Configs = std::map<std::string, records::config>{
      {"kitty", {"Kitty terminal", "term"}},
      {"autostart", {"Autostart", "misc"}},
      {"Zed", {"Zed editor", "dev"}},
      {"alacritty", {"Alacritty", "term"}},
  };
  c.Extras = std::map<std::string, std::string>{
      {"nvidia", "NVIDIA drivers"}, {"btrfs", "Btrfs snapshots"}, {"filelight", "Filelight"}, {"other", "Other"}};
  // The two flatpaks are listed with "org.b.App" first, but std::map keeps its keys sorted, so
  // "org.a.App" comes first when the map is walked.
  c.Flatpaks = std::map<std::string, records::setupOption>{
      {"org.b.App", {"B App", "media", ""}},
      {"org.a.App", {"A App", "office", ""}},
  };
  c.Services = std::map<std::string, records::setupOption>{
      {"power", {"Power profiles", "", "system"}},
      {"audio", {"Audio", "", "user"}},
      {"printing", {"Printing", "", "system"}},
  };
  // Stock has only the "base" group and a "binary" kernel; EnterOnThePresetStage expects exactly
  // {"base"} to be ticked after choosing it.
  c.Stock = preset("stock", "stock");
  c.Stock.Kernel = "binary";
  c.Stock.Groups = Texts{"base"};
  c.Ryzen = preset("qel-ryzen", "qel-ryzen");
  c.Ryzen.Kernel = "custom";
  // std::map orders std::string keys byte-wise, so the device presets are walked as "B", "a", "b":
  // upper case comes before lower case.
  c.Devices = std::map<std::string, records::selection>{
      {"b", preset("b", "stock")},
      {"a", preset("a", "qel-ryzen")},
      {"B", preset("B", "stock")},
  };
  return c;
}

// A model on `stage` with the rows that `prepare` builds there.
// Every stage, in order.
inline constexpr Stage allStages[] = {stagePreset,    stageSections,     stageConfigs,    stageKernel,
                                      stageFlatpaks,   stagePreview,      stageBackups,    stageBackupPreview,
                                      stageProposals,  stageProposalDiff, stageDeviceName, stageRuns,
                                      stageRunTranscript};

inline model atStage(Stage stage, records::selection s = {}, records::catalog c = catalog()) {
  model m;
  m.catalog = std::move(c);
  m.selection = std::move(s);
  m.stage = stage;
  m.height = 28;
  // prepare runs after the catalogue, selection, stage and height are in place, so the rows it
  // builds see all four.
  prepare(m);
  return m;
}

inline Texts ids(const model& m) {
  Texts out;
  for (const row& r : m.rows) out.push_back(r.id);
  return out;
}

inline Texts tickedIds(const model& m) {
  Texts out;
  for (const row& r : m.rows)
    if (r.checked) out.push_back(r.id);
  return out;
}

// Sets the flag on every row with a matching id and does nothing if none match; unlike Space in
// Update, it applies no rule between rows.
inline void tick(model& m, std::string_view id, bool on = true) {
  for (row& r : m.rows)
    if (r.id == id) r.checked = on;
}

}  // namespace wizard::sample
