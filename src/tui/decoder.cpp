#include "tui/decoder.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace tui {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteEnd = "\x1b[201~";

using base::utf8::Form;

// Valid UTF-8 of `s` with every invalid byte left out; control bytes stay.
std::string validUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (const std::size_t length = base::utf8::validLength(s.substr(i))) {
      out.append(s.substr(i, length));
      i += length;
    } else {
      ++i;
    }
  }
  return out;
}

KeyEvent eventOf(Key key) {
  KeyEvent e;
  e.key = key;
  // A character key types its character; a Ctrl chord types nothing.
  if (key.kind == KeyKind::character && !held(key.modifiers, Modifiers::ctrl)) base::utf8::append(e.runes, key.codepoint);
  e.name = keyName(key);
  return e;
}

KeyEvent eventOf(KeyKind kind) { return eventOf(keyOf(kind)); }

KeyEvent pasted(std::string text) {
  KeyEvent e;
  e.key = keyOf(KeyKind::paste);
  e.runes = validUtf8(text);
  e.name = "[" + e.runes + "]";
  return e;
}

// The one character of valid UTF-8 `s`.
KeyEvent characterKey(std::string_view s) { return eventOf(character(base::utf8::decode(s).point)); }

KeyEvent withAlt(const KeyEvent& e) { return eventOf(alt(e.key)); }

// The key of one control byte (below 0x20, or DEL).
KeyEvent controlKey(unsigned char b) {
  switch (b) {
    case 0x08:
    case 0x7f: return eventOf(KeyKind::backspace);
    case 0x09: return eventOf(KeyKind::tab);
    case 0x0a:
    case 0x0d: return eventOf(KeyKind::enter);
    case 0x1b: return eventOf(KeyKind::escape);
    case 0x00: return eventOf(ctrl('@'));
    case 0x1c: return eventOf(ctrl('\\'));
    case 0x1d: return eventOf(ctrl(']'));
    case 0x1e: return eventOf(ctrl('^'));
    case 0x1f: return eventOf(ctrl('_'));
    default: return eventOf(ctrl(static_cast<char32_t>('a' + b - 1)));
  }
}

bool isControl(unsigned char b) { return b < 0x20 || b == 0x7f; }

// C1 controls, U+0080 to U+009F, are not characters.
bool isC1(char32_t point) { return point >= 0x80 && point < 0xa0; }

// Keys that end an escape sequence with a letter, in both the CSI and SS3 forms.
bool letterKey(char final, KeyEvent& key) {
  switch (final) {
    case 'A': key = eventOf(KeyKind::up); return true;
    case 'B': key = eventOf(KeyKind::down); return true;
    case 'C': key = eventOf(KeyKind::right); return true;
    case 'D': key = eventOf(KeyKind::left); return true;
    case 'H': key = eventOf(KeyKind::home); return true;
    case 'F': key = eventOf(KeyKind::end); return true;
    default: return false;
  }
}

// The application keypad's own keys (ESC O and a letter): Enter, and the
// keypad's characters, which count as the same characters typed.
bool keypadKey(char final, KeyEvent& key) {
  static constexpr std::string_view keypad = "*+,-./0123456789";
  if (final == 'M') {
    key = eventOf(KeyKind::enter);
  } else if (final >= 'j' && final <= 'y') {
    key = eventOf(character(static_cast<char32_t>(keypad[static_cast<std::size_t>(final - 'j')])));
  } else if (final == 'X') {
    key = eventOf(character('='));
  } else if (final == 'I') {
    key = eventOf(KeyKind::tab);
  } else if (final == ' ') {
    key = eventOf(KeyKind::space);
  } else {
    return false;
  }
  return true;
}

// Keys of the form ESC [ number ~.
bool tildeKey(std::string_view number, KeyEvent& key) {
  if (number == "1" || number == "7") key = eventOf(KeyKind::home);
  else if (number == "4" || number == "8") key = eventOf(KeyKind::end);
  else if (number == "3") key = eventOf(KeyKind::del);
  else if (number == "5") key = eventOf(KeyKind::pageUp);
  else if (number == "6") key = eventOf(KeyKind::pageDown);
  else if (number == "2") key = eventOf(KeyKind::insert);
  else if (number == "11") key = eventOf(KeyKind::f1);
  else return false;
  return true;
}

enum class Csi { none, key, pasteStart };

