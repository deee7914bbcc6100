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

wrappedLines::wrappedLines(std::string wrapped, int cells) : text_(std::move(wrapped)), cells_(cells) {
  starts_.push_back(0);
  for (std::size_t at = text_.find('\n'); at != std::string::npos; at = text_.find('\n', at + 1))
    starts_.push_back(at + 1);
}

std::string_view wrappedLines::line(std::size_t i) const {
  std::size_t start = starts_[i];
  std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] - 1 : text_.size();
  return std::string_view(text_).substr(start, end - start);
}

struct previewText::body {
  explicit body(std::string t) : text(std::move(t)) {}
  const std::string text;
  // Copies of the model on other threads share this body.
  std::mutex lock;
  std::shared_ptr<const wrappedLines> lines;
};

previewText::previewText(std::string text) {
  if (!text.empty()) body_ = std::make_shared<body>(std::move(text));
}

const std::string& previewText::str() const {
  static const std::string none;
  return body_ ? body_->text : none;
}

std::shared_ptr<const wrappedLines> previewText::wrapped(int cells) const {
  if (!body_) return std::make_shared<const wrappedLines>(text::wrap({}, cells), cells);
  std::lock_guard<std::mutex> hold(body_->lock);
  if (!body_->lines || body_->lines->cells() != cells)
    body_->lines = std::make_shared<const wrappedLines>(text::wrap(body_->text, cells), cells);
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
