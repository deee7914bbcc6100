#pragma once
// The wizard's reaction to one key press; Update's share for key messages.
// Every key of every stage is one entry of one table, which both dispatches
// the keys and lists them in the help, so the two cannot disagree.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

#include "tui/events.hpp"
#include "wizard/messages.hpp"
#include "wizard/model.hpp"

namespace wizard {

// A set of stages, one bit each.
using StageSet = std::uint16_t;
constexpr StageSet stagesOf(std::initializer_list<Stage> stages) {
  StageSet set = 0;
  for (Stage s : stages) set = static_cast<StageSet>(set | (1u << s));
  return set;
}
constexpr bool holds(StageSet set, Stage stage) { return (set >> stage) & 1u; }

struct KeyBinding {
  StageSet stages;         // where the key acts
  std::string_view label;  // the key as the help names it
  std::string_view help;   // what it does there
  bool (*matches)(Stage, const tui::KeyEvent&);
  Cmd (*act)(model&, const tui::KeyEvent&);
  // Acts also while a job loads.
  bool whileLoading = false;
  // Stands for the stage's entries of the action table: the help lists those.
  bool requests = false;
};

// A key's identity, which is all that dispatch looks at: its kind, and for a
// character key the character. A chord with Alt and a paste are never one of
// the table's keys. The name is for display and tests only.
bool keyIs(const tui::KeyEvent& key, tui::KeyKind kind);
bool keyIsCharacter(const tui::KeyEvent& key, char c);

// Every binding, in the order the help lists them; the first that matches acts.
std::span<const KeyBinding> keyBindings();

// Changes `m` in place and returns the command the key asks for, if any.
Cmd pressKey(model& m, const tui::KeyEvent& key);

}  // namespace wizard
