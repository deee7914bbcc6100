/*
 * Wraps the libvterm emulator behind VirtualScreen. The constructor sets up UTF-8 input, an
 * alternate screen and two callbacks, which record terminal properties and replies into the shared
 * Impl; feed pushes bytes through the emulator. The readers query the emulator's screen cell by
 * cell and turn its code points back into UTF-8, and cursor asks its state. plainText needs no
 * emulator: it strips escape sequences and carriage returns from a byte stream, dropping a line
 * that was erased from its start.
 */
#include "support/screen.hpp"

#include <vterm.h>

#include <algorithm>
#include <utility>

namespace testsupport {

struct VirtualScreen::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  bool altScreen = false;
  bool cursorVisible = true;
  std::string replies;
};

namespace {

// libvterm calls this on each property change; only alternate-screen and cursor-visibility changes
// are recorded, and it returns 1 for every property.
int onSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* impl = static_cast<VirtualScreen::Impl*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) impl->altScreen = value->boolean != 0;
  if (prop == VTERM_PROP_CURSORVISIBLE) impl->cursorVisible = value->boolean != 0;
  return 1;
}

// Bytes the emulator writes back, such as answers to queries, pile up here until takeReplies.
void onOutput(const char* bytes, std::size_t length, void* user) {
  static_cast<VirtualScreen::Impl*>(user)->replies.append(bytes, length);
}

// Encodes one code point in one to four bytes; e.g. U+00E9 is below 0x800, so it gives 0xC0|0x03 =
// 0xC3, then 0x80|0x29 = 0xA9.
void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// A default colour becomes Colour::standardColour, a palette colour keeps its index, and anything
// else is read as RGB.
Colour colourOf(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return Colour::standardColour();
  if (VTERM_COLOR_IS_INDEXED(&c)) return Colour::palette(c.indexed.idx);
  return Colour::rgbColour(c.rgb.red, c.rgb.green, c.rgb.blue);
}

}  // namespace

// impl_ is the user data of both callbacks, so Impl must outlive the VTerm; libvterm takes rows
// before columns, hence height before width.
VirtualScreen::VirtualScreen(int width, int height) : impl_(std::make_unique<Impl>()), width_(width), height_(height) {
  impl_->vt = vterm_new(height, width);
  vterm_set_utf8(impl_->vt, 1);
  vterm_output_set_callback(impl_->vt, onOutput, impl_.get());
  impl_->screen = vterm_obtain_screen(impl_->vt);
  impl_->callbacks.settermprop = onSetTermProp;
  vterm_screen_set_callbacks(impl_->screen, &impl_->callbacks, impl_.get());
  vterm_screen_enable_altscreen(impl_->screen, 1);
  vterm_screen_reset(impl_->screen, 1);
}

VirtualScreen::~VirtualScreen() { vterm_free(impl_->vt); }

void VirtualScreen::feed(std::string_view bytes) {
  vterm_input_write(impl_->vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(impl_->screen);
}

// width_ and height_ bound every reader's loop, so they change along with the emulator's size.
void VirtualScreen::resize(int width, int height) {
  width_ = width;
  height_ = height;
  vterm_set_size(impl_->vt, height, width);
}

Cell VirtualScreen::cell(int row, int column) const {
  Cell out;
  VTermScreenCell c{};
  // An out-of-range position, or a cell the emulator does not give, yields a default Cell: empty
  // text, standard colours, no attributes.
  if (row < 0 || row >= height_ || column < 0 || column >= width_) return out;
  if (!vterm_screen_get_cell(impl_->screen, VTermPos{row, column}, &c)) return out;
  // A cell holds up to VTERM_MAX_CHARS_PER_CELL code points, a base character and its combining
  // marks, ended early by a 0.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) appendUtf8(out.text, c.chars[i]);
  out.foreground = colourOf(c.fg, true);
  out.background = colourOf(c.bg, false);
  out.bold = c.attrs.bold != 0;
  out.reverse = c.attrs.reverse != 0;
  out.underline = c.attrs.underline != 0;
  return out;
}

std::string VirtualScreen::row(int row) const {
  std::string out;
  // Steps by the cell's width, so a double-width character at column 3 is read once and the next
  // read is column 5.
  for (int column = 0; column < width_;) {
    VTermScreenCell c{};
    vterm_screen_get_cell(impl_->screen, VTermPos{row, column}, &c);
    if (c.chars[0] == 0) {
      out += ' ';
    } else {
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) appendUtf8(out, c.chars[i]);
    }
    column += c.width > 1 ? c.width : 1;
  }
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row comes
  // back empty.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::vector<std::string> VirtualScreen::rows() const {
  std::vector<std::string> out;
  for (int r = 0; r < height_; ++r) out.push_back(row(r));
  return out;
}

