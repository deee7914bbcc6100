#include "wizard/position.hpp"

#include <algorithm>
#include <memory>

#include "text/text.hpp"
#include "wizard/geometry.hpp"
#include "wizard/layout.hpp"

namespace wizard {

std::string pagePosition(const model& m) {
  if (m.loading) return {};
  // The page as the screen lays it out: hints broken onto more lines take
  // their rows from it.
  const auto page = static_cast<std::size_t>(pageRows(m));
  if (isPreviewStage(m.stage)) {
    const std::shared_ptr<const wrappedLines> lines = previewWrapped(m);
    const auto scroll = static_cast<std::size_t>(std::max(m.scroll, 0));
    // Whether it fits is known from the top of the text; only a text longer
    // than its page is counted to its end.
    if (scroll == 0 && lines->countUpTo(page + 1) <= page) return {};
    const std::size_t total = lines->count();
    if (scroll >= total) return {};
    const std::size_t last = std::min(scroll + page, total);
    return ownText(std::to_string(scroll + 1) + "–" + std::to_string(last) + " of " + std::to_string(total),
                   m.glyphs);
  }
  // The backend's lists show an error in place of their rows.
  const bool listShown = isRowStage(m.stage) && (!isListStage(m.stage) || m.errorText.empty());
  if (listShown && m.rows.size() > page) {
    const int row = std::clamp(m.cursor, 0, static_cast<int>(m.rows.size()) - 1) + 1;
    return "row " + std::to_string(row) + " of " + std::to_string(m.rows.size());
  }
  return {};
}

int positionPadding(const std::string& position, int usedCells, int width) {
  const int room = screenWidth(width) - 2 - usedCells - text::width(position);
  return room < 2 ? -1 : room;
}

}  // namespace wizard
