// The key help, listed from the table that dispatches the keys.
#include "wizard/help.hpp"

#include <algorithm>
#include <string_view>

#include "base/strings.hpp"
#include "text/text.hpp"
#include "wizard/actions.hpp"
#include "wizard/geometry.hpp"
#include "wizard/glyphs.hpp"
#include "wizard/keys.hpp"

namespace wizard {
namespace {

// Both in the glyphs the screen draws, so that the columns line up in either.
struct entry {
  std::string label;
  std::string help;
};

// Walks the key table in order and keeps the bindings that hold this stage; a request binding
// becomes one entry per action of this stage whose workflow the catalog offers, so the help lists
// only requests that can be made.
std::vector<entry> entriesOf(const model& m) {
  const Stage stage = m.stage;
  const Glyphs glyphs = m.glyphs;
  std::vector<entry> entries;
  for (const KeyBinding& b : keyBindings()) {
    if (!holds(b.stages, stage)) continue;
    if (b.takes != Takes::requests) {
      entries.push_back({ownText(b.label, glyphs), ownText(b.help, glyphs)});
      continue;
    }
    for (const Action& a : actions)
      if (a.stage == stage && workflowOffered(m.catalog, a.workflow))
        entries.push_back({ownText(keyLabel(a.key), glyphs), ownText(a.help, glyphs)});
  }
  return entries;
}

// Clamps the stored scroll to 0 through count - page: with 30 lines and a page of 20, a stored 15
// becomes 10, and a help that fits its page gives 0.
int scrollOf(const model& m, int count) { return std::clamp(m.helpScroll, 0, std::max(count - helpPage(m), 0)); }

}  // namespace

std::vector<std::string> helpLines(const model& m) {
  const std::vector<entry> entries = entriesOf(m);
  int column = 0;
  for (const entry& e : entries) column = std::max(column, text::width(e.label));
  // The descriptions start two cells past the widest label: labels of widths 3 and 9 put them at
  // column 11.
  column += 2;
  const int width = screenWidth(m.width);
  // The descriptions wrap in their column; on a very narrow screen they
  // still get a few cells, and the terminal cuts what is left.
  const int room = std::max(width - 2 - column, 10);
  std::vector<std::string> lines;
  for (const entry& e : entries) {
    const std::string wrapped = text::wrap(e.help, room);
    const std::vector<std::string_view> help = base::split(wrapped, "\n");
    std::string first(e.label);
    // Pads each label out to the column, so every first description line starts in the same cell;
    // the lines after it are indented by the whole column.
    first.append(static_cast<std::size_t>(column - text::width(e.label)), ' ').append(help.front());
    lines.push_back(std::move(first));
    for (std::size_t i = 1; i < help.size(); ++i)
      lines.push_back(std::string(static_cast<std::size_t>(column), ' ').append(help[i]));
  }
  return lines;
}

// Never less than one line, so a help on a very low screen still shows something.
int helpPage(const model& m) { return std::max(m.height - linesBesideHelp, 1); }

Cmd helpKey(model& m, const tui::KeyEvent& event) {
  const tui::Key key = event.key;
  if (key == ctrlCKey) return tui::Quit{};
  const int count = static_cast<int>(helpLines(m).size());
  const int page = helpPage(m);
  const bool up = key == upKey || key == tui::character('k');
  const bool down = key == downKey || key == tui::character('j');
  const bool scrolls = up || down || key == pageUpKey || key == pageDownKey || key == homeKey || key == endKey;
  if (count > page && scrolls) {
    const int last = count - page;
    // Starts from the clamped scroll, not the stored one, so a value left over from a taller help
    // still moves at the first key.
    int scroll = scrollOf(m, count);
    if (up) scroll -= 1;
    else if (down) scroll += 1;
    else if (key == pageUpKey) scroll -= page;
    else if (key == pageDownKey) scroll += page;
    else if (key == homeKey) scroll = 0;
    else scroll = last;
    m.helpScroll = std::clamp(scroll, 0, last);
    return {};
  }
  // Any other key, or a scroll key on a help that fits its page, closes the help and resets its
  // scroll for the next time it opens.
  m.help = false;
  m.helpScroll = 0;
  return {};
}

void appendHelp(const model& m, std::string& out) {
  const std::vector<std::string> lines = helpLines(m);
  const int count = static_cast<int>(lines.size());
  const int page = helpPage(m);
  const int first = scrollOf(m, count);
  const int end = std::min(first + page, count);
  for (int i = first; i < end; ++i) out.append("  ").append(lines[static_cast<std::size_t>(i)]).append("\n");
  // The hint names the scroll keys only when the help is longer than its page.
  appendOwn(out, count > page ? "\n  ↑/↓ scroll · any other key closes\n" : "\n  Any key closes this help.\n", m.glyphs);
}

}  // namespace wizard
