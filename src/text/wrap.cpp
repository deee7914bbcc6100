// Greedy word wrap to a cell width.
//
// The text is read as alternating gaps (white space, with the escape sequences
// among it) and words (everything else up to the next white space, line feed,
// or hyphen run after which a line may break). A word goes on the current line
// when it fits there together with the gap before it; otherwise the line ends,
// the gap's white space is dropped (its escape sequences are kept) and the word
// starts the next line, broken where the line is full when it is longer than a
// whole line. Indentation that leaves no room for the word after it is dropped
// the same way. A word of no cells stays on the line with as much of its gap
// as fits, unless it begins with a cluster (a lone combining mark, say) that
// would join the one before it once the gap is dropped: that word starts the
// next line, so that every line measures what it was counted to. Tabs become spaces up to the next multiple of eight cells of the
// line, since the terminal's own tab stops do not know the line's left margin.
// Other control characters are kept, take no cells and never break a line.
// With a hanging indent, a line broken by the wrap goes on after the spaces of
// its line's indentation, and its words fit in the cells after them.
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
  Wrapper(std::string_view s, int cells, std::string& out, Hang hang)
      : s_(s), cells_(cells), out_(out), indent_(hang == Hang::indent) {}

  // Goes on from `mark` (where an earlier run stopped) and stops between two
  // steps once `lines` lines are whole; a step is a gap and the word after
  // it, or one cluster of a word broken across lines, so it ends at most one
  // line. Without `keep` a whole line is counted and dropped.
  std::size_t resume(WrapMark& mark, std::size_t lines, bool keep) {
    if (mark.done) return 0;
    keep_ = keep;
    limit_ = lines;
    col_ = mark.col;
    margin_ = mark.margin;
    hang_ = mark.pos == 0 ? hangAt(0) : mark.hang;
    out_.append(mark.line);
    lineStart_ = out_.size() - mark.line.size();
    std::size_t pos = mark.pos;
    if (mark.wordEnd > pos) {
      pos = emitWordBroken({pos, mark.wordEnd});
      if (pos < mark.wordEnd) return stop(mark, pos, mark.wordEnd);
    }
    if (!run(pos, mark)) return broken_;
    // The end of the text makes the last line whole too, and may be reached
    // when enough lines are whole already: then that line is the next step's.
    if (broken_ >= limit_) {
      stop(mark, s_.size(), 0);
      return broken_;
    }
    if (!keep_) out_.clear();
    mark = WrapMark{s_.size(), 0, col_, {}, margin_, hang_, true};
    return broken_ + 1;
  }

  void run() {
    WrapMark unused;
    limit_ = static_cast<std::size_t>(-1);
    hang_ = hangAt(0);
    run(0, unused);
  }

 private:
  // False when it stopped at `mark` before the end of the text.
  bool run(std::size_t pos, WrapMark& mark) {
    while (pos < s_.size()) {
      if (broken_ >= limit_) {
        stop(mark, pos, 0);
        return false;
      }
      Range gap{pos, gapEnd(pos)};
      pos = gap.end;
      if (pos >= s_.size() || s_[pos] == '\n') {
        emitGapFitting(gap);
        if (pos < s_.size()) {
          ++pos;
          lineFeed(pos);
        }
        continue;
      }
      int wordCells = 0;
      Range word{pos, wordEnd(pos, wordCells)};
      const std::size_t placed = place(gap, word, wordCells);
      if (placed < word.end) {
        stop(mark, placed, word.end);
        return false;
      }
      pos = word.end;
    }
    return true;
  }

  std::size_t stop(WrapMark& mark, std::size_t pos, std::size_t wordEnd) {
    mark = WrapMark{pos, wordEnd, col_, out_.substr(lineStart_), margin_, hang_, false};
    out_.resize(lineStart_);
    return broken_;
  }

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

  // Where the word was placed up to: its end, or where a word broken across
  // lines stopped.
  std::size_t place(Range gap, Range word, int wordCells) {
    if (col_ + gapCells(gap) + wordCells <= cells_) {
      emitGapWhole(gap);
      append(word);
      col_ += wordCells;
      return word.end;
    }
    // Nothing visible needs no new line, unless it would join the cluster
    // before it once the white space between them is dropped.
    if (wordCells == 0 && !joinsBefore(word)) {
      emitGapFitting(gap);
      append(word);
      return word.end;
    }
    emitGapEscapes(gap);
    if (col_ > margin_) lineBreak();
    if (wordCells <= cells_ - margin_) {
      append(word);
      col_ += wordCells;
      return word.end;
    }
    return emitWordBroken(word);
  }

  // Whether `word`, of no cells, begins with a cluster (a combining mark, a
  // joiner) that would become part of the cluster before it were the white
  // space between them dropped: the line would then measure other than it
  // was counted.
  bool joinsBefore(Range word) const {
    return Scanner(s_, word.begin).next().kind == UnitKind::cluster;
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
  // Stops before a cluster once enough lines are whole; where it stopped.
  std::size_t emitWordBroken(Range word) {
    for (Scanner scan(s_, word.begin); scan.position() < word.end;) {
      if (broken_ >= limit_) return scan.position();
      Unit u = scan.next();
      if (u.cells > 0 && col_ > margin_ && col_ + u.cells > cells_) lineBreak();
      append({u.begin, u.end});
      col_ += u.cells;
    }
    return word.end;
  }

  void append(Range r) { out_.append(s_.substr(r.begin, r.end - r.begin)); }

  // A line the wrap breaks: the next goes on under the indentation.
  void lineBreak() {
    endLine();
    out_.append(static_cast<std::size_t>(hang_), ' ');
    col_ = margin_ = hang_;
  }

  // A line feed of the text: the line after it (from `pos`) starts afresh.
  void lineFeed(std::size_t pos) {
    endLine();
    col_ = margin_ = 0;
    hang_ = hangAt(pos);
  }

  void endLine() {
    if (keep_) {
      out_.push_back('\n');
    } else {
      out_.clear();
    }
    lineStart_ = out_.size();
    ++broken_;
  }

  int hangAt(std::size_t pos) const { return indent_ ? hangingIndent(s_.substr(pos), cells_) : 0; }

  std::string_view s_;
  int cells_;
  std::string& out_;
  bool indent_;
  int col_ = 0;
  int margin_ = 0;  // cells of indentation the current line starts with
  int hang_ = 0;    // cells of indentation the lines the wrap breaks start with
  bool keep_ = true;
  std::size_t lineStart_ = 0;  // where the current line begins in out_
  std::size_t broken_ = 0;     // lines made whole
  std::size_t limit_ = 0;
};

}  // namespace

// A width below one cell is taken as one.
std::string wrap(std::string_view s, int cells, Hang hang) {
  if (cells < 1) cells = 1;
  std::string out;
  out.reserve(s.size() + s.size() / static_cast<std::size_t>(cells) + 1);
  Wrapper(s, cells, out, hang).run();
  return out;
}

std::size_t wrapLines(std::string_view s, int cells, WrapMark& mark, std::size_t lines, std::string* out,
                      Hang hang) {
  if (cells < 1) cells = 1;
  std::string dropped;
  return Wrapper(s, cells, out != nullptr ? *out : dropped, hang).resume(mark, lines, out != nullptr);
}

// Reads no further than half the width past the line's start. Two cells are
// left at least, so a wide cluster fits after the indentation.
int hangingIndent(std::string_view line, int cells) {
  int indent = 0;
  for (char c : line) {
    if (c == ' ') {
      ++indent;
    } else if (c == '\t') {
      indent += tabStop - indent % tabStop;
    } else {
      break;
    }
    if (2 * indent > cells || cells - indent < 2) return 0;
  }
  return indent;
}

}  // namespace text
