#pragma once
// A terminal emulator in memory for tests: feed it the bytes a program wrote,
// read back the text and colours a person would see.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// A cell's colour: the terminal's default, one of the 256 palette entries, or RGB.
struct Colour {
  enum class Kind { standard, indexed, rgb };
  Kind kind = Kind::standard;
  int index = -1;  // palette entry for Kind::indexed (0-7 normal, 8-15 bright)
  std::uint8_t red = 0, green = 0, blue = 0;  // for Kind::rgb
  bool operator==(const Colour&) const = default;

  static Colour standardColour() { return {}; }
  static Colour palette(int i) { return {Kind::indexed, i, 0, 0, 0}; }
  static Colour rgbColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {Kind::rgb, -1, r, g, b}; }
};

// What one cell shows and how.
struct Cell {
  std::string text;  // UTF-8; empty for a blank cell
  Colour foreground;
  Colour background;
  bool bold = false;
  bool reverse = false;
  bool underline = false;
};

class VirtualScreen {
 public:
  // A screen of `width` x `height` cells, UTF-8, with an alternate screen.
  VirtualScreen(int width, int height);
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  // Interprets `bytes` as output of the program on this terminal.
  void feed(std::string_view bytes);
  // Changes the size, as a window resize would.
  void resize(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // Text of every row, top to bottom, trailing blanks removed.
  std::vector<std::string> rows() const;
  // Text of row `row` (0-based), trailing blanks removed.
  std::string row(int row) const;
  // All rows joined with line feeds.
  std::string text() const;
  // Whether any row contains `needle`.
  bool contains(std::string_view needle) const;
  // Content and style of one cell (0-based row and column).
  Cell cell(int row, int column) const;
  // Column (0-based) where `needle` starts in `row`, or -1.
  int find(int row, std::string_view needle) const;

  // Whether the alternate screen is shown.
  bool altScreen() const;
  // Whether the cursor is shown.
  bool cursorVisible() const;
  // Where the cursor stands: its row and column, 0-based.
  std::pair<int, int> cursor() const;

  // Bytes the terminal sent back in answer to queries; cleared by reading.
  std::string takeReplies();

  struct Impl;  // the emulator behind this class

 private:
  std::unique_ptr<Impl> impl_;
  int width_;
  int height_;
};

// `s` without escape sequences and carriage returns: what a person reads from
// output written on the normal screen. A line erased whole (a carriage return,
// then erase to the end of the line) is gone, as on the screen.
std::string plainText(std::string_view s);

}  // namespace testsupport
