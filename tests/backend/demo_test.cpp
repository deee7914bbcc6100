// The demo repository's backend script, run the way the wizard runs it. Each
// test works on a copy of demo/ so the source tree is never written to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "backend/backend.hpp"
#include "records/json.hpp"

namespace backend {
namespace {

namespace fs = std::filesystem;

// Each test gets a scratch root holding demo/ with copies of lib and data. Selections are written
// beside demo/ in that root, not inside the repository, so the repository only ever gains what the
// backend writes.
class DemoCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    repo_ = root_ / "demo";
    const fs::path source = fs::path(OMBREL_SOURCE_DIR) / "demo";
    fs::create_directory(repo_);
    // Only what the repository ships: a developer's demo/local stays behind.
    for (const char* part : {"lib", "data"})
      fs::copy(source / part, fs::path(repo_) / part, fs::copy_options::recursive);
  }

  // Queries capture combined output by default, so a failing run's message on standard error still
  // reaches the assertion text.
  Captured run(std::vector<std::string> options, Capture how = Capture::combined) const {
    return capture(query(repo_, std::move(options)), how);
  }
  // Steps always run without sudo and share one fixed run id, so all steps of one test count as
  // one run for --summary.
  Captured runStep(const std::string& selectionPath, const std::string& option,
                   const std::vector<std::string>& extra = {}) const {
    return capture(step(repo_, selectionPath, "20250301T081502.004317000Z-917", option, Sudo::no, extra),
                   Capture::combined);
  }
  // Writes indented JSON into the scratch root and returns its path. Writing the same name again
  // replaces the file, so a path returned earlier sees the new contents.
  std::string writeSelection(const std::string& name, const records::selection& s) const {
    const std::string path = root_ / name;
    std::ofstream(path) << records::encodeIndented(s);
    return path;
  }
  // Reads only standard output, so nothing the script prints on standard error can spoil the JSON.
  // It uses EXPECT because ASSERT cannot return from a function that has a value, so a failed
  // decode still returns whatever was decoded.
  records::catalog catalog() const {
    const Captured printed = run({"--catalog"}, Capture::standardOutput);
    EXPECT_EQ(printed.error, std::nullopt) << printed.output;
    const auto decoded = records::decodeCatalog(printed.output);
    EXPECT_EQ(decoded.error, std::nullopt);
    return decoded.value;
  }

  testsupport::ScratchDir root_{"demo"};
  std::string repo_;
};

// An absent list holds nothing, so the answer is false rather than a dereference of an empty
// optional.
bool has(const records::TextList& list, const std::string& item) {
  return list && std::find(list->begin(), list->end(), item) != list->end();
}

// Splits on line feeds. A last line without a line feed still counts, but a final line feed adds
// no empty line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Pins the shipped demo data: twelve groups, three named non-empty extras, at least three flatpaks
// each with a label and a group, four services split over both scopes, the stock and ryzen
// presets, and two device presets.
TEST_F(DemoCopy, CatalogueOffersWhatTheWizardShows) {
  const records::catalog c = catalog();
  ASSERT_TRUE(c.Groups.has_value());
  EXPECT_EQ(c.Groups->size(), 12u);
  EXPECT_TRUE(has(c.Groups, "tidewm"));
  ASSERT_TRUE(c.Configs.has_value());
  ASSERT_TRUE(c.Configs->count("autostart"));
  EXPECT_FALSE(c.Configs->at("autostart").Label.empty());
  ASSERT_TRUE(c.Extras.has_value());
  for (const char* extra : {"nvidia", "btrfs", "filelight"}) {
    SCOPED_TRACE(extra);
    ASSERT_TRUE(c.Extras->count(extra));
    EXPECT_FALSE(c.Extras->at(extra).empty());
  }
  ASSERT_TRUE(c.Flatpaks.has_value());
  EXPECT_GE(c.Flatpaks->size(), 3u);
  for (const auto& [id, app] : *c.Flatpaks) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(app.Label.empty());
    EXPECT_FALSE(app.Group.empty());
  }
  ASSERT_TRUE(c.Services.has_value());
  std::map<std::string, int> scopes;
  for (const char* service : {"audio", "network", "bluetooth", "power"}) {
    SCOPED_TRACE(service);
    ASSERT_TRUE(c.Services->count(service));
    ++scopes[c.Services->at(service).Scope];
  }
  EXPECT_GE(scopes["user"], 1);
  EXPECT_GE(scopes["system"], 1);
  // A total of four means none of the four services has a scope other than user or system.
  EXPECT_EQ(scopes["user"] + scopes["system"], 4) << "every service has the scope user or system";
  EXPECT_EQ(c.Stock.Profile, "stock");
  EXPECT_EQ(c.Ryzen.Profile, "qel-ryzen");
  EXPECT_EQ(c.Ryzen.Kernel, "custom");
  ASSERT_TRUE(c.Devices.has_value());
  EXPECT_EQ(c.Devices->size(), 2u);
}

