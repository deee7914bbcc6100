#include "app/workflow.hpp"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "app/command_line.hpp"
#include "app/files.hpp"
#include "app/output.hpp"
#include "app/run_record.hpp"
#include "app/startup.hpp"
#include "app/steps.hpp"
#include "app/stop_signals.hpp"
#include "backend/backend.hpp"
#include "records/json.hpp"
#include "records/offers.hpp"
#include "shared/selection_file.hpp"
#include "text/screen_text.hpp"
#include "wizard/actions.hpp"

namespace app {
namespace {

using backend::ProcessError;
using backend::Sudo;
namespace option = backend::option;

// The variable that tells the services step which scope it runs for.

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
  if (anySystem) plan.push_back({std::string(option::enableServices), Sudo::yes, {}, {}});
  if (anyUser) plan.push_back({std::string(option::enableServices), Sudo::no, {}, {}});
  if (!anySystem && !anyUser) plan.push_back({{}, Sudo::no, {}, "No services selected."});
}

// Every condition rests on the selection alone, so the whole sequence is
// known before the first step runs.
void planFullRestore(Plan& plan, const records::selection& s, const records::catalog& catalog) {
  auto some = [](const records::TextList& list) { return list && !list->empty(); };
  const bool changesBootloader = records::changesBootloader(catalog, s);
  plan.push_back({std::string(option::checkConfigs), Sudo::no, {}, {}});
  if (some(s.Groups) || some(s.Extras) || some(s.Flatpaks) || some(s.Services) || changesBootloader) {
    plan.push_back({std::string(option::installPackages), Sudo::yes, {}, {}});
  }
  if (some(s.Flatpaks)) plan.push_back({std::string(option::installFlatpaks), Sudo::no, {}, {}});
  if (some(s.Services)) planServices(plan, s, catalog);
  if (some(s.Configs)) plan.push_back({std::string(option::applyConfigs), Sudo::no, {}, {}});
  if (changesBootloader) plan.push_back({std::string(option::deployBootloader), Sudo::yes, {}, {}});
}

Plan planOf(wizard::Workflow workflow, const wizard::model& final, const records::catalog& catalog) {
  using wizard::Workflow;
  Plan plan;
  switch (workflow) {
    case Workflow::configs: plan.push_back({std::string(option::applyConfigs), Sudo::no, {}, {}}); break;
    case Workflow::updateConfigs: plan.push_back({std::string(option::applyConfigs), Sudo::no, {std::string(option::update)}, {}}); break;
    case Workflow::bootloader: plan.push_back({std::string(option::deployBootloader), Sudo::yes, {}, {}}); break;
    case Workflow::flatpaks: plan.push_back({std::string(option::installFlatpaks), Sudo::no, {}, {}}); break;
    case Workflow::packages: plan.push_back({std::string(option::installPackages), Sudo::yes, {}, {}}); break;
    case Workflow::services: planServices(plan, final.selection, catalog); break;
    case Workflow::restoreBackup: plan.push_back({std::string(option::restoreBackup), Sudo::no, {final.backupID}, {}}); break;
    case Workflow::acceptProposal: plan.push_back({std::string(option::acceptProposal), Sudo::no, {final.proposalID}, {}}); break;
    case Workflow::saveDevice: plan.push_back({std::string(option::saveDevice), Sudo::no, {final.deviceName}, {}}); break;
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

// The time now in UTC, as the record and the transcript write it.
std::string utcNow(const char* form) {
  const time_t now = ::time(nullptr);
  struct tm utc {};
  gmtime_r(&now, &utc);
  char text[64];
  std::strftime(text, sizeof text, form, &utc);
  return text;
}

// The workflow's name in records and lists: its name for `ombrel --run`, or
// what it does.
std::string workflowName(const wizard::Action& action) {
  if (!action.command.empty()) return std::string(action.command);
  switch (action.workflow) {
    case wizard::Workflow::restoreBackup: return "restore-backup";
    case wizard::Workflow::acceptProposal: return "accept-proposal";
    case wizard::Workflow::saveDevice: return "save-device";
    default: return std::string(action.action);
  }
}

// Lines of `text` each led by two blanks, as plain as the screen showed them.
std::string indented(std::string_view text) {
  std::string plain = text::screenText(text);
  std::string out;
  std::size_t start = 0;
  while (start < plain.size()) {
    const std::size_t end = plain.find('\n', start);
    out += "  " + plain.substr(start, end - start) + "\n";
    start = end == std::string::npos ? plain.size() : end + 1;
  }
  return out;
}

// The transcript's header: what a bug report needs before the steps.
std::string headerOf(const wizard::model& final, const records::run& record) {
  std::string h = "Ombrel transcript\n";
  h += versionLine();
  h += "Repository: " + final.repo + "\n";
  h += "Workflow: " + record.Workflow + "\n";
  h += "Run id: " + record.ID + "\n";
  h += "Started: " + utcNow("%Y-%m-%d %H:%M:%S UTC") + "\n";
  h += "\nSelection as saved:\n" + indented(records::encodeIndented(final.selection));
  h += "\nPlan:\n" + indented(final.preview);
  return h;
}

// How a run ended, once its steps (and the summary step) are over: the
// record's outcome, the outcome's line and the exit status. A step that ended
// with status 130 was cancelled, which `cancelled` tells the user.
int endRun(WorkflowRun& run, const Outcome& failed, std::size_t at, const char* cancelled, std::FILE* out,
           std::FILE* err) {
  if (!failed) {
    run.finish("succeeded", std::nullopt);
    return 0;
  }
  if (failed->exitStatus == 130) {
    std::fprintf(out, "%s\n", cancelled);
    flushOutput(out);
    run.finish("cancelled", at);
    return 130;
  }
  report(err, failed->text);
  run.finish("failed", at);
  return 1;
}

// The steps from `from` on, the summary step, and how the run ended: the
// outcome's line, the transcript's place, where to resume.
int carryOut(WorkflowRun& run, const wizard::Action& action, std::size_t from, std::FILE* out, std::FILE* err) {
  auto [failed, at] = run.steps(from);
  // Asked to end: the caller ends by that signal, and no summary is owed.
  if (run.stopping()) {
    run.finish("cancelled", at);
    return 1;
  }
  // No summary step: one declined at its question is a cancel, as any other is.
  if (action.summary.empty()) return endRun(run, failed, at, "Cancelled. The device preset was not saved.", out, err);

  std::vector<std::string> summary{std::string(option::workflow), std::string(action.summary)};
  if (failed) {
    summary.push_back(std::string(option::executionError));
    summary.push_back(failed->text);
  }
  if (Outcome summaryFailed = run.summary(summary)) {
    std::fprintf(err, "Cannot create the combined report: %s\n", summaryFailed->text.c_str());
  }
  if (run.stopping()) {
    run.finish("cancelled", failed ? std::optional<std::size_t>(at) : std::nullopt);
    return 1;
  }
  return endRun(run, failed, at, "Cancelled. Completed steps remain recorded in the summary.", out, err);
}

// The record of a run about to start: each step "not run".
records::run recordOf(const Plan& plan) {
  records::run record;
  for (const PlannedStep& step : plan) {
    if (!step.note.empty()) continue;
    record.Steps.push_back({step.option, step.sudo == Sudo::yes, step.extra, "not run", "", 0});
  }
  return record;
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
  for (const PlannedStep& step : plan) {
    if (!step.note.empty()) std::fprintf(out, "%s\n", step.note.c_str());
  }

  RunSetup setup;
  setup.repo = final.repo;
  setup.selectionPath = selectionPath;
  setup.record = recordOf(plan);
  setup.record.ID = makeRunID();
  setup.record.Action = final.action;
  setup.record.Workflow = workflowName(*action);
  setup.record.Started = utcNow("%Y-%m-%dT%H:%M:%SZ");
  setup.record.Outcome = "running";
  setup.record.Selection = final.selection;
  setup.out = out;
  setup.err = err;
  setup.owner = owner;
  setup.stop = stop;
  setup.rootBy = rootBy;
  WorkflowRun run(std::move(setup));
  run.header(headerOf(final, run.record()));
  return carryOut(run, *action, 0, out, err);
}

int resumeWorkflow(const std::string& repo, const std::optional<std::string>& runID, std::FILE* out,
                   std::FILE* err, std::optional<Owner> owner, const StopSignals* stop, backend::RootBy rootBy) {
  std::string id;
  if (runID) {
    id = *runID;
  } else {
    const std::vector<std::string> ids = runIDs(repo);
    if (ids.empty()) return report(err, "Nothing to resume: there are no runs in " + runsFolder() + ".");
    id = ids.back();
  }
  base::Result<records::run> read = readRun(repo, id);
  if (!read) return report(err, read.error().text);
  records::run record = std::move(read).value();
  if (record.Outcome == "succeeded") {
    return report(err, "Nothing to resume: " + std::string(runID ? "the run " : "the last run, ") + record.ID + " (" +
                           record.Workflow + "), succeeded.");
  }
  const wizard::Action* action = wizard::actionNamed(record.Action);
  if (action == nullptr || action->workflow == wizard::Workflow::none) {
    return report(err, "Cannot resume the run " + record.ID + ": it names no workflow Ombrel knows.");
  }
  std::size_t from = 0;
  while (from < record.Steps.size() && record.Steps[from].Outcome == "done") ++from;
  Plan rest;
  for (std::size_t i = from; i < record.Steps.size(); ++i) {
    records::runStep& step = record.Steps[i];
    rest.push_back({step.Option, step.Sudo ? Sudo::yes : Sudo::no, step.Extra, {}});
    step.Outcome = "not run";
    step.Error.clear();
    step.Seconds = 0;
  }
  if (rootBy == backend::RootBy::missing) {
    if (const std::vector<std::string> options = needingRoot(rest); !options.empty()) {
      const std::string_view name = action->summary.empty() ? std::string_view("chosen") : action->summary;
      return report(err, rootRefusal(name, options));
    }
  }
  // The run's own copy of the selection, whatever local/selection.json says now.
  base::Result<shared::TemporarySelection> selection = shared::writeTemporarySelection(record.Selection);
  if (!selection) return report(err, selection.error().text);

  const std::size_t count = record.Steps.size();
  const std::string where = from < count ? "step " + std::to_string(from + 1) + " of " + std::to_string(count)
                                         : "the summary step";
  std::fprintf(out, "Resuming the run %s (%s) from %s.\n", record.ID.c_str(), record.Workflow.c_str(), where.c_str());
  record.Outcome = "running";
  RunSetup setup;
  setup.repo = repo;
  setup.selectionPath = selection.value().path();
  setup.record = std::move(record);
  setup.out = out;
  setup.err = err;
  setup.owner = owner;
  setup.stop = stop;
  setup.rootBy = rootBy;
  WorkflowRun run(std::move(setup));
  run.header("\nResumed: " + utcNow("%Y-%m-%d %H:%M:%S UTC") + ", from " + where);
  return carryOut(run, *action, from, out, err);
}

}  // namespace app
