#include "text/screen_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/utf8.hpp"
#include "text/text.hpp"

namespace text {
namespace {

constexpr char kEscape = '\x1b';
constexpr std::size_t kTabStop = 8;
// An escape sequence longer than this that has not ended is dropped, rather
// than held back for good.
constexpr std::size_t kLongestCarried = 4096;

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Where the printable ASCII that starts at `i` ends: at the first control
// byte, DEL or byte past ASCII, or the end. Eight bytes at a time, since
// most output is long runs of it between line ends.
std::size_t asciiEnd(std::string_view s, std::size_t i) {
  constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
  while (s.size() - i >= 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, sizeof word);
    const std::uint64_t del = word ^ (ones * 0x7f);
    // The top bit of a byte is set in the first term for a byte past ASCII,
    // in the second only if some byte is below a space, in the third only if
    // some byte is DEL.
    if (((word | ((word - ones * 0x20) & ~word) | ((del - ones) & ~del)) & highs) != 0) break;
    i += sizeof word;
  }
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80 || isControl(c)) break;
    ++i;
  }
  return i;
}

// The byte length of the character that starts at `s[0]`; 1 for an invalid byte.
std::size_t characterLength(std::string_view s) {
  const base::utf8::Sequence seq = base::utf8::decode(s);
  return seq.form == base::utf8::Form::valid ? seq.length : 1;
}

// The numeric parameter of a CSI sequence, `fallback` when absent or zero.
std::size_t parameter(std::string_view sequence, std::size_t fallback) {
  std::size_t n = 0;
  bool any = false;
  for (std::size_t i = 2; i + 1 < sequence.size(); ++i) {
    const char c = sequence[i];
    if (c < '0' || c > '9') break;
    n = std::min<std::size_t>(n * 10 + static_cast<std::size_t>(c - '0'), 10000);
    any = true;
  }
  return any && n != 0 ? n : fallback;
}

// Whether `sequence`, which runs to the end of what arrived, has its end
// there; otherwise more of it is still to come.
bool sequenceEnded(std::string_view sequence) {
  if (sequence.size() < 2) return false;
  const auto last = static_cast<unsigned char>(sequence.back());
  switch (sequence[1]) {
    case '[': return sequence.size() >= 3 && last >= 0x40 && last <= 0x7e;
    case ']': case 'P': case 'X': case '^': case '_':
      return last == 0x07 || (sequence.size() >= 4 && sequence[sequence.size() - 2] == kEscape && last == '\\');
    default: return last >= 0x30 && last <= 0x7e;
  }
}

}  // namespace

std::size_t ScreenText::column() const {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < cursor_; i += characterLength(std::string_view(line_).substr(i))) ++columns;
  return columns;
}

void ScreenText::moveTo(std::size_t target) {
  cursor_ = 0;
  std::size_t columns = 0;
  while (columns < target && cursor_ < line_.size()) {
    cursor_ += characterLength(std::string_view(line_).substr(cursor_));
    ++columns;
  }
  if (columns < target) {
    line_.append(target - columns, ' ');
    cursor_ = line_.size();
  }
}

void ScreenText::write(std::string_view printable) {
  // Most output is written at the end of its line.
  if (cursor_ == line_.size()) {
    line_.append(printable);
    cursor_ = line_.size();
    return;
  }
  // Over what the line showed, one character for one.
  while (!printable.empty()) {
    const std::size_t in = characterLength(printable);
    const std::size_t out =
        cursor_ < line_.size() ? characterLength(std::string_view(line_).substr(cursor_)) : 0;
    line_.replace(cursor_, out, printable.substr(0, in));
    cursor_ += in;
    printable.remove_prefix(in);
  }
}

void ScreenText::endLine(std::string& done) {
  // Blanks at the end of a line are not seen.
  const std::size_t end = line_.find_last_not_of(' ');
  done.append(line_, 0, end == std::string::npos ? 0 : end + 1);
  done.push_back('\n');
  line_.clear();
  cursor_ = 0;
}