std::string VirtualScreen::text() const {
  std::string out;
  for (int r = 0; r < height_; ++r) {
    if (r > 0) out += '\n';
    out += row(r);
  }
  return out;
}

// Each row is searched alone, so a needle running over a row end is not found.
bool VirtualScreen::contains(std::string_view needle) const {
  for (int r = 0; r < height_; ++r) {
    if (row(r).find(needle) != std::string::npos) return true;
  }
  return false;
}

int VirtualScreen::find(int row, std::string_view needle) const {
  // Counted in cells, so wide characters before the match are measured right.
  for (int column = 0; column < width_; ++column) {
    std::string rest;
    // Gathers cell text from this column until it holds at least as many bytes as the needle, a
    // blank cell counting as one space.
    for (int c = column; c < width_ && rest.size() < needle.size(); ++c) {
      const Cell here = cell(row, c);
      rest += here.text.empty() ? std::string(" ") : here.text;
    }
    if (rest.compare(0, needle.size(), needle) == 0) return column;
  }
  return -1;
}

bool VirtualScreen::altScreen() const { return impl_->altScreen; }

bool VirtualScreen::cursorVisible() const { return impl_->cursorVisible; }

std::pair<int, int> VirtualScreen::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return {pos.row, pos.col};
}

// The buffer is left empty, so each reply is handed out once.
std::string VirtualScreen::takeReplies() { return std::exchange(impl_->replies, {}); }

std::string plainText(std::string_view s) {
  std::string out;
  bool lineStart = true;  // after a carriage return or a line feed
  for (std::size_t i = 0; i < s.size();) {
    // A lone ESC at the very end is not a sequence and is copied as it is.
    if (s[i] == '\x1b' && i + 1 < s.size()) {
      const char kind = s[i + 1];
      std::size_t j = i + 2;
      // A CSI runs to its final byte in 0x40..0x7E. An erase to the end of the line, with no
      // parameter or 0, right after a carriage return or line feed, drops everything after the
      // last line feed in out.
      if (kind == '[') {
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e)) ++j;
        const std::string_view parameters = s.substr(i + 2, std::min(j, s.size()) - (i + 2));
        if (j < s.size() && s[j] == 'K' && (parameters.empty() || parameters == "0") && lineStart) {
          const std::size_t feed = out.rfind('\n');
          out.resize(feed == std::string::npos ? 0 : feed + 1);
        }
        // With no final byte j equals s.size(), so i passes the end and the loop stops.
        i = j + 1;
      } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
        while (j < s.size() && s[j] != '\a' && !(s[j] == '\x1b' && j + 1 < s.size() && s[j + 1] == '\\')) ++j;
        // OSC, DCS, APC and PM strings end at BEL or at ESC backslash; with neither, i passes the
        // end.
        i = j < s.size() && s[j] == '\a' ? j + 1 : j + 2;
      } else {
        // Any other escape is taken as two bytes.
        i += 2;
      }
      continue;
    }
    // Escape sequences skip this step, so they leave lineStart as it was; any byte but a carriage
    // return or line feed clears it.
    if (s[i] != '\r') out += s[i];
    lineStart = s[i] == '\r' || s[i] == '\n';
    ++i;
  }
  return out;
}

}  // namespace testsupport
