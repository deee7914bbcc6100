/*
 * These tests pick a colour depth from TERM, COLORTERM and NO_COLOR, and check that withColours
 * rewrites each SGR colour in a line to the nearest colour that depth has. withColours keeps other
 * attributes in place and drops colours it cannot read. The last test passes a frame through a
 * Renderer built with each depth into a VirtualScreen, to check the colour a terminal would end up
 * showing.
 */
#include "tui/colours.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen.hpp"
#include "tui/renderer.hpp"

namespace tui {
namespace {

// A non-empty NO_COLOR beats everything, while an empty one is ignored. TERM "linux" and
// "linux-m1" give eight colours even with COLORTERM=truecolor, but "linux-16color" and "linuxish"
// fall back to basic. Only COLORTERM truecolor or 24bit gives direct. The three -256color names
// here give palette, and any other TERM, or none, gives basic. dumbTerminal is true for "dumb" and
// false for "xterm" and for a null TERM.
TEST(ColourDepth, ChosenFromTheEnvironment) {
  struct Case {
    const char* name;
    const char* term;
    const char* colorterm;
    const char* noColor;
    ColourDepth want;
  };
  const std::vector<Case> cases = {
      {"truecolor", "xterm-256color", "truecolor", nullptr, ColourDepth::direct},
      {"24bit", "xterm", "24bit", nullptr, ColourDepth::direct},
      {"256-colour terminal without COLORTERM (SSH)", "xterm-256color", nullptr, nullptr, ColourDepth::palette},
      {"tmux", "tmux-256color", nullptr, nullptr, ColourDepth::palette},
      {"other COLORTERM values do not count", "screen-256color", "yes", nullptr, ColourDepth::palette},
      {"Linux console: 8 colours", "linux", nullptr, nullptr, ColourDepth::eight},
      {"Linux console wins over a COLORTERM carried over", "linux", "truecolor", nullptr, ColourDepth::eight},
      {"a console variant", "linux-m1", nullptr, nullptr, ColourDepth::eight},
      {"a console variant that names its colours", "linux-16color", nullptr, nullptr, ColourDepth::basic},
      {"a name that only starts alike", "linuxish", nullptr, nullptr, ColourDepth::basic},
      {"vt100", "vt100", nullptr, nullptr, ColourDepth::basic},
      {"screen", "screen", nullptr, nullptr, ColourDepth::basic},
      {"no TERM at all", nullptr, nullptr, nullptr, ColourDepth::basic},
      {"NO_COLOR wins over everything", "xterm-256color", "truecolor", "1", ColourDepth::none},
      {"an empty NO_COLOR does not count", "xterm-256color", "truecolor", "", ColourDepth::direct},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(colourDepth(c.term, c.colorterm, c.noColor), c.want);
  }
  EXPECT_TRUE(dumbTerminal("dumb"));
  EXPECT_FALSE(dumbTerminal("xterm"));
  EXPECT_FALSE(dumbTerminal(nullptr));
}

// The palette depth sends 38;5;n, and basic uses the 30–37 and 90–97 codes. None removes colour
// escapes entirely, the reset included, as "row" shows. The eight-colour depth folds bright codes
// into normal ones (91 to 31, 101 to 41), but turns bright blue into cyan and grey text into
// white. Other attributes such as 1 and 4 stay in their places. An extended colour with too few
// parameters is left out, and a sequence left with nothing in it is removed.
TEST(WithColours, EachDepthSendsTheNearestColourItHas) {
  const std::string accent = "\x1b[38;2;157;143;217mrow\x1b[0m";
  struct Case {
    const char* name;
    std::string line;
    ColourDepth depth;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"24-bit unchanged", accent, ColourDepth::direct, accent},
      {"accent in the palette", accent, ColourDepth::palette, "\x1b[38;5;140mrow\x1b[0m"},
      {"accent among the basic colours", accent, ColourDepth::basic, "\x1b[94mrow\x1b[0m"},
      {"no colour at all", accent, ColourDepth::none, "row"},
      {"accent on the 8-colour console: cyan, not dark blue", accent, ColourDepth::eight, "\x1b[36mrow\x1b[0m"},
      {"8 colours: bright shades become normal ones", "\x1b[91ma\x1b[92mb\x1b[101mc", ColourDepth::eight,
       "\x1b[31ma\x1b[32mb\x1b[41mc"},
      {"8 colours: bright blue and grey text read on black", "\x1b[94ma\x1b[90mb", ColourDepth::eight,
       "\x1b[36ma\x1b[37mb"},
      {"8 colours: a grey in 24 bits is white", "\x1b[38;2;128;128;128mx", ColourDepth::eight, "\x1b[37mx"},
      {"8 colours: the normal colours as they were sent", "\x1b[34;40ma\x1b[1;30;47mb", ColourDepth::eight,
       "\x1b[34;40ma\x1b[1;30;47mb"},
      {"8 colours: a blue background stays blue", "\x1b[48;2;0;0;238mx", ColourDepth::eight, "\x1b[44mx"},
      {"a grey goes to the palette's greys", "\x1b[38;2;128;128;128mx", ColourDepth::palette, "\x1b[38;5;244mx"},
      {"background and other attributes kept in place", "\x1b[1;48;2;255;0;0;4mx", ColourDepth::palette,
       "\x1b[1;48;5;196;4mx"},
      {"colon form", "\x1b[38:2::0:0:0mx", ColourDepth::palette, "\x1b[38;5;16mx"},
      {"colon form without the colour space", "\x1b[38:2:255:255:255mx", ColourDepth::basic, "\x1b[97mx"},
      {"palette colour among the basic ones", "\x1b[38;5;196mx\x1b[48;5;4my", ColourDepth::basic, "\x1b[91mx\x1b[44my"},
      {"palette colour kept in the palette", "\x1b[38;5;196mx", ColourDepth::palette, "\x1b[38;5;196mx"},
      {"basic colours kept", "\x1b[31;42mx\x1b[0m", ColourDepth::basic, "\x1b[31;42mx\x1b[0m"},
      {"basic colours dropped without colour", "\x1b[31;42mx\x1b[0m", ColourDepth::none, "x"},
      {"an unfinished extended colour is left out", "\x1b[1;38;2;1mx", ColourDepth::palette, "\x1b[1mx"},
      {"a sequence left empty goes", "\x1b[38;2mx", ColourDepth::palette, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withColours(c.line, c.depth), c.want);
  }
}

// What a terminal shows from the renderer at each depth.
TEST(WithColours, TheRendererDrawsAtItsDepth) {
  using testsupport::Colour;
  struct Case {
    ColourDepth depth;
    Colour want;
  };
  const std::vector<Case> cases = {
      {ColourDepth::direct, Colour::rgbColour(157, 143, 217)},
      {ColourDepth::palette, Colour::palette(140)},
      {ColourDepth::basic, Colour::palette(12)},
      {ColourDepth::none, Colour::standardColour()},
  };
  // The screen is 20 by 3, the size the frame is drawn for.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.depth));
    Renderer renderer(c.depth);
    testsupport::VirtualScreen screen(20, 3);
    screen.feed(renderer.frame("\x1b[38;2;157;143;217m  › row\x1b[0m\nplain", {20, 3}));
    EXPECT_EQ(screen.row(0), "  › row");
    // Cell 4 of row 0 is the r of "row", after two blanks, › and a space. At basic depth, code 94
    // shows as palette entry 12 (94 − 90 + 8).
    EXPECT_EQ(screen.cell(0, 4).foreground, c.want);
    // The plain second line keeps the default colour, so the reset at the end of the first line
    // takes effect at every depth.
    EXPECT_EQ(screen.cell(1, 0).foreground, Colour::standardColour());
  }
}

}  // namespace
}  // namespace tui
