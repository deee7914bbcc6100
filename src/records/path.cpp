#include "records/path.hpp"

#include <vector>

#include "records/quote.hpp"

namespace records::json {

std::string describe(const Path* path) {
  std::vector<const Path*> steps;
  for (const Path* s = path; s; s = s->parent) steps.push_back(s);
  std::string text;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const Path& s = **it;
    if (s.isIndex) {
      text += '[';
      text += std::to_string(s.index);
      text += ']';
    } else {
      if (!text.empty()) text += ".";
      // Escaped, since keys come from the document and the text may reach a terminal.
      appendQuoted(text, s.key);
    }
  }
  return text;
}

}  // namespace records::json
