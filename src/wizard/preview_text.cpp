// Wrapping the preview on demand, and the shared text that keeps the wrap.
#include "wizard/preview_text.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <ostream>

#include "text/ascii_wrap.hpp"
#include "text/text.hpp"

namespace wizard {

sourceLines::sourceLines(std::shared_ptr<const std::string> t) : text(std::move(t)) {
  const std::string_view all = *text;
  for (std::size_t at = 0;;) {
    std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    starts.push_back(at);
    plain.push_back(text::isPrintableAscii(all.substr(at, end - at)));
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
  if (l.next.done) return false;
  l.marks.push_back(l.next);
  const std::size_t made = text::wrapLineBlock(l.text, l.plain, cells_, l.next, steps_.block, nullptr, nullptr);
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
    // Made in place: the lines are views of the text or of the block's own.
    text::WrapMark mark = l.marks[number];
    text::wrapLineBlock(l.text, l.plain, cells_, mark, steps_.block, &b.made, &b.lines);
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
    // A wrapped line keeps the indentation of the line it goes on, so a
    // wrapped list item stays under its item.
    const std::size_t at = pieces_.size();
    const int hang = source.plain[s] ? text::hangingIndent(text, cells_) : 0;
    if (source.plain[s] && hang == 0) {
      text::wrapAscii(text, cells_, pieces_);
    } else {
      std::string& made = made_.emplace_back();
      if (source.plain[s]) {
        std::vector<std::string_view> parts;
        text::wrapAscii(text, cells_, parts, hang);
        for (std::size_t k = 0; k < parts.size(); ++k) {
          if (k > 0) made.append(1, '\n').append(static_cast<std::size_t>(hang), ' ');
          made.append(parts[k]);
        }
      } else {
        made = text::wrap(text, cells_, text::Hang::indent);
      }
      const std::string_view all = made;
      std::size_t start = 0;
      for (std::size_t end = all.find('\n'); end != std::string_view::npos; end = all.find('\n', start)) {
        pieces_.push_back(all.substr(start, end - start));
        start = end + 1;
      }
      pieces_.push_back(all.substr(start));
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
