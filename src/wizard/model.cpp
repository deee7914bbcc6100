// Stage titles, the preset choice, the page and the wrapped preview.
#include "wizard/model.hpp"

#include <algorithm>
#include <array>

#include "records/offers.hpp"
#include "text/text.hpp"
#include "wizard/geometry.hpp"

namespace wizard {

// The titles stand in the order of the Stage values, so `titles[stage]` is the stage's title; the
// array holds exactly stageCount entries.
std::string_view stageTitle(Stage stage) {
  static constexpr std::array<std::string_view, stageCount> titles = {
      "Preset",
      "Package sections",
      "Optional app configs",
      "Kernel, bootloader and extras",
      "Flatpaks and optional services",
      "Final preview",
      "Config backups",
      "Restore backup preview",
      "Pending config updates",
      "Config update diff",
      "Save device preset",
      "Past runs",
      "Run transcript",
  };
  return titles[static_cast<std::size_t>(stage)];
}

// Only the five selection stages can take a title the catalogue declares; any other stage, or a
// declared title that is absent, falls back to stageTitle.
std::string_view titleOf(const model& m) {
  if (m.catalog.Offers && m.catalog.Offers->Titles) {
    const records::offeredTitles& t = *m.catalog.Offers->Titles;
    const std::optional<std::string>* declared = nullptr;
    switch (m.stage) {
      case stagePreset: declared = &t.Preset; break;
      case stageSections: declared = &t.Sections; break;
      case stageConfigs: declared = &t.Configs; break;
      case stageKernel: declared = &t.Kernel; break;
      case stageFlatpaks: declared = &t.Flatpaks; break;
      default: break;
    }
    // Both checks are needed: `declared` is null for the other stages, and the optional it points
    // to may be empty.
    if (declared != nullptr && *declared) return **declared;
  }
  return stageTitle(m.stage);
}

// For example, "a\nb\nStatus: ready\nrest" gives first = 1 and second = 3, and returns "Status:
// ready". With no line feed after the third line, the rest of the diff is returned.
std::optional<std::string_view> diffStatusLine(std::string_view diff) {
  const std::size_t first = diff.find('\n');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = diff.find('\n', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view rest = diff.substr(second + 1);
  return rest.substr(0, rest.find('\n'));
}

bool acceptsProposal(std::string_view status) { return status == "ready" || status == "unchanged"; }

bool contains(const records::TextList& list, std::string_view item) {
  if (!list) return false;
  return std::find(list->begin(), list->end(), item) != list->end();
}

void choosePreset(model& m) {
  // A cursor outside the rows, as on an empty list, leaves the selection as it was. A row that is
  // neither a preset nor a device empties the selection.
  if (m.cursor < 0 || m.cursor >= static_cast<int>(m.rows.size())) return;
  const row& chosen = m.rows[static_cast<std::size_t>(m.cursor)];
  // A name nothing stands for gives the empty selection.
  std::optional<records::selection> preset;
  if (chosen.kind == RowKind::preset) {
    preset = records::presetNamed(m.catalog, chosen.key);
  } else if (chosen.kind == RowKind::device) {
    preset = records::devicePreset(m.catalog, chosen.key);
  }
  m.selection = preset.value_or(records::selection{});
}

shownRows::shownRows(const model& m)
    : all_(!filtering(m.filter)), rowCount_(static_cast<int>(m.rows.size())), shown_(&m.filter.shown) {}

int shownRows::positionOf(int index) const {
  if (all_) return index >= 0 && index < rowCount_ ? index : -1;
  // lower_bound needs `shown` in ascending order. With shown {2, 5, 9}, index 5 is at position 1
  // and index 4 gives -1.
  auto found = std::lower_bound(shown_->begin(), shown_->end(), index);
  if (found == shown_->end() || *found != index) return -1;
  return static_cast<int>(found - shown_->begin());
}

void placeCursor(model& m) {
  const std::string& place = m.places[static_cast<std::size_t>(m.stage)];
  // An empty place means the stage was never left from a row. A place whose row is gone leaves the
  // cursor where it is.
  if (place.empty()) return;
  for (std::size_t i = 0; i < m.rows.size(); ++i) {
    if (m.rows[i].id == place) {
      m.cursor = static_cast<int>(i);
      return;
    }
  }
}

bool cursorShown(const model& m) { return shownRows(m).positionOf(m.cursor) >= 0; }

void filterRows(model& m, std::string typed) {
  setFilterText(m.filter, m.rows, std::move(typed));
  const shownRows shown(m);
  // When the filter hides every row, the cursor stays where it was, even on a hidden row.
  if (shown.positionOf(m.cursor) < 0 && shown.count() > 0) m.cursor = shown.at(0);
}

int pageHeight(const model& m) { return std::max(m.height - linesBesidePage, smallestPage); }

std::shared_ptr<const wrappedLines> previewWrapped(const model& m) {
  // The width is clamped before the margins come off, so the wrap width never drops below
  // narrowestWidth - previewMargins.
  const int width = std::max(screenWidth(m.width), narrowestWidth);
  return m.preview.wrapped(width - previewMargins);
}

void keepScrollInside(model& m) {
  // Counting stops at the scroll, so this wraps only as far as the screen shows.
  const auto count = static_cast<int>(previewWrapped(m)->countUpTo(static_cast<std::size_t>(m.scroll) + 1));
  // With scroll 10 and a preview that wraps to 4 lines, count is 4 and scroll becomes 3. A preview
  // of 50 lines stops counting at 11, and scroll stays.
  if (m.scroll >= count) m.scroll = count - 1;
}

std::vector<std::string> previewLines(const model& m) {
  std::shared_ptr<const wrappedLines> wrapped = previewWrapped(m);
  std::vector<std::string> lines;
  lines.reserve(wrapped->count());
  for (std::size_t i = 0; i < wrapped->count(); ++i) lines.emplace_back(wrapped->line(i));
  return lines;
}

}  // namespace wizard
