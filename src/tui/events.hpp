#pragma once
// The messages the runtime delivers and the commands an update hands back.
// No terminal here: the wizard uses these types as plain values.
#include <functional>
#include <string>
#include <variant>

namespace tui {

enum class KeyKind {
  runes,  // character keys; `runes` holds the characters
  space,
  enter,
  escape,
  backspace,
  del,
  tab,
  up,
  down,
  left,
  right,
  home,
  end,
  pageUp,
  pageDown,
  ctrlC,
  f1,
  control,  // other Ctrl chords and keys without a kind of their own
};

// One key press, or one bracketed paste (kind runes, `paste` set).
struct KeyEvent {
  KeyKind kind = KeyKind::runes;
  std::string runes;  // UTF-8; for character keys and pastes only
  bool alt = false;
  bool paste = false;
  std::string name;  // "q", "jj", "[text]", " ", "enter", "alt+q", "ctrl+c", ...
  bool operator==(const KeyEvent&) const = default;
};

// The terminal's size in cells.
struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// Ends the loop; the runtime returns the model it has.
struct Quit {
  bool operator==(const Quit&) const = default;
};

// Runs on a background thread and returns exactly one message.
template <class Msg>
using Job = std::function<Msg()>;

// What an update hands back: nothing, quit, or one job.
template <class Msg>
using Command = std::variant<std::monostate, Quit, Job<Msg>>;

}  // namespace tui
