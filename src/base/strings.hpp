#pragma once
// ASCII case and splitting, written once for every layer. Case here is ASCII
// only, for names and keys the program compares; text the user reads is
// folded by the text layer.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace base {

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// The pieces of `s` between the `separator`s, every one of them: "a\nb\n"
// split at "\n" is "a", "b" and "", and "" is one empty piece.
inline std::vector<std::string_view> split(std::string_view s, std::string_view separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = s.find(separator);
    pieces.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    s.remove_prefix(at + separator.size());
  }
}

// The lines of `s`, each without its line feed; a line feed at the end ends
// the last line rather than beginning an empty one, and "" has no lines.
inline std::vector<std::string_view> lines(std::string_view s) {
  if (s.empty()) return {};
  std::vector<std::string_view> pieces = split(s, "\n");
  if (s.back() == '\n') pieces.pop_back();
  return pieces;
}

}  // namespace base