// Every preset, stock, ryzen or per device, may name only groups, configs, extras, flatpaks and
// services that the catalogue offers. An absent list is checked as an empty one.
TEST_F(DemoCopy, PresetsChooseOnlyWhatTheCatalogueOffers) {
  const records::catalog c = catalog();
  std::map<std::string, records::selection> presets = {{"stock", c.Stock}, {"ryzen", c.Ryzen}};
  if (c.Devices)
    for (const auto& [name, preset] : *c.Devices) presets["device " + name] = preset;
  for (const auto& [name, preset] : presets) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(preset.Profile == "stock" || preset.Profile == "qel-ryzen");
    EXPECT_TRUE(preset.Kernel == "binary" || preset.Kernel == "custom");
    EXPECT_TRUE(preset.Bootloader == "keep" || preset.Bootloader == "limine" || preset.Bootloader == "grub");
    for (const std::string& g : preset.Groups.value_or(std::vector<std::string>{})) EXPECT_TRUE(has(c.Groups, g)) << g;
    for (const std::string& k : preset.Configs.value_or(std::vector<std::string>{})) EXPECT_TRUE(c.Configs->count(k)) << k;
    for (const std::string& e : preset.Extras.value_or(std::vector<std::string>{})) EXPECT_TRUE(c.Extras->count(e)) << e;
    for (const std::string& f : preset.Flatpaks.value_or(std::vector<std::string>{})) EXPECT_TRUE(c.Flatpaks->count(f)) << f;
    for (const std::string& s : preset.Services.value_or(std::vector<std::string>{})) EXPECT_TRUE(c.Services->count(s)) << s;
  }
  if (c.Devices) {
    for (const auto& [name, preset] : *c.Devices) EXPECT_EQ(preset.Name, name);
  }
}

// Each listed backup and proposal must have a plan that runs. A backup plan names its id, and a
// proposal diff carries the proposal's status on its third line.
TEST_F(DemoCopy, ListsDecodeAndEveryEntryHasItsPlan) {
  const Captured backupList = run({"--list-backups"});
  ASSERT_EQ(backupList.error, std::nullopt) << backupList.output;
  const auto backups = records::decodeBackups(backupList.output);
  ASSERT_EQ(backups.error, std::nullopt);
  ASSERT_FALSE(backups.value.empty());
  for (const records::backupChoice& b : backups.value) {
    SCOPED_TRACE(b.ID);
    EXPECT_GT(b.Count, 0);
    const Captured plan = run({"--backup-plan", b.ID});
    EXPECT_EQ(plan.error, std::nullopt) << plan.output;
    EXPECT_NE(plan.output.find(b.ID), std::string::npos);
  }

  const Captured proposalList = run({"--list-proposals"});
  ASSERT_EQ(proposalList.error, std::nullopt) << proposalList.output;
  const auto proposals = records::decodeProposals(proposalList.output);
  ASSERT_EQ(proposals.error, std::nullopt);
  std::vector<std::string> statuses;
  for (const records::proposalChoice& p : proposals.value) {
    SCOPED_TRACE(p.ID);
    statuses.push_back(p.Status);
    EXPECT_FALSE(p.Target.empty());
    const Captured diff = run({"--proposal-plan", p.ID});
    EXPECT_EQ(diff.error, std::nullopt) << diff.output;
    const std::vector<std::string> text = lines(diff.output);
    // text[2] is the third line, so three lines must exist before it is read.
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text[2], "Status: " + p.Status);
  }
  // Sorting makes the check independent of the order the script lists proposals in. The demo then
  // has exactly one proposal of each status.
  std::sort(statuses.begin(), statuses.end());
  EXPECT_EQ(statuses, (std::vector<std::string>{"ready", "stale", "unchanged"}));
}

