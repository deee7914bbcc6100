#pragma once
// The wizard's reaction to one key press; Update's share for key messages.
// Every key of every stage is one entry of one table, which both dispatches
// the keys and lists them in the help, so the two cannot disagree.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <span>
#include <string_view>
#include <utility>

#include "tui/events.hpp"
#include "wizard/messages.hpp"
#include "wizard/model.hpp"
#include "wizard/named_keys.hpp"

namespace wizard {

// The keys a binding takes, compared as values.
class KeyList {
 public:
  constexpr KeyList(std::initializer_list<tui::Key> keys) {
    for (const tui::Key& k : keys) keys_[count_++] = k;
  }
  constexpr bool has(const tui::Key& key) const {
    for (std::size_t i = 0; i < count_; ++i)
      if (keys_[i] == key) return true;
    return false;
  }

 private:
  std::array<tui::Key, 4> keys_{};
  std::size_t count_ = 0;
};

// What a binding takes besides its listed keys.
enum class Takes {
  listed,    // its keys, nothing else
  text,      // a character typed, with Alt or without, or a paste
  requests,  // the stage's keys of the action table, which the help lists
};

struct KeyBinding {
  StageSet stages;         // where the key acts
  std::string_view label;  // the key as the help names it
  std::string_view help;   // what it does there
  KeyList keys;
  Cmd (*act)(model&, const tui::KeyEvent&);
  // Acts also while a job loads.
  bool whileLoading = false;
  Takes takes = Takes::listed;
};

// The key as the help and the hints name an action's key: "Enter", or the
// character.
std::string keyLabel(const tui::Key& key);

// Every binding, in the order the help lists them; the first that matches acts.
std::span<const KeyBinding> keyBindings();

// Changes `m` in place and returns the command the key asks for, if any.
Cmd pressKey(model& m, const tui::KeyEvent& key);

}  // namespace wizard
