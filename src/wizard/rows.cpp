// The rows of the selection stages, built from what the catalogue offers, and
// the way back from ticks to the selection.
#include <initializer_list>
#include <string>
#include <string_view>

#include "records/offers.hpp"
#include "wizard/actions.hpp"
#include "wizard/model.hpp"

namespace wizard {
namespace {

// Row ids of the rows that share a stage with others of another kind.
constexpr std::string_view devicePrefix = "device:";
constexpr std::string_view flatpakPrefix = "flatpak:";
constexpr std::string_view servicePrefix = "service:";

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

void presetRows(model& m, const records::offerTable& offers) {
  const records::selection& s = m.selection;
  for (const records::presetOffer& p : offers.presets) {
    const bool ticked = s.Profile == p.id;
    // Ids are unique, so at most one preset row is ticked; the cursor stands on it.
    if (ticked) m.cursor = static_cast<int>(m.rows.size());
    // Without a declaration the labels are our own text; a declared one is the catalogue's.
    m.rows.push_back({p.id, m.catalog.Offers ? p.label : ownText(p.label, m.glyphs), ticked, RowKind::preset, p.id});
  }
  if (!m.catalog.Devices) return;
  // std::map orders its keys by bytes already.
  for (const auto& [name, preset] : *m.catalog.Devices) {
    bool ticked = s.Name == name;
    if (ticked) {
      for (row& earlier : m.rows) earlier.checked = false;
      m.cursor = static_cast<int>(m.rows.size());
    }
    m.rows.push_back({joined({devicePrefix, name}), joined({"Device: ", name, " (", preset.Profile, ")"}), ticked,
                      RowKind::device, name});
  }
}

void sectionRows(model& m, const records::offerTable& offers) {
  if (!m.catalog.Groups) return;
  for (const std::string& group : *m.catalog.Groups) {
    auto label = offers.groupLabels.find(group);
    m.rows.push_back({group, label != offers.groupLabels.end() ? label->second : group,
                      contains(m.selection.Groups, group), RowKind::group, group});
  }
}

// Without a declared order, by key; the autostart config is a switch of the
// kernel stage instead.
void configRows(model& m, const records::offerTable& offers) {
  for (const std::string& name : offers.configs) {
    m.rows.push_back({name, m.catalog.Configs->at(name).Label, contains(m.selection.Configs, name), RowKind::config, name});
  }
}

bool switchedOn(const records::selection& s, records::Switch which) {
  switch (which) {
    case records::Switch::autostart: return contains(s.Configs, records::autostartConfig);
    case records::Switch::firefoxPrivacy: return s.Firefox;
    case records::Switch::spotifyCustom: return s.Spotify;
  }
  return false;
}

void kernelRows(model& m, const records::offerTable& offers) {
  const records::selection& s = m.selection;
  for (const records::offerRow& k : offers.kernels) {
    m.rows.push_back({k.id, k.label, s.Kernel == k.id, RowKind::kernel, k.id});
  }
  for (const records::offerRow& b : offers.bootloaders) {
    m.rows.push_back({b.id, b.label, s.Bootloader == b.id, RowKind::bootloader, b.id});
  }
  if (offers.extras) {
    for (const records::offerRow& e : *offers.extras) {
      m.rows.push_back({e.id, e.label, contains(s.Extras, e.id), RowKind::extra, e.id});
    }
  }
  for (const records::switchOffer& t : offers.switches) {
    const records::knownSwitch& known = records::knownSwitchOf(t.which);
    m.rows.push_back({std::string(known.rowID), t.label, switchedOn(s, t.which), RowKind::toggle, std::string(known.id)});
  }
}

void flatpakRows(model& m, const records::offerTable& offers) {
  const std::size_t services = offers.services ? offers.services->size() : 0;
  // Sized once: growing a long list by doubling would hold two copies at a time.
  m.rows.reserve((m.catalog.Flatpaks ? m.catalog.Flatpaks->size() : 0) + services);
  if (m.catalog.Flatpaks) {
    for (const auto& [id, option] : *m.catalog.Flatpaks) {
      m.rows.push_back({joined({flatpakPrefix, id}), joined({"Flatpak: ", option.Label, " (", option.Group, ")"}),
                        contains(m.selection.Flatpaks, id), RowKind::flatpak, id});
    }
  }
  if (!offers.services) return;
  for (const records::offerRow& service : *offers.services) {
    m.rows.push_back({joined({servicePrefix, service.id}), service.label, contains(m.selection.Services, service.id),
                      RowKind::service, service.id});
  }
}

// The keys of the ticked rows of `kind`, in row order.
std::vector<std::string> tickedKeys(const model& m, RowKind kind) {
  std::vector<std::string> out;
  for (const row& r : m.rows) {
    if (r.checked && r.kind == kind) out.push_back(r.key);
  }
  return out;
}

bool toggleTicked(const model& m, records::Switch which) {
  const std::string_view id = records::knownSwitchOf(which).id;
  for (const row& r : m.rows) {
    if (r.kind == RowKind::toggle && r.key == id) return r.checked;
  }
  return false;
}

void rememberKernel(model& m, const records::offerTable& offers) {
  records::selection& s = m.selection;
  if (offers.extras) {
    // An extra the catalogue lacks has a row in the default offers, but no value.
    std::vector<std::string> extras;
    for (std::string& extra : tickedKeys(m, RowKind::extra)) {
      if (m.catalog.Extras && m.catalog.Extras->contains(extra)) extras.push_back(std::move(extra));
    }
    s.Extras = std::move(extras);
  }
  for (const row& r : m.rows) {
    if (!r.checked) continue;
    if (r.kind == RowKind::kernel) s.Kernel = r.key;
    if (r.kind == RowKind::bootloader) s.Bootloader = r.key;
  }
  for (const records::switchOffer& t : offers.switches) {
    const bool on = toggleTicked(m, t.which);
    switch (t.which) {
      case records::Switch::firefoxPrivacy: s.Firefox = on; break;
      case records::Switch::spotifyCustom: s.Spotify = on; break;
      case records::Switch::autostart: {
        std::vector<std::string> configs;
        if (s.Configs) {
          for (const std::string& name : *s.Configs)
            if (name != records::autostartConfig) configs.push_back(name);
        }
        if (on) configs.emplace_back(records::autostartConfig);
        s.Configs = std::move(configs);
        break;
      }
    }
  }
}

}  // namespace

bool workflowOffered(const records::catalog& c, Workflow workflow) {
  if (!c.Offers) return true;
  switch (workflow) {
    case Workflow::flatpaks: return c.Flatpaks && !c.Flatpaks->empty();
    // As the declared offers read them: a part with no entry offers nothing.
    case Workflow::bootloader: return c.Offers->Bootloaders && !c.Offers->Bootloaders->empty();
    case Workflow::services: return c.Offers->Services && !c.Offers->Services->empty();
    default: return true;
  }
}

void prepare(model& m) {
  m.cursor = 0;
  m.scroll = 0;
  m.rows.clear();
  // A filter belongs to the rows it was typed over.
  m.filter = {};
  switch (m.stage) {
    case stagePreset: presetRows(m, records::offersOf(m.catalog)); break;
    case stageSections: sectionRows(m, records::offersOf(m.catalog)); break;
    case stageConfigs: configRows(m, records::offersOf(m.catalog)); break;
    case stageKernel: kernelRows(m, records::offersOf(m.catalog)); break;
    case stageFlatpaks: flatpakRows(m, records::offersOf(m.catalog)); break;
    default: break;
  }
}

void remember(model& m) {
  records::selection& s = m.selection;
  switch (m.stage) {
    case stageSections:
      s.Groups = tickedKeys(m, RowKind::group);
      break;
    case stageConfigs: {
      bool hadAutostart = contains(s.Configs, records::autostartConfig);
      std::vector<std::string> configs = tickedKeys(m, RowKind::config);
      if (hadAutostart) configs.emplace_back(records::autostartConfig);
      s.Configs = std::move(configs);
      break;
    }
    case stageKernel:
      rememberKernel(m, records::offersOf(m.catalog));
      break;
    case stageFlatpaks:
      s.Flatpaks = tickedKeys(m, RowKind::flatpak);
      if (records::offersOf(m.catalog).services) s.Services = tickedKeys(m, RowKind::service);
      break;
    default:
      break;
  }
}

}  // namespace wizard