// Meaning of a complete CSI sequence: `params` before the final byte `final`.
// Modifier 3 (Alt) is understood; sequences with other modifiers are unknown.
Csi csiKey(std::string_view params, char final, KeyEvent& key) {
  std::string_view first = params;
  std::string_view modifier;
  if (const auto semi = params.find(';'); semi != std::string_view::npos) {
    first = params.substr(0, semi);
    modifier = params.substr(semi + 1);
  }
  if (!modifier.empty() && modifier != "1" && modifier != "3") return Csi::none;
  bool known = false;
  if (final == '~') {
    if (params == "200") return Csi::pasteStart;
    known = tildeKey(first, key);
  } else if (final == 'Z' && params.empty()) {
    key = eventOf(shift(keyOf(KeyKind::tab)));
    known = true;
  } else if (first.empty() || first == "1") {
    known = letterKey(final, key);
  }
  if (!known) return Csi::none;
  if (modifier == "3") key = withAlt(key);
  return Csi::key;
}

}  // namespace

std::string keyName(const Key& key) {
  std::string name;
  if (held(key.modifiers, Modifiers::alt)) name += "alt+";
  if (held(key.modifiers, Modifiers::ctrl)) name += "ctrl+";
  if (held(key.modifiers, Modifiers::shift)) name += "shift+";
  switch (key.kind) {
    case KeyKind::character: base::utf8::append(name, key.codepoint); break;
    case KeyKind::paste: name += "[paste]"; break;
    case KeyKind::space: name += " "; break;
    case KeyKind::enter: name += "enter"; break;
    case KeyKind::escape: name += "esc"; break;
    case KeyKind::backspace: name += "backspace"; break;
    case KeyKind::del: name += "delete"; break;
    case KeyKind::insert: name += "insert"; break;
    case KeyKind::tab: name += "tab"; break;
    case KeyKind::up: name += "up"; break;
    case KeyKind::down: name += "down"; break;
    case KeyKind::left: name += "left"; break;
    case KeyKind::right: name += "right"; break;
    case KeyKind::home: name += "home"; break;
    case KeyKind::end: name += "end"; break;
    case KeyKind::pageUp: name += "pgup"; break;
    case KeyKind::pageDown: name += "pgdown"; break;
    case KeyKind::f1: name += "f1"; break;
  }
  return name;
}

Decoder::Pending Decoder::pending() const {
  if (inPaste_) return Pending::paste;
  return buffer_.empty() ? Pending::none : Pending::sequence;
}

std::vector<KeyEvent> Decoder::feed(std::string_view bytes) {
  buffer_.append(bytes);
  std::vector<KeyEvent> out;
  for (;;) {
    if (inPaste_) {
      feedPaste(out);
      if (inPaste_) break;
      continue;
    }
    if (buffer_.empty()) break;
    std::size_t used = 0;
    if (!decodeOne(out, used)) break;
    buffer_.erase(0, used);
  }
  return out;
}

void Decoder::feedPaste(std::vector<KeyEvent>& out) {
  if (const auto end = buffer_.find(kPasteEnd); end != std::string::npos) {
    paste_.append(buffer_, 0, end);
    buffer_.erase(0, end + kPasteEnd.size());
    out.push_back(pasted(paste_));
    paste_.clear();
    inPaste_ = false;
    return;
  }
  // Keep back only what may be the start of the end marker.
  std::size_t keep = std::min(buffer_.size(), kPasteEnd.size() - 1);
  while (keep > 0 && std::string_view(buffer_).substr(buffer_.size() - keep) != kPasteEnd.substr(0, keep)) --keep;
  paste_.append(buffer_, 0, buffer_.size() - keep);
  buffer_.erase(0, buffer_.size() - keep);
}

bool Decoder::decodeOne(std::vector<KeyEvent>& out, std::size_t& used) {
  const std::string_view s = buffer_;
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == kEsc) return decodeEscape(s, out, used);
  if (isControl(b)) {
    used = 1;
    out.push_back(controlKey(b));
    return true;
  }
  if (b == ' ') {
    used = 1;
    out.push_back(eventOf(KeyKind::space));
    return true;
  }
  return decodeText(s, out, used);
}

