/*
 * Converts lines of text with SGR sequences into styled cells and converts style changes back into
 * SGR sequences. applySgr folds one sequence's parameters into a Style, and cellsOf uses it to
 * carry the pen across a line's escapes while assigning each cluster its cell. sgrBetween works
 * the other way: it emits the bytes that move a pen from one Style to another, choosing the
 * shorter of a delta and a reset. lookOf, sameLook and erased compare cells by what they show, so
 * a blank's unseen attributes do not count as a difference.
 */
#include "tui/cells.hpp"

#include <algorithm>
#include <charconv>

#include "tui/sgr.hpp"

namespace tui::detail {
namespace {

// An empty field gives `otherwise`. Because from_chars leaves `value` untouched when it fails or
// overflows, "x" also gives `otherwise`, while "12x" gives 12.
int number(std::string_view s, int otherwise = 0) {
  int value = otherwise;
  if (s.empty()) return otherwise;
  std::from_chars(s.data(), s.data() + s.size(), value);
  return value;
}

// Each channel is clamped before packing, so (300, -1, 16) becomes rgbColour | 0xFF0010.
std::uint32_t rgb(int red, int green, int blue) {
  auto byte = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return Style::rgbColour | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

// An extended colour from its fields after 38 or 48 ("5", n or "2", r, g,
// b; the colon form may hold a colour space before r); 0 when it is none.
std::uint32_t extended(const std::vector<std::string_view>& fields) {
  // Palette entry n is stored as 1 + n, leaving 0 for the terminal's own colour: "5", "196" gives
  // 197.
  if (fields.size() >= 2 && fields[0] == "5") return 1 + static_cast<std::uint32_t>(std::clamp(number(fields[1]), 0, 255));
  if (fields.size() >= 4 && fields[0] == "2") {
    const std::size_t n = fields.size();
    // Taking the last three fields covers both "2", r, g, b and the colon form with a colour space
    // after the "2".
    return rgb(number(fields[n - 3]), number(fields[n - 2]), number(fields[n - 1]));
  }
  return 0;
}

// This inverts the Style encoding. 0 gives 39/49, 1–8 give 30–37, 9–16 give 90–97 (foreground 10 →
// 91), and larger values give 38;5;(colour − 1).
void colourParameters(std::string& out, bool foreground, std::uint32_t colour) {
  if (!out.empty()) out += ';';
  const int base = foreground ? 30 : 40;
  if (colour == 0) {
    out += std::to_string(base + 9);
  } else if (colour & Style::rgbColour) {
    out += std::to_string(base + 8) + ";2;" + std::to_string(colour >> 16 & 0xff) + ";" +
           std::to_string(colour >> 8 & 0xff) + ";" + std::to_string(colour & 0xff);
  } else if (colour <= 8) {
    out += std::to_string(base + static_cast<int>(colour) - 1);
  } else if (colour <= 16) {
    out += std::to_string(base + 60 + static_cast<int>(colour) - 9);
  } else {
    out += std::to_string(base + 8) + ";5;" + std::to_string(colour - 1);
  }
}

// The table's order is the order in which attribute parameters are written.
constexpr struct {
  Attribute bit;
  const char* on;
} attributeCodes[] = {{bold, "1"},  {faint, "2"},   {italic, "3"}, {underline, "4"},
                      {blink, "5"}, {reverse, "7"}, {strike, "9"}};

// The parameters that add `attributes`, `foreground` and `background`
// (those that differ from `from`) to a pen in `from`.
std::string additions(const Style& from, const Style& to) {
  // Only attributes that `to` turns on are listed; none are turned off here. A colour that returns
  // to 0 still emits 39 or 49.
  std::string out;
  for (const auto& code : attributeCodes) {
    if ((to.attributes & code.bit) && !(from.attributes & code.bit)) {
      if (!out.empty()) out += ';';
      out += code.on;
    }
  }
  if (to.foreground != from.foreground) colourParameters(out, true, to.foreground);
  if (to.background != from.background) colourParameters(out, false, to.background);
  return out;
}

}  // namespace

void applySgr(Style& style, std::string_view parameters) {
  const std::vector<std::string_view> tokens = sgrTokens(parameters);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view token = tokens[i];
    const std::size_t colon = token.find(':');
    // The code is the part before any colon, so "4:3" is read as 4. An empty token reads as 0 and
    // resets the style.
    const int code = number(token.substr(0, colon));
    if (code == 38 || code == 48) {
      (code == 38 ? style.foreground : style.background) = extended(colourFields(tokens, i));
      continue;
    }
    switch (code) {
      case 0: style = Style{}; break;
      case 1: style.attributes |= bold; break;
      case 2: style.attributes |= faint; break;
      case 3: style.attributes |= italic; break;
      case 4:
        // 4:0 is no underline; every other style of it is an underline.
        if (colon != std::string_view::npos && number(token.substr(colon + 1)) == 0) {
          style.attributes &= static_cast<std::uint8_t>(~underline);
        } else {
          style.attributes |= underline;
        }
        break;
      // Both 5 and 6 map to the single blink bit.
      case 5: case 6: style.attributes |= blink; break;
      case 7: style.attributes |= reverse; break;
      case 9: style.attributes |= strike; break;
      case 21: style.attributes |= underline; break;
      // 22 clears bold and faint together, since one code ends both.
      case 22: style.attributes &= static_cast<std::uint8_t>(~(bold | faint)); break;
      case 23: style.attributes &= static_cast<std::uint8_t>(~italic); break;
      case 24: style.attributes &= static_cast<std::uint8_t>(~underline); break;
      case 25: style.attributes &= static_cast<std::uint8_t>(~blink); break;
      case 27: style.attributes &= static_cast<std::uint8_t>(~reverse); break;
      case 29: style.attributes &= static_cast<std::uint8_t>(~strike); break;
      case 39: style.foreground = 0; break;
      case 49: style.background = 0; break;
      default:
        // These ranges mirror colourParameters: 91 becomes foreground 10, and 40 becomes
        // background 1.
        if (code >= 30 && code <= 37) style.foreground = static_cast<std::uint32_t>(code - 30 + 1);
        else if (code >= 90 && code <= 97) style.foreground = static_cast<std::uint32_t>(code - 90 + 9);
        else if (code >= 40 && code <= 47) style.background = static_cast<std::uint32_t>(code - 40 + 1);
        else if (code >= 100 && code <= 107) style.background = static_cast<std::uint32_t>(code - 100 + 9);
        break;
    }
  }
}

std::string sgrBetween(const Style& from, const Style& to, bool known) {
  if (known && from == to) return {};
  // The shortest reset is used when the target is the default pen.
  if (to == Style{}) return "\x1b[m";
  // A reset followed by every part of `to` is correct whatever the pen held, so it serves as the
  // fallback.
  const std::string fromReset = "\x1b[0;" + additions(Style{}, to) + "m";
  // Turning an attribute off takes a code of its own on some terminals only
  // (bold and faint share one), so a pen that must lose one starts over.
  const bool loses = (from.attributes & ~to.attributes) != 0 || (from.foreground != 0 && to.foreground == 0) ||
                     (from.background != 0 && to.background == 0);
  if (!known || loses) return fromReset;
  const std::string changes = "\x1b[" + additions(from, to) + "m";
  // For example, adding italic to a pen that is already bold gives "\x1b[3m" rather than
  // "\x1b[0;1;3m".
  return changes.size() < fromReset.size() ? changes : fromReset;
}

Style lookOf(const Cell& cell) {
  // A right half (width 0) is not blank() and keeps its full style.
  if (!cell.blank() || (cell.style.attributes & (reverse | underline | strike))) return cell.style;
  return Style{0, cell.style.background, 0};
}

bool sameLook(const Cell& a, const Cell& b) {
  return a.width == b.width && a.glyph == b.glyph && lookOf(a) == lookOf(b);
}

// A blank that is bold but has no colour counts as erased, since lookOf drops bold on a blank.
bool erased(const Cell& cell) { return cell.blank() && lookOf(cell) == Style{}; }

void cellsOf(std::string_view line, std::vector<Cell>& out, std::vector<text::Piece>& scratch) {
  out.clear();
  // Most lines are printable ASCII: a cell a byte.
  if (std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) {
    // Escape bytes are excluded from this range, so every cell here has the default style.
    for (std::size_t i = 0; i < line.size(); ++i) out.push_back({line[i] == ' ' ? std::string_view() : line.substr(i, 1), {}, 1});
    return;
  }
  text::pieces(line, scratch);
  Style style;
  for (const text::Piece& piece : scratch) {
    if (piece.escape) {
      if (piece.bytes.size() >= 3 && piece.bytes[1] == '[' && piece.bytes.back() == 'm') {
        applySgr(style, piece.bytes.substr(2, piece.bytes.size() - 3));
      }
      continue;
    }
    // The cell is joined only when its bytes directly follow the previous glyph in `line`. An
    // escape or control character between them causes the piece to be dropped.
    if (piece.cells <= 0) {
      // Drawn over the cell before, when it is the character just written.
      Cell* before = out.empty() ? nullptr : &out.back();
      while (before != nullptr && before->width == 0 && before != out.data()) --before;
      if (before != nullptr && !before->glyph.empty() && before->glyph.data() + before->glyph.size() == piece.bytes.data()) {
        before->glyph = std::string_view(before->glyph.data(), before->glyph.size() + piece.bytes.size());
      }
      continue;
    }
    const bool space = piece.bytes == " ";
    // Any cluster two or more cells wide takes two cells, followed by a width-0 right half.
    out.push_back({space ? std::string_view() : piece.bytes, style, static_cast<std::uint8_t>(piece.cells >= 2 ? 2 : 1)});
    if (piece.cells >= 2) out.push_back({std::string_view(), style, 0});
  }
}

}  // namespace tui::detail
