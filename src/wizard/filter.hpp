#pragma once
// The filter of a list stage: what was typed, and which rows it shows. The
// rows themselves are never dropped, so that hidden rows keep their ticks and
// `remember` still sees every row; only the view of them narrows.
#include <cstddef>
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
  std::vector<int> shown;  // the indices of the rows that match, ascending; kept while `text` is not empty
  // Derived from the rows and shared by copies; not part of the value.
  std::shared_ptr<const foldedRows> folded;
  bool operator==(const rowFilter& o) const { return text == o.text && typing == o.typing && shown == o.shown; }
};

// The folded text of `rows`.
std::shared_ptr<const foldedRows> foldRows(const std::vector<row>& rows);

// Sets `f.text` to `typed` and brings `f.shown` up to date over `rows`. A text
// that only adds to the end of the last one searches just the rows shown.
void setFilterText(rowFilter& f, const std::vector<row>& rows, std::string typed);

// Whether the filter narrows the rows at all.
inline bool filtering(const rowFilter& f) { return !f.text.empty(); }

}  // namespace wizard
