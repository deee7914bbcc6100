/*
 * Tests the decoder that turns terminal input bytes into key events, each carrying a key, the text
 * it types (runes) and a readable name. The helpers build the expected events, and `decode`
 * replays a list of chunks as separate reads, optionally ending with a flush that stands for a
 * pause in typing. The main test is a table where the chunk boundaries matter as much as the
 * bytes. Other tests check what `pending` reports while bytes are held, and that held bytes come
 * out only once they complete. The last test checks that a large paste read in small slices still
 * yields one event.
 */
#include "tui/decoder.hpp"

#include <gtest/gtest.h>

#include "base/utf8.hpp"

#include <string>
#include <vector>

namespace tui {

// Readable failures: gtest finds this through the argument's namespace.
void PrintTo(const KeyEvent& e, std::ostream* os) {
  *os << "{name=\"" << e.name << "\" kind=" << static_cast<int>(e.key.kind) << " codepoint=" << static_cast<std::uint32_t>(e.key.codepoint)
      << " modifiers=" << static_cast<int>(e.key.modifiers) << " runes=\"" << e.runes << "\"}";
}

namespace {

// A named key that types nothing, so runes stay empty; the name is the one the decoder gives, for
// example " " for space.
KeyEvent key(KeyKind kind, std::string name) { return {keyOf(kind), "", std::move(name)}; }

// A Ctrl chord or another modified key, which types nothing.
KeyEvent chord(Key k, std::string name) { return {k, "", std::move(name)}; }

// Decodes only the first code point of `text` for the key, while runes and name keep every byte,
// so callers pass exactly one character; for "\xc3\xa9" the key holds the decoded code point and
// both strings hold the two bytes.
KeyEvent chars(std::string text) { return {character(base::utf8::decode(text).point), text, text}; }

// Qualified so the call reaches the namespace function taking a Key, not this helper taking a
// KeyEvent; runes are kept and the name gains a prefix, so alt(chars("q")) is named "alt+q" and
// still carries "q".
KeyEvent alt(KeyEvent e) { return {tui::alt(e.key), e.runes, "alt+" + e.name}; }

// The bracketed name tells an empty paste from nothing: paste("") is named "[]".
KeyEvent paste(std::string text) { return {keyOf(KeyKind::paste), text, "[" + text + "]"}; }

// Feeds each chunk as a separate read; flushes at the end when asked, as the
// runtime does after a pause.
std::vector<KeyEvent> decode(const std::vector<std::string>& chunks, bool flush) {
  // A fresh decoder per call, so bytes held by one case never complete another.
  Decoder decoder;
  std::vector<KeyEvent> out;
  for (const std::string& chunk : chunks) {
    // Each chunk's events are collected as they are returned; an incomplete sequence at a chunk's
    // end yields nothing until a later chunk or the flush finishes it.
    for (KeyEvent& e : decoder.feed(chunk)) out.push_back(std::move(e));
  }
  // Without the flush, a lone "\x1b" would stay held and the "lone ESC after a pause" case would
  // expect no events at all.
  if (flush) {
    for (KeyEvent& e : decoder.flush()) out.push_back(std::move(e));
  }
  return out;
}

// One table row: a name for the failure trace, the reads in order, and the events expected after
// the final flush.
struct Case {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<KeyEvent> want;
};

// Every case is decoded with a flush at the end, so the expectations include what the pause turns
// held bytes into (esc, alt+[, an unfinished paste) or drops (a partial CSI or UTF-8).
TEST(Decoder, KeysFromBytes) {
  const KeyEvent up = key(KeyKind::up, "up");
  const KeyEvent enter = key(KeyKind::enter, "enter");
  // Splitting matters: {"j", "j"} and {"jjq"} are distinct cases, and several rows break one
  // sequence across reads to check that the decoder carries state between feeds.
  const std::vector<Case> cases = {
      {"one letter", {"q"}, {chars("q")}},
      {"upper case stays", {"Q"}, {chars("Q")}},
      {"characters read together are one event each", {"jjq"}, {chars("j"), chars("j"), chars("q")}},
      {"runs in separate reads stay apart", {"j", "j"}, {chars("j"), chars("j")}},
      {"space is its own kind and splits runs", {"a b"}, {chars("a"), key(KeyKind::space, " "), chars("b")}},
      {"carriage return is enter", {"\r"}, {enter}},
      {"line feed is enter", {"\n"}, {enter}},
      {"DEL is backspace", {"\x7f"}, {key(KeyKind::backspace, "backspace")}},
      {"BS is backspace", {"\x08"}, {key(KeyKind::backspace, "backspace")}},
      {"delete", {"\x1b[3~"}, {key(KeyKind::del, "delete")}},
      {"ctrl+c", {"\x03"}, {chord(ctrl('c'), "ctrl+c")}},
      {"tab", {"\t"}, {key(KeyKind::tab, "tab")}},
      {"other ctrl chords", {"\x01\x1a"}, {chord(ctrl('a'), "ctrl+a"), chord(ctrl('z'), "ctrl+z")}},
      {"ctrl chords without a letter", {std::string("\x00\x1c\x1d\x1e\x1f", 5)},
       {chord(ctrl('@'), "ctrl+@"), chord(ctrl('\\'), "ctrl+\\"), chord(ctrl(']'), "ctrl+]"), chord(ctrl('^'), "ctrl+^"),
        chord(ctrl('_'), "ctrl+_")}},
      {"alt with a ctrl chord", {"\x1b\x1a"}, {chord(tui::alt(ctrl('z')), "alt+ctrl+z")}},
      {"alt with backspace", {"\x1b\x7f"}, {chord(tui::alt(keyOf(KeyKind::backspace)), "alt+backspace")}},
      {"insert", {"\x1b[2~"}, {key(KeyKind::insert, "insert")}},
      {"arrows, CSI form",
       {"\x1b[A\x1b[B\x1b[C\x1b[D"},
       {up, key(KeyKind::down, "down"), key(KeyKind::right, "right"), key(KeyKind::left, "left")}},
      {"arrows, SS3 form", {"\x1bOA\x1bOB"}, {up, key(KeyKind::down, "down")}},
      {"home and end, all forms",
       {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"},
       {key(KeyKind::home, "home"), key(KeyKind::end, "end"), key(KeyKind::home, "home"), key(KeyKind::end, "end"),
        key(KeyKind::home, "home"), key(KeyKind::end, "end"), key(KeyKind::home, "home"), key(KeyKind::end, "end")}},
      {"page keys", {"\x1b[5~\x1b[6~"}, {key(KeyKind::pageUp, "pgup"), key(KeyKind::pageDown, "pgdown")}},
      {"alt with a letter", {"\x1bq"}, {alt(chars("q"))}},
      {"alt with an arrow, prefix form", {"\x1b\x1b[A"}, {key(KeyKind::escape, "esc"), up}},
      {"alt with an arrow, modifier form", {"\x1b[1;3A"}, {alt(up)}},
      {"alt with enter", {"\x1b\r"}, {alt(enter)}},
      {"alt with space", {"\x1b "}, {alt(key(KeyKind::space, " "))}},
      {"alt with a multi-byte letter", {"\x1b\xc3\xa9"}, {alt(chars("\xc3\xa9"))}},
      {"lone ESC after a pause", {"\x1b"}, {key(KeyKind::escape, "esc")}},
      {"ESC then a letter in the next read is alt", {"\x1b", "q"}, {alt(chars("q"))}},
      {"CSI split across reads", {"\x1b", "[", "A"}, {up}},
      {"delete split across reads", {"\x1b[", "3", "~"}, {key(KeyKind::del, "delete")}},
      {"multi-byte character split across reads", {"\xc3", "\xa9"}, {chars("\xc3\xa9")}},
      {"four-byte character split three ways", {"\xf0\x9f", "\x99", "\x82"}, {chars("\xf0\x9f\x99\x82")}},
      {"multi-byte characters read together are one event each",
       {"g\xc3\xbc\xf0\x9f\x99\x82"},
       {chars("g"), chars("\xc3\xbc"), chars("\xf0\x9f\x99\x82")}},
      {"a character split across reads after whole ones", {"ab\xc3", "\xa9"}, {chars("a"), chars("b"), chars("\xc3\xa9")}},
      {"bracketed paste is one event", {"\x1b[200~hello world\x1b[201~"}, {paste("hello world")}},
      {"paste keeps control bytes", {"\x1b[200~a\r\tb\x1b\x03\x1b[201~"}, {paste("a\r\tb\x1b\x03")}},
      {"paste split over reads, markers split too",
       {"\x1b[20", "0~ab", "c\x1b[2", "01", "~q"},
       {paste("abc"), chars("q")}},
      {"paste holding an escape sequence", {"\x1b[200~x\x1b[Ay", "\x1b[201~"}, {paste("x\x1b[Ay")}},
      {"empty paste", {"\x1b[200~\x1b[201~"}, {paste("")}},
      {"paste drops invalid UTF-8", {"\x1b[200~a\xff" "b\x1b[201~"}, {paste("ab")}},
      {"unfinished paste is delivered after a pause", {"\x1b[200~abc"}, {paste("abc")}},
      {"unknown CSI does nothing and keeps what follows", {"\x1b[99zq"}, {chars("q")}},
      {"mouse report does nothing", {"\x1b[<0;10;5Mj"}, {chars("j")}},
      {"unknown modifier does nothing", {"\x1b[1;5Aj"}, {chars("j")}},
      {"unknown SS3 does nothing", {"\x1bOZk"}, {chars("k")}},
      {"F1, every form", {"\x1bOP\x1b[11~\x1b[[A"}, {key(KeyKind::f1, "f1"), key(KeyKind::f1, "f1"),
                                                   key(KeyKind::f1, "f1")}},
      {"F1 of the Linux console split across reads", {"\x1b[", "[", "A", "j"}, {key(KeyKind::f1, "f1"), chars("j")}},
      {"other function keys of the Linux console do nothing", {"\x1b[[Bj"}, {chars("j")}},
      {"ESC [ [ cut short by another key keeps that key", {"\x1b[[\x1b[A"}, {up}},
      {"broken CSI is dropped, the byte that broke it counts", {"\x1b[12\rq"}, {enter, chars("q")}},
      {"invalid bytes alone do nothing", {"\xff\xfe\x80"}, {}},
      {"invalid bytes before a key do not desynchronise", {"\xc3\x28\x1b[A"}, {chars("("), up}},
      {"overlong encoding is dropped", {"\xc0\xafq"}, {chars("q")}},
      {"surrogate is dropped", {"\xed\xa0\x80q"}, {chars("q")}},
      {"garbage then a known key", {"\xff\x1b[99~\x1b[B"}, {key(KeyKind::down, "down")}},
      {"two escapes pressed quickly", {"\x1b\x1b"}, {key(KeyKind::escape, "esc"), key(KeyKind::escape, "esc")}},
      {"ESC [ alone after a pause is alt+[", {"\x1b["}, {alt(chars("["))}},
      {"unfinished CSI after a pause is dropped", {"\x1b[12"}, {}},
      {"partial UTF-8 after a pause is dropped", {"\xe2\x82"}, {}},
      {"ESC before bytes no character begins with is not lost in a pause",
       {"\x1b\xed\xa0"},
       {key(KeyKind::escape, "esc")}},
      {"shift+tab", {"\x1b[Z"}, {chord(shift(keyOf(KeyKind::tab)), "shift+tab")}},
      {"keypad enter in application mode", {"\x1bOM"}, {enter}},
      {"keypad keys in application mode are their characters",
       {"\x1bOp\x1bOy\x1bOj\x1bOm\x1bOn\x1bOX"},
       {chars("0"), chars("9"), chars("*"), chars("-"), chars("."), chars("=")}},
      {"keypad tab and space in application mode", {"\x1bOI\x1bO "}, {key(KeyKind::tab, "tab"), key(KeyKind::space, " ")}},
      {"keypad cursor keys in application mode", {"\x1bOC\x1bOD"}, {key(KeyKind::right, "right"), key(KeyKind::left, "left")}},
      {"keypad enter split across reads", {"\x1bO", "M"}, {enter}},
  };
  // Every case runs even after a failure; the trace names the failing row, and PrintTo above makes
  // each mismatched event readable.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.chunks, true), c.want);
  }
}

// Feeds the bytes once without flushing and reads the state the decoder is left in.
TEST(Decoder, PendingTellsTheRuntimeHowLongToWait) {
  struct PendingCase {
    const char* name;
    std::string bytes;
    // none when nothing is held, sequence for a partial escape or UTF-8 sequence, paste while
    // inside an unclosed paste.
    Decoder::Pending want;
  };
  const std::vector<PendingCase> cases = {
      {"nothing held", "abc", Decoder::Pending::none},
      {"complete sequence", "\x1b[A", Decoder::Pending::none},
      {"lone ESC", "\x1b", Decoder::Pending::sequence},
      {"partial CSI", "\x1b[1;", Decoder::Pending::sequence},
      {"partial UTF-8", "\xe2\x82", Decoder::Pending::sequence},
      {"inside a paste", "\x1b[200~abc", Decoder::Pending::paste},
      {"after a paste", "\x1b[200~abc\x1b[201~", Decoder::Pending::none},
  };
  for (const PendingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Decoder decoder;
    (void)decoder.feed(c.bytes);
    // Checked before any flush, because flushing would release or drop what is held.
    EXPECT_EQ(decoder.pending(), c.want);
  }
}

// Walks one paste through its held states: ESC alone is held, "[200~" opens the paste and "abc" is
// its content, "\x1b[20" is a partial end marker, and "1~" closes it into exactly one event.
TEST(Decoder, HeldBytesAreNotDeliveredBeforeTheyComplete) {
  Decoder decoder;
  EXPECT_TRUE(decoder.feed("\x1b").empty());
  EXPECT_TRUE(decoder.feed("[200~abc").empty());
  EXPECT_TRUE(decoder.feed("\x1b[20").empty());
  EXPECT_EQ(decoder.feed("1~").size(), 1u);
  // Once the end marker completes, nothing remains held, so the runtime needs no wait.
  EXPECT_EQ(decoder.pending(), Decoder::Pending::none);
  // The flush finds nothing left, which shows the paste was not also kept for a second delivery.
  EXPECT_TRUE(decoder.flush().empty());
}

// Checks that paste content and its markers accumulate across many reads without being cut into
// several events.
TEST(Decoder, LargePasteInSmallReadsIsOneEvent) {
  std::string text;
  // 5000 bytes cycling through the 26 lower-case letters, so no control byte or escape appears in
  // the text.
  for (int i = 0; i < 5000; ++i) text += static_cast<char>('a' + i % 26);
  const std::string bytes = "\x1b[200~" + text + "\x1b[201~";
  Decoder decoder;
  std::vector<KeyEvent> out;
  // Slices of 7 bytes split both six-byte markers across reads; substr clamps the last slice, so
  // the final read is shorter.
  for (std::size_t i = 0; i < bytes.size(); i += 7) {
    for (KeyEvent& e : decoder.feed(std::string_view(bytes).substr(i, 7))) out.push_back(std::move(e));
  }
  // ASSERT rather than EXPECT, so out[0] is read only when exactly one event arrived.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], paste(text));
}

}  // namespace
}  // namespace tui
