// Stage titles, the preset choice and the wrapped preview.
#include "wizard/model.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <ostream>

#include "text/text.hpp"

namespace wizard {

std::string_view stageTitle(Stage stage) {
  static constexpr std::array<std::string_view, 11> titles = {
      "Preset",
      "Package sections",
      "Optional app configs",
      "Kernel, bootloader and extras",
      "Flatpaks and optional services",
      "Final preview",
      "Config backups",
      "Restore backup preview",
      "Pending config updates",
      "Config update diff",
      "Save device preset",
  };
  return titles[static_cast<std::size_t>(stage)];
}

bool contains(const records::TextList& list, std::string_view item) {
  if (!list) return false;
  return std::find(list->begin(), list->end(), item) != list->end();
}

void choosePreset(model& m) {
  if (m.cursor < 0 || m.cursor >= static_cast<int>(m.rows.size())) return;
  const std::string& id = m.rows[static_cast<std::size_t>(m.cursor)].id;
  if (id == "stock") {
    m.selection = m.catalog.Stock;
    return;
  }
  if (id == "qel-ryzen") {
    m.selection = m.catalog.Ryzen;
    return;
  }
  std::string_view name = id;
  constexpr std::string_view prefix = "device:";
  if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
  m.selection = records::selection{};
  if (!m.catalog.Devices) return;
  auto found = m.catalog.Devices->find(std::string(name));
  if (found != m.catalog.Devices->end()) m.selection = found->second;
}

wrappedLines::wrappedLines(std::shared_ptr<const std::string> text, int cells, std::size_t expected)
    : text_(std::move(text)), cells_(cells) {
  lines_.reserve(expected);
}

std::size_t wrappedLines::known() const {
  std::lock_guard<std::mutex> hold(lock_);
  return lines_.size();
}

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

void wrappedLines::extend(std::size_t want) const {
  const std::string& text = *text_;
  // Each line of the text wraps on its own: the wrap starts every line feed
  // afresh.
  while (!whole_ && lines_.size() <= want) {
    std::size_t end = text.find('\n', next_);
    if (end == std::string::npos) {
      end = text.size();
      whole_ = true;
    }
    const std::string_view source = std::string_view(text).substr(next_, end - next_);
    next_ = end + 1;
    if (printableAscii(source)) {
      wrapAscii(source, cells_, lines_);
      continue;
    }
    const std::string_view wrapped = wrapped_.emplace_back(text::wrap(source, cells_));
    std::size_t start = 0;
    for (std::size_t at = wrapped.find('\n'); at != std::string_view::npos; at = wrapped.find('\n', start)) {
      lines_.push_back(wrapped.substr(start, at - start));
      start = at + 1;
    }
    lines_.push_back(wrapped.substr(start));
  }
}

std::size_t wrappedLines::count() const { return countUpTo(static_cast<std::size_t>(-1)); }

std::size_t wrappedLines::countUpTo(std::size_t limit) const {
  std::lock_guard<std::mutex> hold(lock_);
  extend(limit == 0 ? 0 : limit - 1);
  return std::min(lines_.size(), limit);
}

std::string_view wrappedLines::line(std::size_t i) const {
  std::lock_guard<std::mutex> hold(lock_);
  extend(i);
  return lines_[i];
}

struct previewText::body {
  explicit body(std::string t) : text(std::make_shared<const std::string>(std::move(t))) {}
  const std::shared_ptr<const std::string> text;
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
  if (!body_) return std::make_shared<const wrappedLines>(std::make_shared<const std::string>(), cells);
  std::lock_guard<std::mutex> hold(body_->lock);
  if (!body_->lines || body_->lines->cells() != cells) {
    // A little more than the last wrap had: a narrower one has more lines.
    const std::size_t expected = body_->lines ? body_->lines->known() + body_->lines->known() / 4 : 0;
    body_->lines.reset();  // its memory is free for the next one
    body_->lines = std::make_shared<const wrappedLines>(body_->text, cells, expected);
  }
  return body_->lines;
}

bool operator==(const previewText& a, const previewText& b) {
  return a.body_ == b.body_ || a.str() == b.str();
}

std::ostream& operator<<(std::ostream& out, const previewText& text) { return out << text.str(); }

std::shared_ptr<const wrappedLines> previewWrapped(const model& m) {
  int w = m.width;
  if (w == 0) w = 80;
  if (w < 10) w = 10;
  return m.preview.wrapped(w - 4);
}

std::vector<std::string> previewLines(const model& m) {
  std::shared_ptr<const wrappedLines> wrapped = previewWrapped(m);
  std::vector<std::string> lines;
  lines.reserve(wrapped->count());
  for (std::size_t i = 0; i < wrapped->count(); ++i) lines.emplace_back(wrapped->line(i));
  return lines;
}

}  // namespace wizard
