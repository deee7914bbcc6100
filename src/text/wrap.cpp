// Greedy word wrap to a cell width.
//
// The text is read as alternating gaps (white space, with the escape sequences
// among it) and words (everything else up to the next white space, line feed,
// or hyphen run after which a line may break). A word goes on the current line
// when it fits there together with the gap before it; otherwise the line ends,
// the gap's white space is dropped (its escape sequences are kept) and the word
// starts the next line, broken where the line is full when it is longer than a
// whole line. Indentation that leaves no room for the word after it is dropped
// the same way. Tabs become spaces up to the next multiple of eight cells of the
// line, since the terminal's own tab stops do not know the line's left margin.
// Other control characters are kept, take no cells and never break a line.
// Each unit of the text is read a small, fixed number of times.
#include "text/scan.hpp"
#include "text/text.hpp"

namespace text {
namespace {

using detail::Scanner;
using detail::Unit;
using detail::UnitKind;

constexpr int tabStop = 8;

struct Range {
  std::size_t begin = 0;
  std::size_t end = 0;
};

bool isGap(UnitKind k) { return k == UnitKind::space || k == UnitKind::tab; }

class Wrapper {
 public:
  Wrapper(std::string_view s, int cells, std::string& out) : s_(s), cells_(cells), out_(out) {}

  void run() {
    std::size_t pos = 0;
    while (pos < s_.size()) {
      Range gap{pos, gapEnd(pos)};
      pos = gap.end;
      if (pos >= s_.size() || s_[pos] == '\n') {
        emitGapFitting(gap);
        if (pos < s_.size()) {
          lineBreak();
          ++pos;
        }
        continue;
      }
      int wordCells = 0;
      Range word{pos, wordEnd(pos, wordCells)};
      place(gap, word, wordCells);
      pos = word.end;
    }
  }

 private:
  // White space, and escape sequences when more white space follows them;
  // escape sequences right before a word stay with the word.
  std::size_t gapEnd(std::size_t pos) const {
    Scanner scan(s_, pos);
    while (!scan.done()) {
      Scanner before = scan;
      Unit u = scan.next();
      if (isGap(u.kind)) continue;
      if (u.kind != UnitKind::escape) return before.position();
      while (!scan.done() && scan.peek().kind == UnitKind::escape) scan.next();
      if (scan.done() || !isGap(scan.peek().kind)) return before.position();
    }
    return scan.position();
  }

  // A word ends before white space or a line feed, or after a run of hyphens
  // that follows some other character of the word ("well-known", not "--all").
  std::size_t wordEnd(std::size_t pos, int& cells) const {
    Scanner scan(s_, pos);
    bool hasLetters = false;
    while (!scan.done()) {
      Scanner before = scan;
      Unit u = scan.next();
      if (isGap(u.kind) || u.kind == UnitKind::lineFeed) return before.position();
      cells += u.cells;
      if (u.hyphen) {
        if (hasLetters && (scan.done() || !scan.peek().hyphen)) break;
      } else if (u.kind == UnitKind::cluster) {
        hasLetters = true;
      }
    }
    return scan.position();
  }

  void place(Range gap, Range word, int wordCells) {
    if (col_ + gapCells(gap) + wordCells <= cells_) {
      emitGapWhole(gap);
      append(word);
      col_ += wordCells;
      return;
    }
    if (wordCells == 0) {  // nothing visible needs a new line
      emitGapFitting(gap);
      append(word);
      return;
    }
    emitGapEscapes(gap);
    if (col_ > 0) lineBreak();
    if (wordCells <= cells_) {
      append(word);
      col_ = wordCells;
    } else {
      emitWordBroken(word);
    }
  }

  int spaceCells(const Unit& u, int atCol) const { return u.kind == UnitKind::tab ? tabStop - atCol % tabStop : u.cells; }

  int gapCells(Range gap) const {
    int c = col_;
    for (Scanner scan(s_, gap.begin); scan.position() < gap.end;) {
      Unit u = scan.next();
      if (isGap(u.kind)) c += spaceCells(u, c);
    }
    return c - col_;
  }

  void appendSpace(const Unit& u, int cells) {
    if (u.kind == UnitKind::tab) {
      out_.append(static_cast<std::size_t>(cells), ' ');
    } else {
      append({u.begin, u.end});
    }
    col_ += cells;
  }

  void emitGapWhole(Range gap) {
    for (Scanner scan(s_, gap.begin); scan.position() < gap.end;) {
      Unit u = scan.next();
      if (isGap(u.kind)) {
        appendSpace(u, spaceCells(u, col_));
      } else {
        append({u.begin, u.end});
      }
    }
  }

  // White space up to the end of the line; what does not fit is dropped.
  void emitGapFitting(Range gap) {
    bool full = false;
    for (Scanner scan(s_, gap.begin); scan.position() < gap.end;) {
      Unit u = scan.next();
      if (!isGap(u.kind)) {
        append({u.begin, u.end});
        continue;
      }
      int cells = spaceCells(u, col_);
      if (!full && col_ + cells <= cells_) {
        appendSpace(u, cells);
      } else {
        full = true;
      }
    }
  }

  void emitGapEscapes(Range gap) {
    for (Scanner scan(s_, gap.begin); scan.position() < gap.end;) {
      Unit u = scan.next();
      if (!isGap(u.kind)) append({u.begin, u.end});
    }
  }

  // A word longer than a line: cluster by cluster, a new line when one is full.
  // A single cluster wider than the whole line still gets a line of its own.
  void emitWordBroken(Range word) {
    for (Scanner scan(s_, word.begin); scan.position() < word.end;) {
      Unit u = scan.next();
      if (u.cells > 0 && col_ > 0 && col_ + u.cells > cells_) lineBreak();
      append({u.begin, u.end});
      col_ += u.cells;
    }
  }

  void append(Range r) { out_.append(s_.substr(r.begin, r.end - r.begin)); }

  void lineBreak() {
    out_.push_back('\n');
    col_ = 0;
  }

  std::string_view s_;
  int cells_;
  std::string& out_;
  int col_ = 0;
};

}  // namespace

// A width below one cell is taken as one.
std::string wrap(std::string_view s, int cells) {
  if (cells < 1) cells = 1;
  std::string out;
  out.reserve(s.size() + s.size() / static_cast<std::size_t>(cells) + 1);
  Wrapper(s, cells, out).run();
  return out;
}

}  // namespace text
