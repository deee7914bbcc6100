#pragma once
// The characters the wizard draws of its own accord: the cursor mark, the
// tick, the ellipsis, dashes, the middle dot between hints and the arrows.
// The bare Linux console has none of them in most of its fonts, and a locale
// whose character set is not UTF-8 cannot carry them at all; there each has
// an ASCII form. Text that comes from the catalogue or the backend never goes
// through here: it is shown as it came.
#include <string>
#include <string_view>

namespace wizard {

enum class Glyphs {
  unicode,  // as written in the screens' texts
  ascii,    // every character of ours in printable ASCII
};

// Appends `own`, a text of ours, with each of our characters in the form
// `glyphs` asks for.
void appendOwn(std::string& out, std::string_view own, Glyphs glyphs);
// The same as a new text.
std::string ownText(std::string_view own, Glyphs glyphs);

}  // namespace wizard
