#pragma once
// The filter of a list stage: what was typed, and which rows it shows. The
// rows themselves are never dropped, so that hidden rows keep their ticks and
// `remember` still sees every row; only the view of them narrows.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wizard {

struct row;

// The rows' labels and ids case-folded, once per list: what a filter searches.
struct foldedRows {
  std::string text;                  // each row's folded label, "\x1f", its id, "\n"
  std::vector<std::size_t> starts;   // where each row begins in `text`, and its end
};

struct rowFilter {
  std::string text;        // what was typed; no filter while empty
  bool typing = false;     // the keys are text
  // What follows is derived from the rows and the text, and is no part of the
  // value: the indices of the rows that match, ascending (all rows while the
  // text is empty), and what makes the next key cheap.
  std::vector<int> shown;
  std::shared_ptr<const foldedRows> folded;
  // Per row, for the last word typed (empty after a blank): how many of its
  // first bytes the row holds, or `excluded` when it lacks an earlier word,
  // and where in `folded` that part of the word was found.
  std::vector<std::uint16_t> held;
  std::vector<std::uint32_t> at;
  std::string last;  // the last word, folded
  bool operator==(const rowFilter& o) const { return text == o.text && typing == o.typing; }
};

// The folded text of `rows`.
std::shared_ptr<const foldedRows> foldRows(const std::vector<row>& rows);

// The longest filter text, in bytes.
inline constexpr std::size_t maxFilterText = 256;

// Sets `f.text` to `typed` and brings `f.shown` up to date over `rows`. A key
// that adds to the end of the text looks only at the rows shown, mostly at one
// byte of each; Backspace within the last word looks at one number per row.
void setFilterText(rowFilter& f, const std::vector<row>& rows, std::string typed);

// Whether the filter narrows the rows at all.
inline bool filtering(const rowFilter& f) { return !f.text.empty(); }

}  // namespace wizard
