#pragma once
// Key events as the decoder makes them, from their names.
#include <string>

#include "base/utf8.hpp"
#include "tui/events.hpp"

namespace wizard::sample {

// "enter", "ctrl+c", "alt+x", "q", ... A text of several characters is one
// event that holds them all, as a program other than the decoder may send:
// it types them, and is no key of any table.
inline tui::KeyEvent key(std::string name) {
  struct Named {
    const char* name;
    tui::KeyKind kind;
  };
  static constexpr Named kinds[] = {
      {" ", tui::KeyKind::space},       {"enter", tui::KeyKind::enter},      {"esc", tui::KeyKind::escape},
      {"up", tui::KeyKind::up},         {"down", tui::KeyKind::down},        {"left", tui::KeyKind::left},
      {"right", tui::KeyKind::right},   {"backspace", tui::KeyKind::backspace}, {"delete", tui::KeyKind::del},
      {"tab", tui::KeyKind::tab},       {"pgup", tui::KeyKind::pageUp},      {"pgdown", tui::KeyKind::pageDown},
      {"home", tui::KeyKind::home},     {"end", tui::KeyKind::end},          {"f1", tui::KeyKind::f1},
      {"insert", tui::KeyKind::insert},
  };
  tui::KeyEvent k;
  k.name = name;
  std::string rest = name;
  bool alt = false;
  if (rest.size() > 4 && rest.starts_with("alt+")) {
    alt = true;
    rest = rest.substr(4);
  }
  bool found = false;
  for (const Named& n : kinds) {
    if (rest == n.name) {
      k.key = tui::keyOf(n.kind);
      found = true;
    }
  }
  if (!found && rest.size() == 6 && rest.starts_with("ctrl+")) {
    k.key = tui::ctrl(static_cast<unsigned char>(rest[5]));
  } else if (!found) {
    const base::utf8::Sequence first = base::utf8::decode(rest);
    k.key = tui::character(first.length == rest.size() ? first.point : 0);
    k.runes = rest;
  }
  if (alt) k.key = tui::alt(k.key);
  return k;
}

inline tui::KeyEvent paste(std::string textIn) {
  tui::KeyEvent k;
  k.key = tui::keyOf(tui::KeyKind::paste);
  k.runes = textIn;
  k.name = "[" + textIn + "]";
  return k;
}

}  // namespace wizard::sample
