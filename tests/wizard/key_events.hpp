#pragma once
// Key events as the decoder makes them, by name.
#include <string>

#include "tui/events.hpp"

namespace wizard::sample {

inline tui::KeyEvent key(std::string name) {
  tui::KeyEvent k;
  k.name = name;
  if (name == " ") k.kind = tui::KeyKind::space;
  else if (name == "enter") k.kind = tui::KeyKind::enter;
  else if (name == "esc") k.kind = tui::KeyKind::escape;
  else if (name == "up") k.kind = tui::KeyKind::up;
  else if (name == "down") k.kind = tui::KeyKind::down;
  else if (name == "left") k.kind = tui::KeyKind::left;
  else if (name == "backspace") k.kind = tui::KeyKind::backspace;
  else if (name == "delete") k.kind = tui::KeyKind::del;
  else if (name == "ctrl+c") k.kind = tui::KeyKind::ctrlC;
  else if (name == "tab") k.kind = tui::KeyKind::tab;
  else if (name == "pgup") k.kind = tui::KeyKind::pageUp;
  else if (name == "pgdown") k.kind = tui::KeyKind::pageDown;
  else if (name == "home") k.kind = tui::KeyKind::home;
  else if (name == "end") k.kind = tui::KeyKind::end;
  else if (name == "f1") k.kind = tui::KeyKind::f1;
  else if (name.starts_with("alt+")) {
    k.alt = true;
    k.runes = name.substr(4);
  } else {
    k.runes = name;
  }
  return k;
}

inline tui::KeyEvent paste(std::string textIn) {
  tui::KeyEvent k;
  k.runes = textIn;
  k.paste = true;
  k.name = "[" + textIn + "]";
  return k;
}

}  // namespace wizard::sample
