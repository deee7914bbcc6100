#pragma once
// Everything the wizard's update receives, and the command it hands back.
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
using Cmd = tui::Command<Msg>;

}  // namespace wizard
