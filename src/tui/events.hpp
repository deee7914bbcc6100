#pragma once
// The messages the runtime delivers and the commands an update hands back.
// No terminal here: the wizard uses these types as plain values.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace tui {

enum class KeyKind : std::uint8_t {
  character,  // a typed character: `Key::codepoint`
  paste,      // a bracketed paste: its text is the event's `runes`
  space,
  enter,
  escape,
  backspace,
  del,
  insert,
  tab,
  up,
  down,
  left,
  right,
  home,
  end,
  pageUp,
  pageDown,
  f1,
};

// The modifiers held with a key, one bit each.
enum class Modifiers : std::uint8_t { none = 0, shift = 1, alt = 2, ctrl = 4 };
constexpr Modifiers operator|(Modifiers a, Modifiers b) {
  return static_cast<Modifiers>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool held(Modifiers set, Modifiers m) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(m)) != 0;
}

// A key as a value: a kind, or a character's code point, with the modifiers
// held. Keys are told apart by comparing these values, never by a name:
// `key == ctrl('z')`, `key == character('q')`, `key == alt(keyOf(KeyKind::enter))`.
struct Key {
  KeyKind kind = KeyKind::character;
  char32_t codepoint = 0;  // the character of a character key; 0 for other kinds
  Modifiers modifiers = Modifiers::none;
  constexpr bool operator==(const Key&) const = default;
};

constexpr Key keyOf(KeyKind kind) { return {kind, 0, Modifiers::none}; }
constexpr Key character(char32_t c) { return {KeyKind::character, c, Modifiers::none}; }
// A Ctrl chord with a character, which the terminal sends as one control byte.
constexpr Key ctrl(char32_t c) { return {KeyKind::character, c, Modifiers::ctrl}; }
constexpr Key alt(Key k) { return {k.kind, k.codepoint, k.modifiers | Modifiers::alt}; }
constexpr Key shift(Key k) { return {k.kind, k.codepoint, k.modifiers | Modifiers::shift}; }
// The same key with no modifier held.
constexpr Key unmodified(Key k) { return {k.kind, k.codepoint, Modifiers::none}; }

// One key press, or one bracketed paste. Dispatch compares `key`; the name is
// for display and tests.
struct KeyEvent {
  Key key;
  std::string runes;  // UTF-8: the character a character key types, a paste's text
  std::string name;   // "q", "[text]", " ", "enter", "alt+q", "ctrl+c", ...
  bool operator==(const KeyEvent&) const = default;
};

// The terminal's size in cells.
struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// A cell of the screen, counted from 0 at the top left corner: where the
// terminal's cursor is to stand after a frame.
struct CursorPlace {
  int row = 0;
  int column = 0;
  bool operator==(const CursorPlace&) const = default;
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
