// The filter line above the hints of a list stage.
#include <string>

#include "wizard/glyphs.hpp"
#include "wizard/layout.hpp"

namespace wizard {

bool showsFilterLine(const model& m) {
  return isRowStage(m.stage) && (m.filter.typing || filtering(m.filter));
}

void appendFilterLine(const model& m, std::string& out) {
  out.append("  Filter: ").append(m.filter.text);
  // The cursor of the line, while keys are text.
  if (m.filter.typing) out.append("_");
  appendOwn(out, "  ·  ", m.glyphs);
  out.append(std::to_string(shownRows(m).count()))
      .append(" of ")
      .append(std::to_string(m.rows.size()))
      .append("\n");
}

std::string_view typingHints() { return "\n  Enter keep filter · Esc clear filter · ↑/↓ move · F1 help\n"; }

}  // namespace wizard
