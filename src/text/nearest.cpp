// Edit distance and the nearest known word.
#include "text/nearest.hpp"

#include <algorithm>
#include <vector>

#include "base/strings.hpp"

namespace text {

std::size_t editDistance(std::string_view a, std::string_view b) {
  // Only one row is kept: row[j] is the distance between a's first i letters and b's first j
  // letters.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = base::lowerAscii(a[i - 1]) == base::lowerAscii(b[j - 1]);
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      // The old row[j] becomes the next column's diagonal.
      diagonal = above;
    }
  }
  return row[b.size()];
}

void NearestWord::consider(std::string_view known) {
  const std::size_t d = editDistance(word_, known);
  // Needing strictly fewer edits keeps the first of equals; for a three-letter `known`, 2 * d < 3
  // allows one edit only.
  if (d < bestDistance_ && 2 * d < known.size()) {
    best_ = known;
    bestDistance_ = d;
  }
}

}  // namespace text
