// The ASCII forms of our own characters. Those that mark a row (the cursor
// mark and the tick) take the cell of the character they stand for, so the
// rows stay in their columns; the others are words or runs of dots.
#include "wizard/glyphs.hpp"

#include <array>
#include <utility>

namespace wizard {
namespace {

// Every character of ours is a three-byte UTF-8 sequence, or two for the
// middle dot.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> asciiForms = {{
    {"✓", "x"},
    {"›", ">"},
    {"…", "..."},
    {"—", "-"},
    {"–", "-"},
    {"·", "|"},
    {"↑", "Up"},
    {"↓", "Down"},
}};

}  // namespace

void appendOwn(std::string& out, std::string_view own, Glyphs glyphs) {
  if (glyphs == Glyphs::unicode) {
    out.append(own);
    return;
  }
  std::size_t at = 0;
  while (at < own.size()) {
    std::size_t next = at;
    while (next < own.size() && static_cast<unsigned char>(own[next]) < 0x80) ++next;
    out.append(own.substr(at, next - at));
    if (next == own.size()) return;
    at = next;
    bool replaced = false;
    for (const auto& [from, to] : asciiForms) {
      if (own.substr(at).starts_with(from)) {
        out.append(to);
        at += from.size();
        replaced = true;
        break;
      }
    }
    // Not one of ours: a text of ours holds nothing else, but never lose a byte.
    if (!replaced) out.push_back(own[at++]);
  }
}

std::string ownText(std::string_view own, Glyphs glyphs) {
  std::string out;
  out.reserve(own.size());
  appendOwn(out, own, glyphs);
  return out;
}

}  // namespace wizard
