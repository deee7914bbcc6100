// The word wrap for printable ASCII, and a line wrapped block by block.
#include "text/ascii_wrap.hpp"

#include <algorithm>

namespace text {

namespace {

// Whether the word wrap of the ASCII line `t` may end a line at `e` (0 < e
// <= t.size()): at the end of a word, before white space or at the end of the
// text, or after a run of hyphens that follows some other character of the
// word. Decided from the bytes around `e` alone.
bool breakAt(std::string_view t, std::size_t e) {
  const char before = t[e - 1];
  if (before == ' ') return false;
  if (e == t.size() || t[e] == ' ') return true;
  if (before != '-' || t[e] == '-') return false;
  std::size_t run = e - 1;
  while (run > 0 && t[run - 1] == '-') --run;
  return run > 0 && t[run - 1] != ' ';
}

// One line of wrapAscii's lines of `t`, found from where it starts (`at`, 0
// or a start this gave as `next`) without reading what comes before: the
// greedy wrap ends each line at the last place it may break within the
// width, or where the line is full when there is none. So the lines of a
// long line can be made from any line start, and a count of them only looks
// near the end of each line.
struct asciiLine {
  std::size_t begin, end;  // the line, as bytes of `t`
  std::size_t next;        // where the next line starts
  bool last;
};

asciiLine asciiLineAt(std::string_view t, std::size_t at, std::size_t width) {
  const std::size_t n = t.size();
  if (n == 0) return {0, 0, 0, true};  // an empty line is one empty line
  std::size_t from = at;
  if (at == 0 && n > 0 && t[0] == ' ') {
    // Indentation that leaves no room for the first word is dropped.
    const std::size_t word = t.find_first_not_of(' ');
    if (word == std::string_view::npos) return {0, std::min(n, width), n, true};
    std::size_t end = word + 1;
    while (!breakAt(t, end)) ++end;
    if (end > width) from = word;
  }
  std::size_t end = std::min(from + width, n);
  while (end > from && !breakAt(t, end)) --end;
  if (end == from) return {from, from + width, from + width, false};  // a word longer than a line
  std::size_t next = end;
  while (next < n && t[next] == ' ') ++next;
  // White space at the end of the text: as much as fits.
  if (next == n) return {from, end + std::min(n - end, width - (end - from)), n, true};
  return {from, end, next, false};
}

}  // namespace

bool isPrintableAscii(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

void wrapAscii(std::string_view line, int cells, std::vector<std::string_view>& out, int hang) {
  std::size_t width = static_cast<std::size_t>(std::max(cells, 1));
  const std::size_t rest = width - static_cast<std::size_t>(hang);  // the room after the indentation
  const std::size_t n = line.size();
  std::size_t pos = 0, start = 0, col = 0;
  while (pos < n) {
    const std::size_t gap = pos;
    while (pos < n && line[pos] == ' ') ++pos;
    if (pos == n) {  // white space at the end: as much as fits
      out.push_back(line.substr(start, gap + std::min(pos - gap, width - col) - start));
      return;
    }
    // A word ends before a space, or after a run of hyphens that follows
    // some other character of it.
    const std::size_t word = pos;
    bool letters = false;
    while (pos < n && line[pos] != ' ') {
      const char c = line[pos++];
      if (c != '-') {
        letters = true;
      } else if (letters && (pos == n || line[pos] != '-')) {
        break;
      }
    }
    const std::size_t length = pos - word;
    if (col + (word - gap) + length <= width) {
      col += (word - gap) + length;
      continue;
    }
    // The gap is dropped; the word starts the next line, broken where full
    // when it is longer than a whole line.
    if (col > 0) {
      out.push_back(line.substr(start, gap - start));
      width = rest;
    }
    start = word;
    col = 0;
    for (std::size_t i = word; i < pos; ++i) {
      if (col == width) {
        out.push_back(line.substr(start, i - start));
        width = rest;
        start = i;
        col = 0;
      }
      ++col;
    }
  }
  out.push_back(line.substr(start, n - start));
}

std::size_t wrapLineBlock(std::string_view line, bool ascii, int cells, WrapMark& mark, std::size_t lines,
                          std::string* made, std::vector<std::string_view>* out) {
  if (mark.done) return 0;
  if (ascii) {
    const auto width = static_cast<std::size_t>(std::max(cells, 1));
    const int hang = hangingIndent(line, cells);
    const auto indent = static_cast<std::size_t>(hang);
    // Indented lines are made in `made`, and viewed once all are there.
    std::vector<std::pair<std::size_t, std::size_t>> at;
    std::size_t count = 0;
    while (count < lines) {
      const asciiLine next = asciiLineAt(line, mark.pos, mark.pos == 0 ? width : width - indent);
      if (out != nullptr && (hang == 0 || mark.pos == 0)) {
        out->push_back(line.substr(next.begin, next.end - next.begin));
      } else if (out != nullptr) {
        at.emplace_back(made->size(), indent + (next.end - next.begin));
        made->append(indent, ' ');
        made->append(line.substr(next.begin, next.end - next.begin));
      }
      ++count;
      if (next.last) {
        mark.done = true;
        break;
      }
      mark.pos = next.next;
    }
    for (const auto& [from, size] : at) out->push_back(std::string_view(*made).substr(from, size));
    return count;
  }
  if (out == nullptr) return wrapLines(line, cells, mark, lines, nullptr, Hang::indent);
  const std::size_t from = made->size();
  const std::size_t count = wrapLines(line, cells, mark, lines, made, Hang::indent);
  const std::string_view all = std::string_view(*made).substr(from);
  for (std::size_t start = 0, k = 0; k < count; ++k) {
    const std::size_t end = std::min(all.find('\n', start), all.size());
    out->push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return count;
}

}  // namespace text