// In standard-output mode the error must leave stdout empty. The final run in combined mode then
// finds the message, which therefore came on standard error.
TEST_F(DemoCopy, UnknownIdsFailOnStandardError) {
  const std::string path = writeSelection("selection.json", catalog().Stock);
  struct Case {
    const char* name;
    Captured result;
  };
  // For the two steps, the unknown id travels as the step's extra argument.
  const Case cases[] = {
      {"backup plan", run({"--backup-plan", "no-such-id"}, Capture::standardOutput)},
      {"proposal plan", run({"--proposal-plan", "no-such-id"}, Capture::standardOutput)},
      {"restore backup", capture(step(repo_, path, "r1", "--restore-backup", Sudo::no, {"no-such-id"}),
                                 Capture::standardOutput)},
      {"accept proposal", capture(step(repo_, path, "r1", "--accept-proposal", Sudo::no, {"no-such-id"}),
                                  Capture::standardOutput)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result.error, (ProcessError{"exit status 1", 1}));
    EXPECT_EQ(c.result.output, "") << "the error belongs on standard error";
  }
  const Captured combined = run({"--proposal-plan", "no-such-id"});
  EXPECT_NE(combined.output.find("unknown proposal: no-such-id"), std::string::npos) << combined.output;
}

TEST_F(DemoCopy, PlanDescribesTheSelectionFile) {
  records::selection s = catalog().Ryzen;
  s.Extras = std::nullopt;  // the wizard writes null for a list it never built
  const std::string path = writeSelection("ombrel-selection-test.json", s);
  const Captured plan = run({"--plan", "--selection", path});
  ASSERT_EQ(plan.error, std::nullopt) << plan.output;
  EXPECT_NE(plan.output.find(path), std::string::npos);
  for (const std::string& group : *s.Groups) EXPECT_NE(plan.output.find(group + ": "), std::string::npos) << group;
  // A null Extras list is reported as zero extras rather than making the plan fail.
  EXPECT_NE(plan.output.find("Extras (0)"), std::string::npos);
  EXPECT_GT(lines(plan.output).size(), 10u);

  // A selection file that does not exist makes the plan exit with status 1.
  const Captured missing = run({"--plan", "--selection", root_ / "absent.json"});
  EXPECT_EQ(missing.error, (ProcessError{"exit status 1", 1}));
}

// Runs every step against two selections: a full preset, and one with only Profile and Bootloader
// set, whose lists stay at the record's defaults. It then checks that no file outside local/
// changed or appeared.
TEST_F(DemoCopy, EveryStepReportsWhatItWouldDoAndTouchesOnlyLocal) {
  const records::catalog offered = catalog();
  records::selection empty;
  empty.Profile = "stock";
  empty.Bootloader = "keep";
  const std::map<std::string, std::string> selections = {
      {"ryzen", writeSelection("ryzen.json", offered.Ryzen)},
      {"null lists", writeSelection("empty.json", empty)},
  };
  struct Case {
    const char* option;
    std::vector<std::string> extra;
  };
  const Case cases[] = {
      {"--check-configs", {}},     {"--install-packages", {}},       {"--install-flatpaks", {}},
      {"--enable-services", {}},   {"--apply-configs", {}},          {"--apply-configs", {"--update"}},
      {"--deploy-bootloader", {}}, {"--restore-backup", {"2025-03-03T21-40-55"}},
      {"--accept-proposal", {"terminal-colors"}},
  };
  // Snapshot of every regular file's contents before any step runs, keyed by full path.
  std::map<fs::path, std::string> before;
  for (const auto& entry : fs::recursive_directory_iterator(repo_))
    if (entry.is_regular_file()) before[entry.path()] = testsupport::readFile(entry.path()).value();

  for (const auto& [name, path] : selections) {
    for (const Case& c : cases) {
      SCOPED_TRACE(name + " " + c.option);
      const Captured result = runStep(path, c.option, c.extra);
      EXPECT_EQ(result.error, std::nullopt) << result.output;
      EXPECT_NE(result.output.find("Selection file: " + path), std::string::npos) << result.output;
      EXPECT_NE(result.output.find(c.option), std::string::npos) << result.output;
    }
  }

  for (const auto& entry : fs::recursive_directory_iterator(repo_)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), repo_);
    // The first path component is checked, so everything under local/ at any depth is exempt.
    if (*relative.begin() == "local") continue;
    SCOPED_TRACE(relative.string());
    // A file outside local/ that is missing from the snapshot was created by a step.
    ASSERT_TRUE(before.count(entry.path())) << "new file outside local/";
    EXPECT_EQ(testsupport::readFile(entry.path()), before[entry.path()]);
  }
}

