#pragma once
// Reading an SGR sequence's parameters, shared by the frame's cells and the
// colour conversion so that both read an extended colour alike.
#include <cstddef>
#include <string_view>
#include <vector>

#include "base/strings.hpp"

namespace tui::detail {

// The parameters of one SGR sequence, split at ';'.
inline std::vector<std::string_view> sgrTokens(std::string_view parameters) { return base::split(parameters, ";"); }

// The fields of the extended colour whose 38 or 48 is `tokens[i]`: after its
// colon in the colon form (38:2::r:g:b, 38:2:r:g:b, 38:5:n), or the tokens
// after it in the semicolon form (38;2;r;g;b, 38;5;n), which `i` then steps
// over.
inline std::vector<std::string_view> colourFields(const std::vector<std::string_view>& tokens, std::size_t& i) {
  const std::string_view token = tokens[i];
  if (const std::size_t colon = token.find(':'); colon != std::string_view::npos) {
    return base::split(token.substr(colon + 1), ":");
  }
  std::vector<std::string_view> fields;
  const std::size_t want = i + 1 < tokens.size() && tokens[i + 1] == "2" ? 4 : 2;
  for (std::size_t k = 1; k <= want && i + k < tokens.size(); ++k) fields.push_back(tokens[i + k]);
  i += fields.size();
  return fields;
}

}  // namespace tui::detail
