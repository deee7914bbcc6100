// The rows of the selection stages, and the way back from ticks to the selection.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "wizard/model.hpp"

namespace wizard {
namespace {

constexpr std::string_view devicePrefix = "device:";
constexpr std::string_view flatpakPrefix = "flatpak:";
constexpr std::string_view servicePrefix = "service:";
// Only these services are offered, in this order, whatever else the catalogue holds.
constexpr std::array<std::string_view, 4> offeredServices = {"audio", "network", "bluetooth", "power"};

// The pieces one after another, in a string of exactly their size: a long
// list keeps one label per row, and chained `+` would leave each with up to
// twice the room it needs.
std::string joined(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (std::string_view piece : pieces) out += piece;
  return out;
}

void presetRows(model& m) {
  const records::selection& s = m.selection;
  m.rows.push_back({"stock", "Stock — binary kernel, portable build settings", s.Profile == "stock"});
  m.rows.push_back({"qel-ryzen", "Qel's Ryzen — current Zen 5 tuning, custom + binary fallback",
                    s.Profile == "qel-ryzen"});
  if (s.Profile == "qel-ryzen") m.cursor = 1;
  if (!m.catalog.Devices) return;
  // std::map orders its keys by bytes already.
  for (const auto& [name, preset] : *m.catalog.Devices) {
    bool ticked = s.Name == name;
    if (ticked) {
      for (row& earlier : m.rows) earlier.checked = false;
      m.cursor = static_cast<int>(m.rows.size());
    }
    m.rows.push_back({joined({devicePrefix, name}), joined({"Device: ", name, " (", preset.Profile, ")"}), ticked});
  }
}

void sectionRows(model& m) {
  if (!m.catalog.Groups) return;
  for (const std::string& group : *m.catalog.Groups) {
    std::string label = group == "tidewm" ? group + " (optional)" : group;
    m.rows.push_back({group, std::move(label), contains(m.selection.Groups, group)});
  }
}

void configRows(model& m) {
  if (!m.catalog.Configs) return;
  for (const auto& [name, entry] : *m.catalog.Configs) {
    if (name == "autostart") continue;  // offered on the kernel stage instead
    m.rows.push_back({name, entry.Label, contains(m.selection.Configs, name)});
  }
}

std::string extraLabel(const records::catalog& c, const std::string& name) {
  if (!c.Extras) return {};
  auto found = c.Extras->find(name);
  return found == c.Extras->end() ? std::string() : found->second;
}

void kernelRows(model& m) {
  const records::selection& s = m.selection;
  m.rows.push_back({"binary", "Kernel: generic binary", s.Kernel == "binary"});
  m.rows.push_back({"custom", "Kernel: custom + generic binary fallback", s.Kernel == "custom"});
  m.rows.push_back({"keep", "Bootloader: keep existing", s.Bootloader == "keep"});
  m.rows.push_back({"limine", "Bootloader: optional Limine", s.Bootloader == "limine"});
  m.rows.push_back({"grub", "Bootloader: optional GRUB", s.Bootloader == "grub"});
  for (std::string_view extra : offeredExtras) {
    std::string id(extra);
    m.rows.push_back({id, extraLabel(m.catalog, id), contains(s.Extras, id)});
  }
  m.rows.push_back({"autostart", "Optional app autostart", contains(s.Configs, "autostart")});
  m.rows.push_back({"firefox", "Optional Firefox-Privacy setup", s.Firefox});
  m.rows.push_back({"spotify", "Optional Spotify customization script (stock by default)", s.Spotify});
}

void flatpakRows(model& m) {
  // Sized once: growing a long list by doubling would hold two copies at a time.
  m.rows.reserve((m.catalog.Flatpaks ? m.catalog.Flatpaks->size() : 0) + offeredServices.size());
  if (m.catalog.Flatpaks) {
    for (const auto& [id, option] : *m.catalog.Flatpaks) {
      m.rows.push_back({joined({flatpakPrefix, id}), joined({"Flatpak: ", option.Label, " (", option.Group, ")"}),
                        contains(m.selection.Flatpaks, id)});
    }
  }
  if (!m.catalog.Services) return;
  for (std::string_view service : offeredServices) {
    auto found = m.catalog.Services->find(std::string(service));
    if (found == m.catalog.Services->end()) continue;
    m.rows.push_back({joined({servicePrefix, service}), found->second.Label,
                      contains(m.selection.Services, found->first)});
  }
}

bool ticked(const model& m, std::string_view id) {
  for (const row& r : m.rows)
    if (r.id == id) return r.checked;
  return false;
}

// The ids of the ticked rows that begin with `prefix`, without it.
std::vector<std::string> tickedWithPrefix(const model& m, std::string_view prefix) {
  std::vector<std::string> out;
  for (const row& r : m.rows) {
    if (r.checked && std::string_view(r.id).starts_with(prefix)) out.push_back(r.id.substr(prefix.size()));
  }
  return out;
}

void rememberKernel(model& m) {
  records::selection& s = m.selection;
  std::vector<std::string> extras;
  for (const row& r : m.rows) {
    bool isExtraRow = r.id == offeredExtras[0] || r.id == offeredExtras[1] || r.id == offeredExtras[2];
    if (r.checked && isExtraRow && m.catalog.Extras && m.catalog.Extras->contains(r.id)) extras.push_back(r.id);
  }
  s.Extras = std::move(extras);
  for (const row& r : m.rows) {
    if (!r.checked) continue;
    if (r.id == "binary" || r.id == "custom") s.Kernel = r.id;
    if (r.id == "keep" || r.id == "limine" || r.id == "grub") s.Bootloader = r.id;
  }
  s.Firefox = ticked(m, "firefox");
  s.Spotify = ticked(m, "spotify");
  std::vector<std::string> configs;
  if (s.Configs) {
    for (const std::string& name : *s.Configs)
      if (name != "autostart") configs.push_back(name);
  }
  if (ticked(m, "autostart")) configs.push_back("autostart");
  s.Configs = std::move(configs);
}

}  // namespace

void prepare(model& m) {
  m.cursor = 0;
  m.scroll = 0;
  m.rows.clear();
  switch (m.stage) {
    case stagePreset: presetRows(m); break;
    case stageSections: sectionRows(m); break;
    case stageConfigs: configRows(m); break;
    case stageKernel: kernelRows(m); break;
    case stageFlatpaks: flatpakRows(m); break;
    default: break;
  }
}

void remember(model& m) {
  records::selection& s = m.selection;
  switch (m.stage) {
    case stageSections:
      s.Groups = tickedWithPrefix(m, "");
      break;
    case stageConfigs: {
      bool hadAutostart = contains(s.Configs, "autostart");
      std::vector<std::string> configs = tickedWithPrefix(m, "");
      if (hadAutostart) configs.push_back("autostart");
      s.Configs = std::move(configs);
      break;
    }
    case stageKernel:
      rememberKernel(m);
      break;
    case stageFlatpaks:
      s.Flatpaks = tickedWithPrefix(m, flatpakPrefix);
      s.Services = tickedWithPrefix(m, servicePrefix);
      break;
    default:
      break;
  }
}

}  // namespace wizard
