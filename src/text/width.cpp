// Cell widths and truncation with a tail.
#include "text/scan.hpp"
#include "text/text.hpp"

namespace text {

using detail::Scanner;
using detail::Unit;
using detail::UnitKind;

// Tabs count as control characters here: only wrap lays them out.
int width(std::string_view s) {
  int cells = 0;
  for (Scanner scan(s); !scan.done();) cells += scan.next().cells;
  return cells;
}

void pieces(std::string_view s, std::vector<Piece>& out) {
  out.clear();
  for (Scanner scan(s); !scan.done();) {
    const Unit u = scan.next();
    out.push_back({s.substr(u.begin, u.end - u.begin), u.cells, u.kind == UnitKind::escape});
  }
}

// The escape sequences past the cut are kept after the tail, so that a reset
// at the end of `s` still ends whatever style the kept part started.
std::string truncate(std::string_view s, int cells, std::string_view tail) {
  if (width(s) <= cells) return std::string(s);
  const int room = cells - width(tail);
  std::string out;
  out.reserve(s.size() + tail.size());
  int used = 0;
  Scanner scan(s);
  while (!scan.done()) {
    Unit u = scan.next();
    if (u.kind != UnitKind::escape && used + u.cells > room) break;
    used += u.cells;
    out.append(s.substr(u.begin, u.end - u.begin));
  }
  out.append(tail);
  while (!scan.done()) {
    Unit u = scan.next();
    if (u.kind == UnitKind::escape) out.append(s.substr(u.begin, u.end - u.begin));
  }
  return out;
}

}  // namespace text
