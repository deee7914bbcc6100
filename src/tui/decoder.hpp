#pragma once
// Turns the bytes a terminal sends into key events. Pure: no I/O, no clock.
// Bytes may arrive in any split; whatever is incomplete waits in the decoder
// until more bytes come or the caller decides, after a pause, to `flush`.
#include <string>
#include <string_view>
#include <vector>

#include "tui/events.hpp"

namespace tui {

// A key's name: "q", "enter", "alt+q", "ctrl+c", "shift+tab", ... Names are
// for display and tests; dispatch compares keys.
std::string keyName(const Key& key);

class Decoder {
 public:
  // What the decoder is holding back, and so how long the caller should wait
  // for more bytes before calling `flush`.
  enum class Pending {
    none,
    sequence,  // a lone ESC, a partial escape sequence or UTF-8 character: wait briefly
    paste,     // inside a bracketed paste: wait for its end marker
  };

  // Decodes `bytes` after those fed before; returns the events completed.
  std::vector<KeyEvent> feed(std::string_view bytes);

  // What is held back right now.
  Pending pending() const;

  // Gives up waiting: a lone ESC becomes "esc", ESC and one byte become that
  // key with Alt, an unfinished paste is delivered as it stands, anything else
  // held back is dropped.
  std::vector<KeyEvent> flush();

 private:
  // Decodes one event from the front of buffer_; returns false when the front
  // is incomplete. Sets `used` to the bytes consumed (possibly without an event).
  bool decodeOne(std::vector<KeyEvent>& out, std::size_t& used);
  // The same for each kind of sequence; `s` is the front of buffer_.
  bool decodeEscape(std::string_view s, std::vector<KeyEvent>& out, std::size_t& used);
  bool decodeCsi(std::string_view s, std::vector<KeyEvent>& out, std::size_t& used);
  bool decodeSs3(std::string_view s, std::vector<KeyEvent>& out, std::size_t& used);
  bool decodeText(std::string_view s, std::vector<KeyEvent>& out, std::size_t& used);
  void feedPaste(std::vector<KeyEvent>& out);

  std::string buffer_;  // bytes not yet decoded
  std::string paste_;   // text of a bracketed paste in progress
  bool inPaste_ = false;
};

}  // namespace tui
