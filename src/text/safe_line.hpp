#pragma once
// What of a line may reach the terminal. The view carries text from outside
// (plans, diffs, labels from the catalogue); a stray sequence in it that clears
// the screen, moves the cursor, leaves the alternate screen or writes the
// clipboard would break the frame or worse. Colours are kept, since plans may
// use them; everything else that the terminal would act on is dropped, and so
// is what would make text read otherwise than it is (hidden, or reordered).
#include <string>
#include <string_view>

namespace text {

// `line` with only printable text and SGR (colour) sequences: other escape
// sequences, control characters, C1 controls and the bidirectional override
// and isolate controls are removed, the conceal attribute (8) leaves SGR
// sequences (a sequence left with no parameter goes), a tab becomes a space,
// and bytes that are not valid UTF-8 become U+FFFD. With `Colours::drop` the
// colours go as well: plain text, for lines printed outside the wizard.
enum class Colours { keep, drop };
std::string safeLine(std::string_view line, Colours colours = Colours::keep);

}  // namespace text