// The summary reports the steps recorded under its run id. The fixed id of runStep lists only
// --check-configs, since the accept that failed is not counted as completed, while a fresh id
// lists none.
TEST_F(DemoCopy, SummaryListsTheStepsOfItsRunAndTheFailure) {
  const std::string path = writeSelection("selection.json", catalog().Stock);
  ASSERT_EQ(runStep(path, "--check-configs").error, std::nullopt);
  const Captured failed = runStep(path, "--accept-proposal", {"editor-keys"});
  EXPECT_EQ(failed.error, (ProcessError{"exit status 1", 1})) << "a stale proposal cannot be accepted";

  const Captured summary = runStep(path, "--summary", {"--workflow", "proposal", "--execution-error", "exit status 1"});
  ASSERT_EQ(summary.error, std::nullopt) << summary.output;
  EXPECT_NE(summary.output.find("proposal workflow"), std::string::npos) << summary.output;
  EXPECT_NE(summary.output.find("Steps completed: --check-configs\n"), std::string::npos) << summary.output;
  EXPECT_NE(summary.output.find("exit status 1"), std::string::npos) << summary.output;

  // A different run id with no steps recorded under it.
  const Captured fresh = capture(
      step(repo_, path, "another-run", "--summary", Sudo::no, {"--workflow", "configs"}), Capture::combined);
  ASSERT_EQ(fresh.error, std::nullopt) << fresh.output;
  EXPECT_NE(fresh.output.find("Steps completed: none"), std::string::npos) << fresh.output;
}

// Saving writes local/devices.json. The next catalogue lists the saved preset equal to its
// selection beside the two shipped presets, and saving again under the same name replaces it.
TEST_F(DemoCopy, SavedDevicePresetIsListedByTheNextCatalogue) {
  records::selection s = catalog().Stock;
  s.Name = "studio";
  s.Groups = std::vector<std::string>{"base", "graphics"};
  s.Extras = std::nullopt;
  s.Services = std::vector<std::string>{};
  const std::string path = writeSelection("selection.json", s);

  const Captured saved = runStep(path, "--save-device", {"studio"});
  ASSERT_EQ(saved.error, std::nullopt) << saved.output;
  EXPECT_TRUE(fs::exists(fs::path(repo_) / "local" / "devices.json"));

  const records::catalog after = catalog();
  ASSERT_TRUE(after.Devices.has_value());
  ASSERT_TRUE(after.Devices->count("studio"));
  EXPECT_EQ(after.Devices->at("studio"), s) << "the preset is the selection it was saved from";
  EXPECT_EQ(after.Devices->size(), 3u) << "the shipped presets stay";

  // Saving again under the same name replaces that preset.
  s.Groups = std::vector<std::string>{"base"};
  // The same file name, so the path already returned now holds the changed selection.
  writeSelection("selection.json", s);
  ASSERT_EQ(runStep(path, "--save-device", {"studio"}).error, std::nullopt);
  EXPECT_EQ(catalog().Devices->at("studio").Groups, s.Groups);
}

}  // namespace
}  // namespace backend
