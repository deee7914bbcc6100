/*
 * Chooses each diff line's escape sequence from its first characters; the paired-header tests run
 * before the plain "+" and "-" tests, which would otherwise claim every header line.
 */
#include "wizard/diff_colours.hpp"

namespace wizard {
namespace {

constexpr std::string_view bold = "\x1b[1m";
constexpr std::string_view red = "\x1b[31m";
constexpr std::string_view green = "\x1b[32m";
constexpr std::string_view cyan = "\x1b[36m";

}  // namespace

std::string_view diffColour(const sourceLines& text, std::size_t i) {
  const std::string_view line = text.line(i);
  // Checking the bound first keeps the last line from reading past the text.
  if (line.starts_with("--- ") && i + 1 < text.count() && text.line(i + 1).starts_with("+++ ")) return bold;
  if (line.starts_with("+++ ") && i > 0 && text.line(i - 1).starts_with("--- ")) return bold;
  if (line.starts_with("@@")) return cyan;
  if (line.starts_with("+")) return green;
  if (line.starts_with("-")) return red;
  return {};
}

}  // namespace wizard
