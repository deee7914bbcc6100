#include "app/workflow.hpp"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "app/files.hpp"
#include "app/output.hpp"
#include "app/startup.hpp"
#include "app/stop_signals.hpp"
#include "backend/backend.hpp"
#include "records/json.hpp"
#include "records/offers.hpp"
#include "wizard/actions.hpp"

namespace app {
namespace {

using backend::ProcessError;
using backend::Sudo;
using Outcome = std::optional<ProcessError>;

// One step of a workflow as planned before any runs; a step with a note only
// prints it.
struct PlannedStep {
  std::string option;
  Sudo sudo = Sudo::no;
  std::vector<std::string> extra;
  std::string note;
  std::vector<std::string> environment{};  // "NAME=value" set for the step
};
using Plan = std::vector<PlannedStep>;

// The variable that tells the services step which scope it runs for.
constexpr std::string_view kServiceScope = "OMBREL_SERVICE_SCOPE";

// --enable-services once under sudo for system services, once without for
// user services; the ids themselves travel in the selection file, and each
// run is told its scope (as root without sudo both runs are root's own).
void planServices(Plan& plan, const records::selection& s, const records::catalog& catalog) {
  bool anySystem = false, anyUser = false;
  if (s.Services) {
    for (const std::string& id : *s.Services) {
      std::string scope;
      if (catalog.Services) {
        auto entry = catalog.Services->find(id);
        if (entry != catalog.Services->end()) scope = entry->second.Scope;
      }
      anySystem = anySystem || scope == "system";
      anyUser = anyUser || scope == "user";
    }
  }
  if (anySystem) plan.push_back({"--enable-services", Sudo::yes, {}, {}, {std::string(kServiceScope) + "=system"}});
  if (anyUser) plan.push_back({"--enable-services", Sudo::no, {}, {}, {std::string(kServiceScope) + "=user"}});
  if (!anySystem && !anyUser) plan.push_back({{}, Sudo::no, {}, "No services selected."});
}

// Every condition rests on the selection alone, so the whole sequence is
// known before the first step runs.
void planFullRestore(Plan& plan, const records::selection& s, const records::catalog& catalog) {
  auto some = [](const records::TextList& list) { return list && !list->empty(); };
  const bool changesBootloader = records::changesBootloader(catalog, s);
  plan.push_back({"--check-configs", Sudo::no, {}, {}});
  if (some(s.Groups) || some(s.Extras) || some(s.Flatpaks) || some(s.Services) || changesBootloader) {
    plan.push_back({"--install-packages", Sudo::yes, {}, {}});
  }
  if (some(s.Flatpaks)) plan.push_back({"--install-flatpaks", Sudo::no, {}, {}});
  if (some(s.Services)) planServices(plan, s, catalog);
  if (some(s.Configs)) plan.push_back({"--apply-configs", Sudo::no, {}, {}});
  if (changesBootloader) plan.push_back({"--deploy-bootloader", Sudo::yes, {}, {}});
}

Plan planOf(wizard::Workflow workflow, const wizard::model& final, const records::catalog& catalog) {
  using wizard::Workflow;
  Plan plan;
  switch (workflow) {
    case Workflow::configs: plan.push_back({"--apply-configs", Sudo::no, {}, {}}); break;
    case Workflow::updateConfigs: plan.push_back({"--apply-configs", Sudo::no, {"--update"}, {}}); break;
    case Workflow::bootloader: plan.push_back({"--deploy-bootloader", Sudo::yes, {}, {}}); break;
    case Workflow::flatpaks: plan.push_back({"--install-flatpaks", Sudo::no, {}, {}}); break;
    case Workflow::packages: plan.push_back({"--install-packages", Sudo::yes, {}, {}}); break;
    case Workflow::services: planServices(plan, final.selection, catalog); break;
    case Workflow::restoreBackup: plan.push_back({"--restore-backup", Sudo::no, {final.backupID}, {}}); break;
    case Workflow::acceptProposal: plan.push_back({"--accept-proposal", Sudo::no, {final.proposalID}, {}}); break;
    case Workflow::saveDevice: plan.push_back({"--save-device", Sudo::no, {final.deviceName}, {}}); break;
    case Workflow::restore: planFullRestore(plan, final.selection, catalog); break;
    case Workflow::none: break;
  }
  return plan;
}

// The options of the planned steps that need root, each once, in order.
std::vector<std::string> needingRoot(const Plan& plan) {
  std::vector<std::string> options;
  for (const PlannedStep& step : plan) {
    if (step.sudo == Sudo::yes && std::find(options.begin(), options.end(), step.option) == options.end()) {
      options.push_back(step.option);
    }
  }
  return options;
}

std::string rootRefusal(std::string_view workflow, const std::vector<std::string>& options) {
  std::string names;
  for (const std::string& option : options) names += (names.empty() ? "" : ", ") + option;
  return "Cannot run the " + std::string(workflow) + " workflow: " + names +
         (options.size() == 1 ? " needs" : " need") +
         " root, and sudo is not on PATH. Install sudo, or run Ombrel as root.";
}

// Runs the backend's workflow steps for one run: every step gets the saved
// selection and the same run id.
class StepRunner {
 public:
  StepRunner(std::string repo, std::string selectionPath, std::string runID, std::FILE* out,
             const StopSignals* stop, backend::RootBy rootBy)
      : repo_(std::move(repo)), selectionPath_(std::move(selectionPath)), runID_(std::move(runID)),
        out_(out), stop_(stop), rootBy_(rootBy) {}

