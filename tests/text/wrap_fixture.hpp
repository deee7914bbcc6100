#pragma once
// The whole word wrap split into lines, and lines made of random pieces: what
// every way of wrapping in parts is held against.
#include <random>
#include <string>
#include <vector>

#include "text/text.hpp"

namespace text::fixture {

// The lines of `text` wrapped whole to `cells` and split at line feeds.
inline std::vector<std::string> wrapWhole(const std::string& text, int cells, Hang hang = Hang::none) {
  const std::string wrapped = wrap(text, cells, hang);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = wrapped.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(wrapped.substr(start, end - start));
  lines.push_back(wrapped.substr(start));
  return lines;
}

inline std::string randomLine(std::mt19937& random, const std::vector<std::string>& pieces, int count) {
  std::string line;
  for (int i = 0; i < count; ++i) line += pieces[random() % pieces.size()];
  return line;
}

}  // namespace text::fixture
