#include "app/commands.hpp"

#include <type_traits>
#include <utility>

#include "app/queries.hpp"
#include "app/run_list.hpp"
#include "backend/backend.hpp"
#include "wizard/update.hpp"
#include "wizard/view.hpp"

namespace app {
namespace {

using Job = tui::Job<wizard::Msg>;
using Switch = std::shared_ptr<const backend::CancelSwitch>;

wizard::previewMsg previewOf(TextAnswer answer, wizard::JobID job) {
  return {std::move(answer.text), std::move(answer.err), job};
}

// Each job captures only what its query carries, so that making one stays
// cheap however long the lists are, and its own share of its cancel switch.
Job jobFor(wizard::planQuery query, const std::string& repo, Switch cancel) {
  return [repo, selection = std::move(query.selection), job = query.job, cancel]() -> wizard::Msg {
    return previewOf(planOf(repo, selection, cancel->fd()), job);
  };
}

Job jobFor(wizard::backupPlanQuery query, const std::string& repo, Switch cancel) {
  return [repo, id = std::move(query.backupID), job = query.job, cancel]() -> wizard::Msg {
    return previewOf(textOf(repo, {std::string(backend::option::backupPlan), id}, cancel->fd()), job);
  };
}

Job jobFor(wizard::proposalDiffQuery query, const std::string& repo, Switch cancel) {
  return [repo, id = std::move(query.proposalID), job = query.job, cancel]() -> wizard::Msg {
    return previewOf(textOf(repo, {std::string(backend::option::proposalPlan), id}, cancel->fd()), job);
  };
}

Job jobFor(wizard::backupsQuery query, const std::string& repo, Switch cancel) {
  return [repo, job = query.job, cancel]() -> wizard::Msg {
    ListAnswer<records::backupChoice> answer = backupsOf(repo, cancel->fd());
    return wizard::backupsMsg{std::move(answer.choices), std::move(answer.err), job};
  };
}

Job jobFor(wizard::proposalsQuery query, const std::string& repo, Switch cancel) {
  return [repo, job = query.job, cancel]() -> wizard::Msg {
    ListAnswer<records::proposalChoice> answer = proposalsOf(repo, cancel->fd());
    return wizard::proposalsMsg{std::move(answer.choices), std::move(answer.err), job};
  };
}

// The runs are read from the repository's own folder, not asked of the
// backend: there is nothing to cancel, and a cancelled job's answer is dropped.
Job jobFor(wizard::runsQuery query, const std::string& repo, Switch) {
  return [repo, job = query.job]() -> wizard::Msg {
    RunsAnswer answer = pastRuns(repo);
    return wizard::runsMsg{std::move(answer.runs), std::move(answer.err), job};
  };
}

Job jobFor(wizard::transcriptQuery query, const std::string& repo, Switch) {
  return [repo, id = std::move(query.runID), job = query.job]() -> wizard::Msg {
    return previewOf(transcriptOf(repo, id), job);
  };
}

}  // namespace

std::shared_ptr<const backend::CancelSwitch> Jobs::start(wizard::JobID id) {
  id_ = id;
  switch_ = std::make_shared<const backend::CancelSwitch>();
  return switch_;
}

void Jobs::cancel(wizard::JobID id) const {
  if (switch_ && id == id_) switch_->pull();
}

tui::Command<wizard::Msg> carryOut(wizard::Cmd cmd, const std::string& repo, Jobs& jobs) {
  return std::visit(
      [&repo, &jobs](auto&& command) -> tui::Command<wizard::Msg> {
        using Kind = std::decay_t<decltype(command)>;
        if constexpr (std::is_same_v<Kind, std::monostate> || std::is_same_v<Kind, tui::Quit>) {
          return command;
        } else if constexpr (std::is_same_v<Kind, wizard::cancelJob>) {
          // The job still posts its message, which the wizard drops.
          jobs.cancel(command.job);
          return std::monostate{};
        } else {
          Switch cancel = jobs.start(command.job);
          return jobFor(std::move(command), repo, std::move(cancel));
        }
      },
      std::move(cmd));
}

tui::Program<wizard::model, wizard::Msg> wizardProgram(std::string repo) {
  // Shared by the copies of the program's functions; touched only on the loop.
  auto jobs = std::make_shared<Jobs>();
  return {
      [repo, jobs](const wizard::model& m) { return carryOut(wizard::Init(m), repo, *jobs); },
      [repo, jobs](wizard::model m, wizard::Msg msg) {
        auto [next, cmd] = wizard::Update(std::move(m), std::move(msg));
        return std::pair{std::move(next), carryOut(std::move(cmd), repo, *jobs)};
      },
      wizard::View,
      wizard::cursorPlace,
  };
}

}  // namespace app
