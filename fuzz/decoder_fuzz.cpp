// The key decoder on any bytes in any split. The first byte of the input says
// how many of the following bytes give the sizes of the reads (cycled); none
// means one byte per read. The rest is what the terminal sends.
//
// Properties:
// - the split does not matter: the events equal those of one read;
// - every event is well formed (valid UTF-8, a name, no control bytes in the
//   characters of a key, and one character to a key unless it is a paste);
// - the decoder never desynchronises: an arrow key sent after the garbage
//   decodes as the last event, and after a flush a "q" decodes as "q" alone.
//   Garbage that opens a bracketed paste legitimately swallows what follows
//   until its end marker, so there the arrow is checked only after a flush.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "check.hpp"
#include "tui/decoder.hpp"

namespace {

using tui::KeyEvent;
using tui::KeyKind;
using Events = std::vector<KeyEvent>;

void append(Events& to, Events more) {
  for (auto& e : more) to.push_back(std::move(e));
}

bool plainRun(const KeyEvent& e) { return e.key == tui::character(e.key.codepoint); }

// The length of the UTF-8 sequence that `lead` begins.
std::size_t sequenceLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
}

std::string describe(const Events& events) {
  std::string s;
  for (const auto& e : events) s += "<" + e.name + ">";
  return s;
}

void checkWellFormed(const KeyEvent& e) {
  fuzz::require(!e.name.empty(), "every event has a name");
  fuzz::require(fuzz::validUtf8(e.name) && fuzz::validUtf8(e.runes), "names and characters are valid UTF-8", e.name);
  if (e.key.kind == KeyKind::paste) {
    fuzz::require(e.key.modifiers == tui::Modifiers::none && e.name == "[" + e.runes + "]", "a paste is named [text]",
                  e.name);
    return;
  }
  fuzz::require(e.name == tui::keyName(e.key), "an event is named by its key", e.name);
  if (e.key.kind != KeyKind::character || tui::held(e.key.modifiers, tui::Modifiers::ctrl)) {
    fuzz::require(e.runes.empty(), "only character keys carry characters", e.name);
    return;
  }
  fuzz::require(!e.runes.empty(), "a character key has characters", e.name);
  const bool alt = tui::held(e.key.modifiers, tui::Modifiers::alt);
  fuzz::require(e.name == (alt ? "alt+" : "") + e.runes, "a character key is named by its characters", e.name);
  fuzz::require(base::utf8::decode(e.runes).point == e.key.codepoint, "a character key holds its code point", e.name);
  fuzz::require(e.runes.size() == sequenceLength(static_cast<unsigned char>(e.runes[0])),
                "a typed key holds one character", e.name);
  for (const char c : e.runes) {
    const auto b = static_cast<unsigned char>(c);
    fuzz::require(b >= 0x20 && b != 0x7f, "no control bytes among the characters of a key", e.name);
  }
}

// Feeds `bytes` in reads of the sizes `sizes` (cycled; empty: one byte each).
Events feedSplit(tui::Decoder& decoder, std::string_view bytes, const std::vector<std::size_t>& sizes) {
  Events out;
  std::size_t next = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = sizes.empty() ? 1 : sizes[next++ % sizes.size()];
    append(out, decoder.feed(bytes.substr(at, n)));
    at += n;
  }
  return out;
}

KeyEvent upKey() {
  return KeyEvent{tui::keyOf(KeyKind::up), "", "up"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t splitCount = data[0] % 16;
  if (size < 1 + splitCount) return 0;
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < splitCount; ++i) sizes.push_back(1 + data[1 + i]);
  const std::string_view garbage(reinterpret_cast<const char*>(data) + 1 + splitCount, size - 1 - splitCount);

  tui::Decoder whole;
  Events once = whole.feed(garbage);
  append(once, whole.flush());
  fuzz::require(whole.pending() == tui::Decoder::Pending::none, "nothing is held back after a flush");

  tui::Decoder split;
  Events pieces = feedSplit(split, garbage, sizes);
  append(pieces, split.flush());
  for (const auto& e : pieces) checkWellFormed(e);
  fuzz::require(once == pieces, "the split of the reads does not change the keys",
                describe(once) + " vs " + describe(pieces));

  // After a flush the decoder starts afresh.
  const Events q = split.feed("q");
  fuzz::require(q.size() == 1 && q[0].name == "q" && plainRun(q[0]), "a q after a flush is q", describe(q));

  const bool opensPaste = garbage.find("\x1b[200~") != std::string_view::npos;
  tui::Decoder resync;
  Events tail = feedSplit(resync, garbage, sizes);
  if (opensPaste) append(tail, resync.flush());
  append(tail, resync.feed("\x1b[A"));
  fuzz::require(!tail.empty() && tail.back() == upKey(), "an arrow after garbage decodes as the last key", describe(tail));
  fuzz::require(resync.pending() == tui::Decoder::Pending::none, "nothing is held back after a whole arrow key");
  return 0;
}