// ESC and what follows it: CSI, SS3, Alt with a key, or ESC alone.
bool Decoder::decodeEscape(std::string_view s, std::vector<KeyEvent>& out, std::size_t& used) {
  if (s.size() == 1) return false;
  const auto next = static_cast<unsigned char>(s[1]);
  if (next == '[') return decodeCsi(s, out, used);
  if (next == 'O') return decodeSs3(s, out, used);
  if (next == kEsc) {
    used = 1;
    out.push_back(controlKey(kEsc));
    return true;
  }
  if (isControl(next)) {
    used = 2;
    out.push_back(withAlt(controlKey(next)));
    return true;
  }
  if (next == ' ') {
    used = 2;
    out.push_back(withAlt(eventOf(KeyKind::space)));
    return true;
  }
  const auto [form, length, point] = base::utf8::decode(s.substr(1));
  switch (form) {
    case Form::incomplete: return false;
    case Form::invalid:
      used = 1;
      out.push_back(controlKey(kEsc));
      return true;
    case Form::valid:
      used = 1 + length;
      if (!isC1(point)) out.push_back(withAlt(characterKey(s.substr(1, length))));
      return true;
  }
  return true;
}

// ESC [ parameters intermediates final.
bool Decoder::decodeCsi(std::string_view s, std::vector<KeyEvent>& out, std::size_t& used) {
  // The Linux console's function keys: ESC [ [ and a letter, A for F1.
  if (s.size() >= 3 && s[2] == '[') {
    if (s.size() == 3) return false;
    // Anything but a final byte after it begins a key of its own.
    const auto final = static_cast<unsigned char>(s[3]);
    used = final >= 0x40 && final <= 0x7e ? 4 : 3;
    if (used == 4 && s[3] == 'A') out.push_back(eventOf(KeyKind::f1));
    return true;
  }
  std::size_t i = 2;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3f) ++i;
  const std::size_t paramsEnd = i;
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2f) ++i;
  if (i == s.size()) return false;
  if (s[i] < 0x40 || s[i] > 0x7e) {
    used = i;  // broken sequence: drop it, go on with the byte that broke it
    return true;
  }
  used = i + 1;
  if (paramsEnd != i) return true;  // intermediate bytes: nothing we know
  KeyEvent key;
  switch (csiKey(s.substr(2, paramsEnd - 2), s[i], key)) {
    case Csi::key: out.push_back(std::move(key)); break;
    case Csi::pasteStart: inPaste_ = true; break;
    case Csi::none: break;
  }
  return true;
}

// ESC O final: cursor keys in application mode and the application keypad.
bool Decoder::decodeSs3(std::string_view s, std::vector<KeyEvent>& out, std::size_t& used) {
  if (s.size() == 2) return false;
  if ((s[2] >= 0x40 && s[2] <= 0x7e) || s[2] == ' ') {
    used = 3;
    KeyEvent key;
    if (s[2] == 'P') key = eventOf(KeyKind::f1);
    if (s[2] == 'P' || letterKey(s[2], key) || keypadKey(s[2], key)) out.push_back(std::move(key));
    return true;
  }
  used = 2;
  out.push_back(withAlt(eventOf(character('O'))));
  return true;
}

// One typed character per event, so that each key press is acted on however
// many arrive in one read. Invalid bytes and C1 controls before it are skipped.
bool Decoder::decodeText(std::string_view s, std::vector<KeyEvent>& out, std::size_t& used) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (isControl(c) || c == ' ') break;
    const auto [state, length, point] = base::utf8::decode(s.substr(i));
    if (state == Form::incomplete) {
      if (i == 0) return false;
      break;
    }
    if (state == Form::invalid) {
      ++i;
      continue;
    }
    if (isC1(point)) {
      i += length;
      continue;
    }
    out.push_back(characterKey(s.substr(i, length)));
    used = i + length;
    return true;
  }
  used = i;
  return true;
}

std::vector<KeyEvent> Decoder::flush() {
  std::vector<KeyEvent> out;
  if (inPaste_) {
    paste_.append(buffer_);
    buffer_.clear();
    out.push_back(pasted(paste_));
    paste_.clear();
    inPaste_ = false;
    return out;
  }
  if (buffer_ == "\x1b") {
    out.push_back(controlKey(0x1b));
  } else if (buffer_ == "\x1b[" || buffer_ == "\x1bO") {
    out.push_back(withAlt(eventOf(character(static_cast<unsigned char>(buffer_[1])))));
  }
  buffer_.clear();
  return out;
}

}  // namespace tui
