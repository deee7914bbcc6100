#pragma once
// The keys the wizard's tables name, as values: a key is told from another
// by comparing these, never by its name.
#include "tui/events.hpp"

namespace wizard {

inline constexpr tui::Key enterKey = tui::keyOf(tui::KeyKind::enter);
inline constexpr tui::Key escapeKey = tui::keyOf(tui::KeyKind::escape);
inline constexpr tui::Key spaceKey = tui::keyOf(tui::KeyKind::space);
inline constexpr tui::Key backspaceKey = tui::keyOf(tui::KeyKind::backspace);
inline constexpr tui::Key deleteKey = tui::keyOf(tui::KeyKind::del);
inline constexpr tui::Key upKey = tui::keyOf(tui::KeyKind::up);
inline constexpr tui::Key downKey = tui::keyOf(tui::KeyKind::down);
inline constexpr tui::Key pageUpKey = tui::keyOf(tui::KeyKind::pageUp);
inline constexpr tui::Key pageDownKey = tui::keyOf(tui::KeyKind::pageDown);
inline constexpr tui::Key homeKey = tui::keyOf(tui::KeyKind::home);
inline constexpr tui::Key endKey = tui::keyOf(tui::KeyKind::end);
inline constexpr tui::Key f1Key = tui::keyOf(tui::KeyKind::f1);
inline constexpr tui::Key ctrlCKey = tui::ctrl('c');

}  // namespace wizard
