#include "tui/colours.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tui/sgr.hpp"

namespace tui {
namespace {

struct Rgb {
  int red, green, blue;
};

int distance(Rgb a, Rgb b) {
  const int r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
  return r * r + g * g + bl * bl;
}

// The 16 basic colours as xterm shows them by default.
constexpr std::array<Rgb, 16> kBasic = {{
    {0, 0, 0}, {205, 0, 0}, {0, 205, 0}, {205, 205, 0}, {0, 0, 238}, {205, 0, 205}, {0, 205, 205},
    {229, 229, 229}, {127, 127, 127}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {92, 92, 255},
    {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int nearestLevel(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
  }
  return best;
}

Rgb paletteRgb(int index) {
  if (index < 16) return kBasic[static_cast<std::size_t>(index)];
  if (index < 232) {
    const int i = index - 16;
    return {kCubeLevels[i / 36], kCubeLevels[i / 6 % 6], kCubeLevels[i % 6]};
  }
  const int grey = 8 + 10 * (index - 232);
  return {grey, grey, grey};
}

// The nearest of the 6x6x6 colour cube and the 24 greys.
int nearestPalette(Rgb c) {
  const int cube = 16 + 36 * nearestLevel(c.red) + 6 * nearestLevel(c.green) + nearestLevel(c.blue);
  const int average = (c.red + c.green + c.blue) / 3;
  const int grey = 232 + std::min(23, std::max(0, (average - 3) / 10));
  return distance(c, paletteRgb(grey)) < distance(c, paletteRgb(cube)) ? grey : cube;
}

int nearestBasic(Rgb c) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < kBasic.size(); ++i) {
    if (distance(c, kBasic[i]) < distance(c, kBasic[best])) best = i;
  }
  return static_cast<int>(best);
}

int number(std::string_view s) {
  int value = 0;
  std::from_chars(s.data(), s.data() + s.size(), value);
  return std::min(std::max(value, 0), 255);
}

int normalShade(int basic, bool foreground);

// One colour in the form `depth` shows, for the foreground (38) or the
// background (48): the parameters that replace it.
std::string colour(bool foreground, Rgb rgb, int index, ColourDepth depth) {
  const std::string lead = foreground ? "38" : "48";
  if (depth == ColourDepth::direct) {
    if (index >= 0) return lead + ";5;" + std::to_string(index);
    return lead + ";2;" + std::to_string(rgb.red) + ";" + std::to_string(rgb.green) + ";" + std::to_string(rgb.blue);
  }
  if (depth == ColourDepth::palette) return lead + ";5;" + std::to_string(index >= 0 ? index : nearestPalette(rgb));
  const int basic = index >= 0 && index < 16 ? index : nearestBasic(index >= 0 ? paletteRgb(index) : rgb);
  if (depth == ColourDepth::eight) return std::to_string((foreground ? 30 : 40) + normalShade(basic, foreground));
  return std::to_string((foreground ? 30 : 40) + (basic < 8 ? basic : 60 + basic - 8));
}

// A bright basic colour as the 8-colour console shows it: its normal shade,
// but a foreground never dark blue or black, which do not read on black.
int normalShade(int basic, bool foreground) {
  const int normal = basic % 8;
  if (!foreground) return normal;
  if (normal == 4) return 6;
  if (normal == 0) return 7;
  return normal;
}

// The parameters of one SGR sequence with its extended colours converted.
// Both the semicolon form (38;2;r;g;b, 38;5;n) and the colon form
// (38:2::r:g:b, 38:2:r:g:b, 38:5:n) are read.
std::string convert(std::string_view params, ColourDepth depth) {
  const std::vector<std::string_view> tokens = detail::sgrTokens(params);
  std::string out;
  auto add = [&out](std::string_view piece) {
    if (!out.empty()) out += ';';
    out += piece;
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view t = tokens[i];
    const bool extended = t == "38" || t == "48" || t.starts_with("38:") || t.starts_with("48:");
    if (!extended) {
      const int code = number(t);
      if (depth == ColourDepth::eight && ((code >= 90 && code <= 97) || (code >= 100 && code <= 107))) {
        const bool foreground = code < 100;
        add(std::to_string((foreground ? 30 : 40) + normalShade(code - (foreground ? 90 : 100) + 8, foreground)));
        continue;
      }
      add(t);
      continue;
    }
    const bool foreground = t[0] == '3';
    const std::vector<std::string_view> fields = detail::colourFields(tokens, i);
    if (fields.size() >= 4 && fields[0] == "2") {
      const std::size_t n = fields.size();
      add(colour(foreground, {number(fields[n - 3]), number(fields[n - 2]), number(fields[n - 1])}, -1, depth));
    } else if (fields.size() >= 2 && fields[0] == "5") {
      add(colour(foreground, {}, number(fields[1]), depth));
    }
    // Anything else is not a colour any terminal agrees on: left out.
  }
  return out;
}

}  // namespace

bool colourRefused(const char* noColor) { return noColor != nullptr && *noColor != '\0'; }

ColourDepth colourDepth(const char* term, const char* colorterm, const char* noColor) {
  if (colourRefused(noColor)) return ColourDepth::none;
  const std::string_view name = term != nullptr ? term : "";
  // The console's own name wins: a COLORTERM carried over from elsewhere
  // does not make its colours any more.
  const bool console = name == "linux" || name.starts_with("linux-");
  if (console && name.find("color") == std::string_view::npos) return ColourDepth::eight;
  const std::string_view how = colorterm != nullptr ? colorterm : "";
  if (how == "truecolor" || how == "24bit") return ColourDepth::direct;
  if (name.find("256color") != std::string_view::npos) return ColourDepth::palette;
  return ColourDepth::basic;
}

bool dumbTerminal(const char* term) { return term != nullptr && std::string_view(term) == "dumb"; }

std::string withColours(std::string_view line, ColourDepth depth) {
  if (depth == ColourDepth::direct || line.find('\x1b') == std::string_view::npos) return std::string(line);
  std::string out;
  out.reserve(line.size());
  std::size_t at = 0;
  for (std::size_t esc = line.find('\x1b'); esc != std::string_view::npos; esc = line.find('\x1b', at)) {
    out.append(line.substr(at, esc - at));
    const std::size_t end = line.find('m', esc);
    if (end == std::string_view::npos) {  // not an SGR sequence: left as it is
      at = esc;
      break;
    }
    if (depth != ColourDepth::none) {
      const std::string params = convert(line.substr(esc + 2, end - esc - 2), depth);
      // An SGR sequence left empty would reset everything: leave it out.
      if (!params.empty() || end == esc + 2) out.append("\x1b[").append(params).append("m");
    }
    at = end + 1;
  }
  out.append(line.substr(at));
  return out;
}

}  // namespace tui
