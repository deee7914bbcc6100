#include "app/workflow.hpp"

#include <time.h>
#include <unistd.h>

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

// Runs the backend's workflow steps for one run: every step gets the saved
// selection and the same run id.
class StepRunner {
 public:
  StepRunner(std::string repo, std::string selectionPath, std::string runID, std::FILE* out,
             const StopSignals* stop)
      : repo_(std::move(repo)), selectionPath_(std::move(selectionPath)), runID_(std::move(runID)),
        out_(out), stop_(stop) {}

  // Whether a signal asked the program to end: no step starts after that.
  bool stopping() const { return stop_ != nullptr && stop_->received() != 0; }

  Outcome runStep(std::string_view option, Sudo sudo, const std::vector<std::string>& extra = {}) {
    if (stopping()) return ProcessError{"not started: the program is ending", {}};
    // Our lines must reach the terminal before whatever the step prints.
    flushOutput(out_);
    if (out_ != stdout) flushOutput(stdout);
    std::fflush(stderr);
    return backend::runAttached(backend::step(repo_, selectionPath_, runID_, option, sudo, extra),
                                stop_ != nullptr ? stop_->fd() : -1);
  }

  // Runs --enable-services once under sudo for system services, once without for
  // user services; the ids themselves travel in the selection file.
  Outcome enableServices(const records::selection& s, const records::catalog& catalog) {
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
    if (anySystem) {
      if (Outcome failed = runStep("--enable-services", Sudo::yes)) return failed;
    }
    if (anyUser) return runStep("--enable-services", Sudo::no);
    if (!anySystem) std::fprintf(out_, "No services selected.\n");
    return std::nullopt;
  }

  Outcome fullRestore(const records::selection& s, const records::catalog& catalog) {
    auto some = [](const records::TextList& list) { return list && !list->empty(); };
    const bool changesBootloader = records::changesBootloader(catalog, s);
    if (Outcome failed = runStep("--check-configs", Sudo::no)) return failed;
    if (some(s.Groups) || some(s.Extras) || some(s.Flatpaks) || some(s.Services) ||
        changesBootloader) {
      if (Outcome failed = runStep("--install-packages", Sudo::yes)) return failed;
    }
    if (some(s.Flatpaks)) {
      if (Outcome failed = runStep("--install-flatpaks", Sudo::no)) return failed;
    }
    if (some(s.Services)) {
      if (Outcome failed = enableServices(s, catalog)) return failed;
    }
    if (some(s.Configs)) {
      if (Outcome failed = runStep("--apply-configs", Sudo::no)) return failed;
    }
    if (changesBootloader) return runStep("--deploy-bootloader", Sudo::yes);
    return std::nullopt;
  }

 private:
  std::string repo_, selectionPath_, runID_;
  std::FILE* out_;
  const StopSignals* stop_;
};

Outcome runWorkflow(StepRunner& steps, wizard::Workflow workflow, const wizard::model& final,
                    const records::catalog& catalog) {
  using wizard::Workflow;
  switch (workflow) {
    case Workflow::configs: return steps.runStep("--apply-configs", Sudo::no);
    case Workflow::updateConfigs: return steps.runStep("--apply-configs", Sudo::no, {"--update"});
    case Workflow::bootloader: return steps.runStep("--deploy-bootloader", Sudo::yes);
    case Workflow::flatpaks: return steps.runStep("--install-flatpaks", Sudo::no);
    case Workflow::packages: return steps.runStep("--install-packages", Sudo::yes);
    case Workflow::services: return steps.enableServices(final.selection, catalog);
    case Workflow::restoreBackup: return steps.runStep("--restore-backup", Sudo::no, {final.backupID});
    case Workflow::acceptProposal: return steps.runStep("--accept-proposal", Sudo::no, {final.proposalID});
    case Workflow::saveDevice: return steps.runStep("--save-device", Sudo::no, {final.deviceName});
    case Workflow::restore: return steps.fullRestore(final.selection, catalog);
    case Workflow::none: break;
  }
  return std::nullopt;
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

int launch(const wizard::model& final, const records::catalog& catalog, std::FILE* out,
           std::FILE* err, std::optional<Owner> owner, const StopSignals* stop) {
  if (!final.done) return 0;

  const std::string selectionPath = selectionPathOf(final.repo);
  const std::string local = selectionPath.substr(0, selectionPath.rfind('/'));
  if (base::Status failed = makeDirectories(local, owner)) return report(err, failed->text);
  const std::string saved = records::encodeIndented(final.selection);
  if (base::Status failed = replaceFile(selectionPath, saved, owner)) {
    return report(err, failed->text);
  }
  // Byte for byte: a plan may hold anything, a NUL byte included.
  const std::string& preview = final.preview;
  std::fwrite(preview.data(), 1, preview.size(), out);
  std::fputc('\n', out);
  std::fprintf(out, "\nSaved selection: %s\n", selectionPath.c_str());

  StepRunner steps(final.repo, selectionPath, makeRunID(), out, stop);
  const wizard::Action* action = wizard::actionNamed(final.action);
  const wizard::Workflow workflow = action != nullptr ? action->workflow : wizard::Workflow::none;
  if (workflow == wizard::Workflow::none) {
    std::fprintf(out, "Saved. Choose an action in the TUI or use the commands in docs/setup.md.\n");
    return 0;
  }
  Outcome failed = runWorkflow(steps, workflow, final, catalog);
  // Asked to end: the caller ends by that signal, and no summary is owed.
  if (steps.stopping()) return 1;
  if (action->summary.empty()) return failed ? report(err, failed->text) : 0;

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