  // Whether a signal asked the program to end: no step starts after that.
  bool stopping() const { return stop_ != nullptr && stop_->received() != 0; }

  Outcome runStep(std::string_view option, Sudo sudo, const std::vector<std::string>& extra = {},
                  const std::vector<std::string>& environment = {}) {
    if (stopping()) return ProcessError{"not started: the program is ending", {}};
    // Our lines must reach the terminal before whatever the step prints.
    flushOutput(out_);
    if (out_ != stdout) flushOutput(stdout);
    std::fflush(stderr);
    return backend::runAttached(
        backend::withEnvironment(backend::step(repo_, selectionPath_, runID_, option, sudo, extra, rootBy_),
                                 environment),
        stop_ != nullptr ? stop_->fd() : -1);
  }

  // The steps in order, up to the first failure.
  Outcome run(const Plan& plan) {
    for (const PlannedStep& step : plan) {
      if (!step.note.empty()) {
        std::fprintf(out_, "%s\n", step.note.c_str());
        continue;
      }
      if (Outcome failed = runStep(step.option, step.sudo, step.extra, step.environment)) return failed;
    }
    return std::nullopt;
  }

 private:
  std::string repo_, selectionPath_, runID_;
  std::FILE* out_;
  const StopSignals* stop_;
  backend::RootBy rootBy_;
};

// After a save without a workflow: where to go on. docs/setup.md only where
// the repository has it.
std::string_view savedOnlyLine(const std::string& repo) {
  struct stat st {};
  const std::string setup = (repo.empty() || repo.back() == '/' ? repo : repo + "/") + "docs/setup.md";
  if (::stat(setup.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    return "Saved. Choose an action in the TUI or use the commands in docs/setup.md.";
  }
  return "Saved. Start ombrel again to choose an action, or run one without the wizard: ombrel --run WORKFLOW.";
}

int report(std::FILE* err, const std::string& text) {
  std::fprintf(err, "%s\n", text.c_str());
  return 1;
}

}  // namespace

std::string makeRunID(long long unixSeconds, long nanoseconds, int pid) {
  time_t seconds = static_cast<time_t>(unixSeconds);
  struct tm utc {};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%09ldZ-%d", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, nanoseconds, pid);
  return text;
}

std::string makeRunID() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return makeRunID(now.tv_sec, now.tv_nsec, static_cast<int>(::getpid()));
}

int saveAndRunWorkflow(const wizard::model& final, const records::catalog& catalog, std::FILE* out,
                       std::FILE* err, std::optional<Owner> owner, const StopSignals* stop, backend::RootBy rootBy) {
  if (!final.done) return 0;

  const std::string selectionPath = selectionPathOf(final.repo);
  const std::string local = selectionPath.substr(0, selectionPath.rfind('/'));
  if (base::Status failed = makeDirectories(local, owner); !failed.ok()) return report(err, failed.error().text);
  const std::string saved = records::encodeIndented(final.selection);
  if (base::Status failed = replaceFile(selectionPath, saved, owner); !failed.ok()) {
    return report(err, failed.error().text);
  }
  // Byte for byte: a plan may hold anything, a NUL byte included.
  const std::string& preview = final.preview;
  std::fwrite(preview.data(), 1, preview.size(), out);
  std::fputc('\n', out);
  std::fprintf(out, "\nSaved selection: %s\n", selectionPath.c_str());

  StepRunner steps(final.repo, selectionPath, makeRunID(), out, stop, rootBy);
  const wizard::Action* action = wizard::actionNamed(final.action);
  const wizard::Workflow workflow = action != nullptr ? action->workflow : wizard::Workflow::none;
  if (workflow == wizard::Workflow::none) {
    std::fprintf(out, "%s\n", std::string(savedOnlyLine(final.repo)).c_str());
    return 0;
  }
  const Plan plan = planOf(workflow, final, catalog);
  // Without sudo and without root, a step that needs root would fail halfway
  // through the workflow: nothing runs instead.
  if (rootBy == backend::RootBy::missing) {
    if (const std::vector<std::string> options = needingRoot(plan); !options.empty()) {
      const std::string_view name = action->summary.empty() ? std::string_view("chosen") : action->summary;
      return report(err, rootRefusal(name, options));
    }
  }
  Outcome failed = steps.run(plan);
  // Asked to end: the caller ends by that signal, and no summary is owed.
  if (steps.stopping()) return 1;
  if (action->summary.empty()) {
    if (!failed) return 0;
    // Declined at the step's question: a cancel, as for any other step.
    if (failed->exitStatus == 130) {
      std::fprintf(out, "Cancelled. The device preset was not saved.\n");
      return 130;
    }
    return report(err, failed->text);
  }

  std::vector<std::string> summary{"--workflow", std::string(action->summary)};
  if (failed) {
    summary.push_back("--execution-error");
    summary.push_back(failed->text);
  }
  if (Outcome summaryFailed = steps.runStep("--summary", Sudo::no, summary)) {
    std::fprintf(err, "Cannot create the combined report: %s\n", summaryFailed->text.c_str());
  }

  if (!failed) return 0;
  if (failed->exitStatus == 130) {
    std::fprintf(out, "Cancelled. Completed steps remain recorded in the summary.\n");
    return 130;
  }
  return report(err, failed->text);
}

}  // namespace app
