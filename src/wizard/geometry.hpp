#pragma once
// The screen's geometry, named: the lines the page of rows or preview lines
// leaves to the rest of the screen, and the width assumed before the
// terminal has told its own.
#include <string_view>

namespace wizard {

// The header's first line: the program's name at the left margin.
inline constexpr std::string_view programTitle = "  Ombrel";
// The header above every page: the name, the stage's title, an empty line.
inline constexpr int headerLines = 3;
// The lines around the page of a stage: the header, and below the page the
// empty line, the hints and the message line, with room to spare.
inline constexpr int linesBesidePage = 10;
// The page is never shorter, however low the screen.
inline constexpr int smallestPage = 5;
// The help's page leaves room for the header above, and the empty line and
// the closing hint below.
inline constexpr int linesBesideHelp = 5;

// The width taken before the first window size arrives.
inline constexpr int fallbackWidth = 80;
// A preview is wrapped at no fewer cells than this less its margins.
inline constexpr int narrowestWidth = 10;
// The cells a preview line leaves of the screen's width: two at each side.
inline constexpr int previewMargins = 4;

// The width to lay the screen out at: the terminal's, once known.
constexpr int screenWidth(int width) { return width > 0 ? width : fallbackWidth; }

}  // namespace wizard
