#pragma once
// Everything the wizard's update receives, and the commands it hands back: plain
// values that say what to ask the backend and which message answers, carried
// out by the application.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "records/records.hpp"
#include "tui/events.hpp"

namespace wizard {

// The result of a plan, restore plan or diff job.
struct previewMsg {
  std::string content;
  std::optional<base::Error> err;
};

struct backupsMsg {
  std::vector<records::backupChoice> choices;
  std::optional<base::Error> err;
};

struct proposalsMsg {
  std::vector<records::proposalChoice> choices;
  std::optional<base::Error> err;
};

using Msg = std::variant<tui::KeyEvent, tui::WindowSize, previewMsg, backupsMsg, proposalsMsg>;

// The plan of a selection; answered by a previewMsg.
struct planQuery {
  records::selection selection;
  bool operator==(const planQuery&) const = default;
};

// The restore plan of one backup; answered by a previewMsg.
struct backupPlanQuery {
  std::string backupID;
  bool operator==(const backupPlanQuery&) const = default;
};

// The diff of one proposal; answered by a previewMsg.
struct proposalDiffQuery {
  std::string proposalID;
  bool operator==(const proposalDiffQuery&) const = default;
};

// The backup list; answered by a backupsMsg.
struct backupsQuery {
  bool operator==(const backupsQuery&) const = default;
};

// The proposal list; answered by a proposalsMsg.
struct proposalsQuery {
  bool operator==(const proposalsQuery&) const = default;
};

// Nothing, quit, or one backend query run in the background.
using Cmd = std::variant<std::monostate, tui::Quit, planQuery, backupPlanQuery, proposalDiffQuery, backupsQuery,
                         proposalsQuery>;

}  // namespace wizard
