#pragma once
// Splits terminal text into the units that layout works with. Internal to
// text/: the rest of the program sees only text.hpp.
#include <cstddef>
#include <string_view>

namespace text::detail {

enum class UnitKind {
  escape,    // CSI, OSC and other escape sequences: copied whole, no cells
  control,   // other control characters (CR, BEL, DEL, C1 ...): no cells
  lineFeed,  // "\n"
  tab,       // "\t": the caller decides its cells
  space,     // white space where a line may break (not the no-break spaces)
  cluster,   // one grapheme cluster, or one byte that is not valid UTF-8
};

struct Unit {
  UnitKind kind = UnitKind::cluster;
  std::size_t begin = 0;
  std::size_t end = 0;
  int cells = 0;
  bool hyphen = false;  // a cluster that is a hyphen, after which a line may break
};

// Reads units one at a time; cheap to copy, so a copy serves as a look-ahead.
class Scanner {
 public:
  explicit Scanner(std::string_view s, std::size_t pos = 0) : s_(s), pos_(pos) {}
  bool done() const { return pos_ >= s_.size(); }
  std::size_t position() const { return pos_; }
  // The next unit; call only while !done().
  Unit next();
  // The next unit without consuming it.
  Unit peek() const { return Scanner(*this).next(); }

 private:
  Unit clusterAt(std::size_t at) const;

  std::string_view s_;
  std::size_t pos_;
};

}  // namespace text::detail
