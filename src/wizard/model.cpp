// Stage titles, the preset choice and the wrapped preview.
#include "wizard/model.hpp"

#include <algorithm>
#include <array>

#include "text/text.hpp"

namespace wizard {

std::string_view stageTitle(int stage) {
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
  if (stage < 0 || stage >= static_cast<int>(titles.size())) return {};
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

std::vector<std::string> previewLines(const model& m) {
  int w = m.width;
  if (w == 0) w = 80;
  if (w < 10) w = 10;
  std::string wrapped = text::wrap(m.preview, w - 4);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = wrapped.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(wrapped.substr(start));
      return lines;
    }
    lines.push_back(wrapped.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace wizard