void ScreenText::control(char c, std::string& done) {
  switch (c) {
    case '\n': endLine(done); break;
    case '\r': cursor_ = 0; break;
    case '\b':
      if (cursor_ > 0) {
        std::size_t back = cursor_ - 1;
        while (back > 0 && (static_cast<unsigned char>(line_[back]) & 0xC0) == 0x80) --back;
        cursor_ = back;
      }
      break;
    case '\t': moveTo((column() / kTabStop + 1) * kTabStop); break;
    default: break;  // a bell and the rest show nothing
  }
}

void ScreenText::escape(std::string_view sequence) {
  if (sequence.size() < 3 || sequence[1] != '[') return;
  const char final = sequence.back();
  // A private or intermediate form changes modes, not the line.
  if (sequence[2] == '?' || sequence[2] == '>' || sequence[2] == '<' || sequence[2] == '=') return;
  switch (final) {
    case 'K': {
      const std::size_t how = parameter(sequence, 0);
      if (how == 0) {
        line_.resize(cursor_);
        break;
      }
      // Blanks up to the cursor (1) or on the whole line (2); what is left
      // stays where it was.
      const std::size_t columns = column();
      std::string rest;
      if (how == 1 && cursor_ < line_.size())
        rest = line_.substr(cursor_ + characterLength(std::string_view(line_).substr(cursor_)));
      line_.assign(how == 1 ? columns + 1 : columns, ' ');
      line_ += rest;
      cursor_ = columns;
      break;
    }
    case 'G': moveTo(parameter(sequence, 1) - 1); break;
    case 'C': moveTo(column() + parameter(sequence, 1)); break;
    case 'D': {
      const std::size_t now = column(), by = parameter(sequence, 1);
      moveTo(now > by ? now - by : 0);
      break;
    }
    default: break;  // colours and the rest show no text
  }
}

std::string ScreenText::add(std::string_view bytes) {
  std::string done;
  add(bytes, done);
  return done;
}

void ScreenText::add(std::string_view bytes, std::string& done) {
  std::string joined;
  if (!carry_.empty()) {
    joined = std::move(carry_);
    carry_.clear();
    joined.append(bytes);
    bytes = joined;
  }
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == static_cast<unsigned char>(kEscape)) {
      const std::string_view rest = bytes.substr(i);
      const std::size_t length = escapeLength(rest);
      // Cut off at the end of what arrived: the rest of it is still to come.
      if (length == rest.size() && rest.size() < kLongestCarried && !sequenceEnded(rest)) {
        carry_.assign(rest);
        return;
      }
      escape(rest.substr(0, length));
      i += std::max<std::size_t>(length, 1);
      continue;
    }
    if (isControl(c)) {
      control(static_cast<char>(c), done);
      ++i;
      continue;
    }
    // A run of printable text, whole characters only.
    std::size_t end = asciiEnd(bytes, i);
    base::utf8::Sequence seq;
    while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x80 &&
           (seq = base::utf8::decode(bytes.substr(end))).form == base::utf8::Form::valid)
      end = asciiEnd(bytes, end + seq.length);
    write(bytes.substr(i, end - i));
    i = end;
    if (i == bytes.size() || static_cast<unsigned char>(bytes[i]) < 0x80) continue;
    if (seq.form == base::utf8::Form::incomplete) {
      carry_.assign(bytes.substr(i));
      return;
    }
    write(base::utf8::replacement);
    ++i;
  }
}

std::string ScreenText::finish() {
  std::string done;
  // What was cut off stays cut off: its text shows as far as it went.
  if (!carry_.empty() && carry_[0] != kEscape) write(base::utf8::replacement);
  carry_.clear();
  if (!line_.empty()) endLine(done);
  line_.clear();
  cursor_ = 0;
  return done;
}

std::string screenText(std::string_view bytes) {
  ScreenText screen;
  std::string text = screen.add(bytes);
  text += screen.finish();
  return text;
}

}  // namespace text
