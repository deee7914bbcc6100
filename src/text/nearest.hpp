#pragma once
// Which known word an unknown one most likely misspells, for a "did you mean"
// after a key that nothing reads.
#include <cstddef>
#include <string_view>

namespace text {

// Edits (insertions, deletions, substitutions) from `a` to `b`, letters
// compared without regard to ASCII case.
std::size_t editDistance(std::string_view a, std::string_view b);

// The known word nearest to `word`, from words offered one at a time: at most
// two edits away, and fewer than half its letters; the first of equals. None
// (empty) when nothing is that near.
class NearestWord {
 public:
  explicit NearestWord(std::string_view word) : word_(word) {}
  void consider(std::string_view known);
  std::string_view best() const { return best_; }

 private:
  std::string_view word_;
  std::string_view best_;
  std::size_t bestDistance_ = 3;
};

}  // namespace text
