// Wrapping the preview on demand, and the shared text that keeps the wrap.
#include "wizard/preview_text.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <ostream>

#include "text/text.hpp"

namespace wizard {

namespace {

bool printableAscii(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// The word wrap of text::wrap for a line of printable ASCII, where every
// character is one cell and only the space is white space: the same lines,
// as views into `line`, without scanning for graphemes. Plans are mostly
// such lines, and a resize far down a long plan wraps everything above.
void wrapAscii(std::string_view line, int cells, std::vector<std::string_view>& out) {
  const std::size_t width = static_cast<std::size_t>(std::max(cells, 1));
  const std::size_t n = line.size();
  std::size_t pos = 0, start = 0, col = 0;
  while (pos < n) {
    const std::size_t gap = pos;
    while (pos < n && line[pos] == ' ') ++pos;
    if (pos == n) {  // white space at the end: as much as fits
      out.push_back(line.substr(start, gap + std::min(pos - gap, width - col) - start));
      return;
    }
    // A word ends before a space, or after a run of hyphens that follows
    // some other character of it.
    const std::size_t word = pos;
    bool letters = false;
    while (pos < n && line[pos] != ' ') {
      const char c = line[pos++];
      if (c != '-') {
        letters = true;
      } else if (letters && (pos == n || line[pos] != '-')) {
        break;
      }
    }
    const std::size_t length = pos - word;
    if (col + (word - gap) + length <= width) {
      col += (word - gap) + length;
      continue;
    }
    // The gap is dropped; the word starts the next line, broken where full
    // when it is longer than a whole line.
    if (col > 0) out.push_back(line.substr(start, gap - start));
    start = word;
    col = 0;
    for (std::size_t i = word; i < pos; ++i) {
      if (col == width) {
        out.push_back(line.substr(start, i - start));
        start = i;
        col = 0;
      }
      ++col;
    }
  }
  out.push_back(line.substr(start, n - start));
}

// Whether the word wrap of the plain line `t` may end a line at `e` (0 < e
// <= t.size()): at the end of a word, before white space or at the end of the
// text, or after a run of hyphens that follows some other character of the
// word. Decided from the bytes around `e` alone.
bool breakAt(std::string_view t, std::size_t e) {
  const char before = t[e - 1];
  if (before == ' ') return false;
  if (e == t.size() || t[e] == ' ') return true;
  if (before != '-' || t[e] == '-') return false;
  std::size_t run = e - 1;
  while (run > 0 && t[run - 1] == '-') --run;
  return run > 0 && t[run - 1] != ' ';
}

// One line of wrapAscii's lines of `t`, found from where it starts (`at`, 0
// or a start this gave as `next`) without reading what comes before: the
// greedy wrap ends each line at the last place it may break within the
// width, or where the line is full when there is none. So the lines of a
// long plain line can be made from any line start, and a count of them only
// looks near the end of each line.
struct asciiLine {
  std::size_t begin, end;  // the line, as bytes of `t`
  std::size_t next;        // where the next line starts
  bool last;
};

asciiLine asciiLineAt(std::string_view t, std::size_t at, std::size_t width) {
  const std::size_t n = t.size();
  std::size_t from = at;
  if (at == 0 && n > 0 && t[0] == ' ') {
    // Indentation that leaves no room for the first word is dropped.
    const std::size_t word = t.find_first_not_of(' ');
    if (word == std::string_view::npos) return {0, std::min(n, width), n, true};
    std::size_t end = word + 1;
    while (!breakAt(t, end)) ++end;
    if (end > width) from = word;
  }
  std::size_t end = std::min(from + width, n);
  while (end > from && !breakAt(t, end)) --end;
  if (end == from) return {from, from + width, from + width, false};  // a word longer than a line
  std::size_t next = end;
  while (next < n && t[next] == ' ') ++next;
  // White space at the end of the text: as much as fits.
  if (next == n) return {from, end + std::min(n - end, width - (end - from)), n, true};
  return {from, end, next, false};
}

}  // namespace

sourceLines::sourceLines(std::shared_ptr<const std::string> t) : text(std::move(t)) {
  const std::string_view all = *text;
  for (std::size_t at = 0;;) {
    std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    starts.push_back(at);
    plain.push_back(printableAscii(all.substr(at, end - at)));
    if (end == all.size()) break;
    at = end + 1;
  }
}

std::string_view sourceLines::line(std::size_t i) const {
  const std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : text->size();
  return std::string_view(*text).substr(starts[i], end - starts[i]);
}

struct wrappedLines::longLine {
  std::string_view text;
  bool plain = false;
  bool done = false;
  std::vector<text::WrapMark> marks;  // where each block begins
  text::WrapMark next;                // where the count goes on
  struct block {
    std::string made;  // empty for a plain line: its lines are views of the text
    std::vector<std::string_view> lines;
  };
  std::map<std::size_t, block> blocks;  // made as asked for, then kept
};

wrappedLines::~wrappedLines() = default;

wrappedLines::wrappedLines(std::shared_ptr<const sourceLines> source, int cells, wrapSteps steps)
    : source_(std::move(source)), cells_(cells), steps_(steps) {
  steps_.block = std::max<std::size_t>(steps_.block, 1);
}

bool wrappedLines::countBlock(wrappedSource& w) const {
  longLine& l = *longs_[w.at];
  if (l.done) return false;
  l.marks.push_back(l.next);
  std::size_t made = 0;
  if (l.plain) {
    const auto width = static_cast<std::size_t>(std::max(cells_, 1));
    while (made < steps_.block) {
      const asciiLine line = asciiLineAt(l.text, l.next.pos, width);
      ++made;
      if (line.last) {
        l.done = true;
        break;
      }
      l.next.pos = line.next;
    }
  } else {
    made = text::wrapLines(l.text, cells_, l.next, steps_.block, nullptr);
    l.done = l.next.done;
  }
  w.lines += made;
  total_ += made;
  return true;
}

std::string_view wrappedLines::longLineAt(const wrappedSource& w, std::size_t k) const {
  longLine& l = *longs_[w.at];
  const std::size_t number = k / steps_.block;
  auto [found, isNew] = l.blocks.try_emplace(number);
  longLine::block& b = found->second;
  if (isNew) {
    // Made in place: the lines are views of the block's own text.
    text::WrapMark mark = l.marks[number];
    if (l.plain) {
      const auto width = static_cast<std::size_t>(std::max(cells_, 1));
      for (std::size_t i = 0; i < steps_.block; ++i) {
        const asciiLine line = asciiLineAt(l.text, mark.pos, width);
        b.lines.push_back(l.text.substr(line.begin, line.end - line.begin));
        if (line.last) break;
        mark.pos = line.next;
      }
    } else {
      const std::size_t made = text::wrapLines(l.text, cells_, mark, steps_.block, &b.made);
      const std::string_view all = b.made;
      for (std::size_t start = 0; b.lines.size() < made;) {
        const std::size_t end = std::min(all.find('\n', start), all.size());
        b.lines.push_back(all.substr(start, end - start));
        start = end + 1;
      }
    }
  }
  return b.lines[k % steps_.block];
}

void wrappedLines::extend(std::size_t want) const {
  const sourceLines& source = *source_;
  const auto width = static_cast<std::size_t>(std::max(cells_, 1));
  // Each line of the text wraps on its own: the wrap starts every line feed
  // afresh. A long line is counted a block at a time, as far as asked.
  while (total_ <= want) {
    if (!wrapped_.empty() && wrapped_.back().isLong && countBlock(wrapped_.back())) continue;
    if (next_ >= source.count()) break;
    const std::size_t s = next_++;
    const std::string_view text = source.line(s);
    if (text.size() > steps_.longLine) {
      longLine& l = *longs_.emplace_back(std::make_unique<longLine>());
      l.text = text;
      l.plain = source.plain[s];
      wrapped_.push_back({s, total_, 0, longs_.size() - 1, true});
      continue;
    }
    if (source.plain[s] && text.size() <= width) {
      ++total_;
      continue;
    }
    const std::size_t at = pieces_.size();
    if (source.plain[s]) {
      wrapAscii(text, cells_, pieces_);
    } else {
      const std::string_view made = made_.emplace_back(text::wrap(text, cells_));
      std::size_t start = 0;
      for (std::size_t end = made.find('\n'); end != std::string_view::npos; end = made.find('\n', start)) {
        pieces_.push_back(made.substr(start, end - start));
        start = end + 1;
      }
      pieces_.push_back(made.substr(start));
    }
    wrapped_.push_back({s, total_, pieces_.size() - at, at, false});
    total_ += pieces_.size() - at;
  }
}

std::size_t wrappedLines::count() const { return countUpTo(static_cast<std::size_t>(-1)); }

std::size_t wrappedLines::countUpTo(std::size_t limit) const {
  std::lock_guard<std::mutex> hold(lock_);
  extend(limit == 0 ? 0 : limit - 1);
  return std::min(total_, limit);
}

std::string_view wrappedLines::line(std::size_t i) const {
  std::lock_guard<std::mutex> hold(lock_);
  extend(i);
  // The last line of the text at or before `i` that wrapped into others; the
  // lines after it are plain lines that fit, one each.
  auto after = std::upper_bound(wrapped_.begin(), wrapped_.end(), i,
                                [](std::size_t index, const wrappedSource& w) { return index < w.first; });
  if (after == wrapped_.begin()) return source_->line(i);
  const wrappedSource& w = *(after - 1);
  if (i < w.first + w.lines) return w.isLong ? longLineAt(w, i - w.first) : pieces_[w.at + (i - w.first)];
  return source_->line(w.source + 1 + (i - w.first - w.lines));
}

std::size_t wrappedLines::sourceOf(std::size_t i) const {
  std::lock_guard<std::mutex> hold(lock_);
  extend(i);
  auto after = std::upper_bound(wrapped_.begin(), wrapped_.end(), i,
                                [](std::size_t index, const wrappedSource& w) { return index < w.first; });
  if (after == wrapped_.begin()) return i;
  const wrappedSource& w = *(after - 1);
  if (i < w.first + w.lines) return w.source;
  return w.source + 1 + (i - w.first - w.lines);
}

struct previewText::body {
  explicit body(std::string t) : text(std::make_shared<const std::string>(std::move(t))) {}
  const std::shared_ptr<const std::string> text;
  std::shared_ptr<const sourceLines> lineIndex;  // made with the first wrap
  // Copies of the model on other threads share this body.
  std::mutex lock;
  std::shared_ptr<const wrappedLines> lines;
};

previewText::previewText(std::string text) {
  if (!text.empty()) body_ = std::make_shared<body>(std::move(text));
}

const std::string& previewText::str() const {
  static const std::string none;
  return body_ ? *body_->text : none;
}

std::shared_ptr<const wrappedLines> previewText::wrapped(int cells) const {
  if (!body_) {
    static const auto none = std::make_shared<const sourceLines>(std::make_shared<const std::string>());
    return std::make_shared<const wrappedLines>(none, cells);
  }
  std::lock_guard<std::mutex> hold(body_->lock);
  if (!body_->lineIndex) body_->lineIndex = std::make_shared<const sourceLines>(body_->text);
  if (!body_->lines || body_->lines->cells() != cells)
    body_->lines = std::make_shared<const wrappedLines>(body_->lineIndex, cells);
  return body_->lines;
}

bool operator==(const previewText& a, const previewText& b) {
  return a.body_ == b.body_ || a.str() == b.str();
}

std::ostream& operator<<(std::ostream& out, const previewText& text) { return out << text.str(); }

}  // namespace wizard
