#include "app/commands.hpp"

#include <type_traits>
#include <utility>

#include "app/queries.hpp"
#include "wizard/update.hpp"
#include "wizard/view.hpp"

namespace app {
namespace {

using Job = tui::Job<wizard::Msg>;

wizard::previewMsg previewOf(TextAnswer answer) { return {std::move(answer.text), std::move(answer.err)}; }

// Each job captures only what its query carries, so that making one stays
// cheap however long the lists are.
Job jobFor(wizard::planQuery query, const std::string& repo) {
  return [repo, selection = std::move(query.selection)]() -> wizard::Msg { return previewOf(planOf(repo, selection)); };
}

Job jobFor(wizard::backupPlanQuery query, const std::string& repo) {
  return [repo, id = std::move(query.backupID)]() -> wizard::Msg {
    return previewOf(textOf(repo, {"--backup-plan", id}));
  };
}

Job jobFor(wizard::proposalDiffQuery query, const std::string& repo) {
  return [repo, id = std::move(query.proposalID)]() -> wizard::Msg {
    return previewOf(textOf(repo, {"--proposal-plan", id}));
  };
}

Job jobFor(wizard::backupsQuery, const std::string& repo) {
  return [repo]() -> wizard::Msg {
    ListAnswer<records::backupChoice> answer = backupsOf(repo);
    return wizard::backupsMsg{std::move(answer.choices), std::move(answer.err)};
  };
}

Job jobFor(wizard::proposalsQuery, const std::string& repo) {
  return [repo]() -> wizard::Msg {
    ListAnswer<records::proposalChoice> answer = proposalsOf(repo);
    return wizard::proposalsMsg{std::move(answer.choices), std::move(answer.err)};
  };
}

}  // namespace

tui::Command<wizard::Msg> carryOut(wizard::Cmd cmd, const std::string& repo) {
  return std::visit(
      [&repo](auto&& command) -> tui::Command<wizard::Msg> {
        using Kind = std::decay_t<decltype(command)>;
        if constexpr (std::is_same_v<Kind, std::monostate> || std::is_same_v<Kind, tui::Quit>) {
          return command;
        } else {
          return jobFor(std::move(command), repo);
        }
      },
      std::move(cmd));
}

tui::Program<wizard::model, wizard::Msg> wizardProgram(std::string repo) {
  return {
      [repo](const wizard::model& m) { return carryOut(wizard::Init(m), repo); },
      [repo](wizard::model m, wizard::Msg msg) {
        auto [next, cmd] = wizard::Update(std::move(m), std::move(msg));
        return std::pair{std::move(next), carryOut(std::move(cmd), repo)};
      },
      wizard::View,
  };
}

}  // namespace app
