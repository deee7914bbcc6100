// Wrapping the preview on demand, and the shared text that keeps the wrap.
#include "wizard/preview_text.hpp"

#include <algorithm>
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

wrappedLines::wrappedLines(std::shared_ptr<const sourceLines> source, int cells)
    : source_(std::move(source)), cells_(cells) {}

void wrappedLines::extend(std::size_t want) const {
  const sourceLines& source = *source_;
  const auto width = static_cast<std::size_t>(std::max(cells_, 1));
  // Each line of the text wraps on its own: the wrap starts every line feed
  // afresh.
  while (next_ < source.count() && total_ <= want) {
    const std::size_t s = next_++;
    const std::string_view text = source.line(s);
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
    wrapped_.push_back({s, total_, pieces_.size() - at, at});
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
  if (i < w.first + w.lines) return pieces_[w.at + (i - w.first)];
  return source_->line(w.source + 1 + (i - w.first - w.lines));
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
