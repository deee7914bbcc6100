#pragma once
// How many colours the terminal shows, and the colours of a line sent so that
// it shows them. The view always speaks in 24-bit colour; terminals that
// cannot show it get the nearest colour they have, or none.
#include <string>
#include <string_view>

namespace tui {

enum class ColourDepth {
  none,     // no colour sequences at all
  // The 8 normal colours alone: the Linux console in VGA text mode with a
  // 512-glyph font (as console-setup picks for UTF-8) shows a bright colour in
  // its normal shade. A colour that would be dark blue there is cyan, and one
  // that would be black is white: on the console's black neither reads.
  eight,
  basic,    // the 16 colours every colour terminal has
  palette,  // the 256 colours of the xterm palette
  direct,   // 24-bit colour as the view writes it
};

// The depth the environment asks for: none when NO_COLOR is set and not
// empty; the 8 normal colours on the Linux console (TERM "linux", or
// "linux-" and a variant that names no colours), whatever COLORTERM says;
// 24-bit when COLORTERM is "truecolor" or "24bit"; the 256-colour palette
// when TERM names a 256-colour terminal; else the 16 basic colours. Null
// stands for an unset variable.
ColourDepth colourDepth(const char* term, const char* colorterm, const char* noColor);

// Whether NO_COLOR (null when unset) asks for no colour: set and not empty.
bool colourRefused(const char* noColor);

// Whether TERM names a terminal that cannot show a full screen.
bool dumbTerminal(const char* term);

// `line`, whose only escape sequences are SGR sequences (see safeLine), with
// every 24-bit or palette colour replaced by the nearest one `depth` has; with
// ColourDepth::none every SGR sequence goes.
std::string withColours(std::string_view line, ColourDepth depth);

}  // namespace tui
