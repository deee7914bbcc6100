#include "text/plain_lines.hpp"

#include <vector>

#include "text/safe_line.hpp"

namespace text {
namespace {

// The last `count` lines of `text` as plain text; a final line feed ends the
// last line rather than starting an empty one.
std::vector<std::string> lastLines(std::string_view text, std::size_t count) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  const std::size_t first = lines.size() > count ? lines.size() - count : 0;
  std::vector<std::string> out;
  for (std::size_t i = first; i < lines.size(); ++i) out.push_back(safeLine(lines[i], Colours::drop));
  return out;
}

}  // namespace

std::string indentedPlainLines(std::string_view text, std::size_t last, std::string_view indent) {
  std::string indented;
  for (const std::string& line : lastLines(text, last)) indented.append("\n").append(indent).append(line);
  return indented;
}

}  // namespace text
