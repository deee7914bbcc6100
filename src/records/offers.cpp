// The effective offers of a catalogue: its declaration resolved against it, or
// the default declaration built from it.
#include "records/offers.hpp"

#include <algorithm>
#include <set>

namespace records {
namespace {

// Returns an empty label when there is no extras map or the id is not in it.
std::string labelIn(const Map<std::string>& extras, const std::string& id) {
  if (!extras) return {};
  auto found = extras->find(id);
  return found == extras->end() ? std::string() : found->second;
}

// Same as above for services, except that the label is the option's Label field.
std::string labelIn(const Map<setupOption>& services, const std::string& id) {
  if (!services) return {};
  auto found = services->find(id);
  return found == services->end() ? std::string() : found->second.Label;
}

// An absent list gives no rows. A choice without a label gets an empty one.
std::vector<offerRow> choices(const std::optional<std::vector<offeredChoice>>& declared) {
  std::vector<offerRow> out;
  if (!declared) return out;
  for (const offeredChoice& c : *declared) out.push_back({c.ID, c.Label.value_or("")});
  return out;
}

// A list part offers something only when it holds an entry.
bool some(const TextList& list) { return list && !list->empty(); }

// The config rows: the declared ones in their order, then the rest by key.
std::vector<std::string> configOrder(const catalog& c, const TextList& declared) {
  // The autostart config never becomes a row. Declared keys that the catalogue lacks, or that
  // repeat, are dropped. With configs a, b, c and declared [c, x, c], the rows are c, then a and b
  // in the map's order.
  std::vector<std::string> out;
  if (!c.Configs) return out;
  out.reserve(c.Configs->size());
  std::set<std::string_view> named;
  if (declared) {
    for (const std::string& key : *declared) {
      if (key != autostartConfig && c.Configs->contains(key) && named.insert(key).second) out.push_back(key);
    }
  }
  for (const auto& [key, entry] : *c.Configs) {
    if (key != autostartConfig && !named.contains(key)) out.push_back(key);
  }
  return out;
}

// Builds the table from the declaration without validating it; offerErrors reports those problems.
// A preset without a selection gets an empty selection.
offerTable declaredTable(const catalog& c, const offers& o) {
  offerTable t;
  t.declared = true;
  if (o.Presets) {
    for (const offeredPreset& p : *o.Presets) t.presets.push_back({p.ID, p.Label, p.Selection.value_or(selection{})});
  }
  t.configs = configOrder(c, o.Configs);
  if (o.Titles) t.titles = *o.Titles;
  if (o.GroupLabels) t.groupLabels = *o.GroupLabels;
  t.kernels = choices(o.Kernels);
  t.bootloaders = choices(o.Bootloaders);
  // The kept bootloader is copied only when at least one bootloader row exists.
  if (!t.bootloaders.empty()) t.keepBootloader = o.KeepBootloader;
  // extras is filled only when the declaration lists at least one extra. A label is empty for an
  // id the catalogue lacks.
  if (some(o.Extras)) {
    t.extras.emplace();
    for (const std::string& id : *o.Extras) t.extras->push_back({id, labelIn(c.Extras, id)});
  }
  if (o.Switches) {
    for (const offeredChoice& s : *o.Switches) {
      // Ids that name no known switch are dropped without a trace. A missing label falls back to
      // the known switch's own label.
      if (const knownSwitch* known = switchNamed(s.ID)) {
        t.switches.push_back({known->which, s.Label.value_or(std::string(known->label))});
      }
    }
  }
  if (some(o.Services)) {
    t.services.emplace();
    for (const std::string& id : *o.Services) t.services->push_back({id, labelIn(c.Services, id)});
  }
  return t;
}

// Each default preset's selection is read from the catalogue member its pointer names. Every
// default extra is listed, even one the catalogue lacks (with an empty label). A default service
// is listed only if the catalogue holds it.
offerTable defaultTable(const catalog& c) {
  offerTable t;
  for (const defaults::preset& p : defaults::presets) {
    t.presets.push_back({std::string(p.id), std::string(p.label), c.*p.from});
  }
  for (const defaults::choice& g : defaults::groupLabels) t.groupLabels.emplace(g.id, g.label);
  t.configs = configOrder(c, std::nullopt);
  for (const defaults::choice& k : defaults::kernels) t.kernels.push_back({std::string(k.id), std::string(k.label)});
  for (const defaults::choice& b : defaults::bootloaders) {
    t.bootloaders.push_back({std::string(b.id), std::string(b.label)});
  }
  t.keepBootloader = std::string(defaults::keepBootloader);
  t.extras.emplace();
  for (std::string_view extra : defaults::extras) {
    std::string id(extra);
    std::string label = labelIn(c.Extras, id);
    t.extras->push_back({std::move(id), std::move(label)});
  }
  for (const knownSwitch& s : knownSwitches) t.switches.push_back({s.which, std::string(s.label)});
  t.services.emplace();
  for (std::string_view service : defaults::services) {
    std::string id(service);
    if (c.Services && c.Services->contains(id)) {
      std::string label = labelIn(c.Services, id);
      t.services->push_back({std::move(id), std::move(label)});
    }
  }
  return t;
}

}  // namespace

// Whether a declaration exists decides everything. A declaration, even an empty one, replaces the
// defaults entirely.
offerTable offersOf(const catalog& c) { return c.Offers ? declaredTable(c, *c.Offers) : defaultTable(c); }

// With a declaration, only its presets are searched and the defaults are never consulted. When ids
// repeat, the first match wins, and a preset without a selection yields an empty one.
std::optional<selection> presetNamed(const catalog& c, std::string_view id) {
  if (c.Offers) {
    if (!c.Offers->Presets) return std::nullopt;
    for (const offeredPreset& p : *c.Offers->Presets) {
      if (p.ID == id) return p.Selection.value_or(selection{});
    }
    return std::nullopt;
  }
  for (const defaults::preset& p : defaults::presets) {
    if (p.id == id) return c.*p.from;
  }
  return std::nullopt;
}

// With a declaration but no presets, the result is an empty selection. Without a declaration, it
// is the catalogue member named by the first default preset.
selection firstPreset(const catalog& c) {
  if (!c.Offers) return c.*defaults::presets.front().from;
  const auto& presets = c.Offers->Presets;
  return presets && !presets->empty() ? presets->front().Selection.value_or(selection{}) : selection{};
}

bool restoresProfile(const catalog& c, std::string_view profile) {
  if (!c.Offers) {
    return std::any_of(defaults::presets.begin(), defaults::presets.end(),
                       [&](const defaults::preset& p) { return p.id == profile; });
  }
  const auto& presets = c.Offers->Presets;
  return presets && std::any_of(presets->begin(), presets->end(),
                                [&](const offeredPreset& p) { return p.ID == profile; });
}

// Without a declaration, any bootloader other than the default kept one counts as a change. With
// bootloaders declared but none marked to keep, every selection counts as a change.
bool changesBootloader(const catalog& c, const selection& s) {
  if (!c.Offers) return s.Bootloader != defaults::keepBootloader;
  const auto& bootloaders = c.Offers->Bootloaders;
  // Not offered: the bootloader is none of the wizard's business.
  if (!bootloaders || bootloaders->empty()) return false;
  const std::optional<std::string>& keep = c.Offers->KeepBootloader;
  return !keep || s.Bootloader != *keep;
}

// Lists unheld names kind by kind in the order of the calls below, and within each kind in the
// selection's order. Groups are searched in a list, the other kinds by map key. If a catalogue
// part is absent, every name of that kind is unheld.
std::vector<unheldName> namesNotHeld(const catalog& c, const selection& s) {
  std::vector<unheldName> out;
  auto each = [&](const TextList& list, std::string_view kind, std::string_view part, auto holds) {
    if (!list) return;
    for (const std::string& name : *list) {
      if (!holds(name)) out.push_back({kind, part, name});
    }
  };
  auto in = [](const auto& map, const std::string& key) { return map && map->contains(key); };
  each(s.Groups, "group", "groups", [&](const std::string& n) {
    return c.Groups && std::find(c.Groups->begin(), c.Groups->end(), n) != c.Groups->end();
  });
  each(s.Configs, "config", "configs", [&](const std::string& n) { return in(c.Configs, n); });
  each(s.Extras, "extra", "extras", [&](const std::string& n) { return in(c.Extras, n); });
  each(s.Flatpaks, "Flatpak", "flatpaks", [&](const std::string& n) { return in(c.Flatpaks, n); });
  each(s.Services, "service", "services", [&](const std::string& n) { return in(c.Services, n); });
  return out;
}

std::optional<selection> devicePreset(const catalog& c, std::string_view name) {
  if (!c.Devices) return std::nullopt;
  const auto found = c.Devices->find(std::string(name));
  if (found == c.Devices->end()) return std::nullopt;
  selection s = found->second;
  const std::vector<unheldName> unheld = namesNotHeld(c, s);
  if (unheld.empty()) return s;
  // A name is removed only if it was unheld in this same part, so one name can stay in one list
  // and go from another. Groups [a, z] against catalogue groups [a] leave [a].
  auto drop = [&](TextList& list, std::string_view part) {
    if (!list) return;
    std::erase_if(*list, [&](const std::string& n) {
      return std::any_of(unheld.begin(), unheld.end(),
                         [&](const unheldName& u) { return u.part == part && u.name == n; });
    });
  };
  drop(s.Groups, "groups");
  drop(s.Configs, "configs");
  drop(s.Extras, "extras");
  drop(s.Flatpaks, "flatpaks");
  drop(s.Services, "services");
  return s;
}

// Returns the first known switch with this id, or nullptr when none matches.
const knownSwitch* switchNamed(std::string_view id) {
  for (const knownSwitch& s : knownSwitches) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// If no entry has this value, the first known switch is returned.
const knownSwitch& knownSwitchOf(Switch which) {
  for (const knownSwitch& s : knownSwitches) {
    if (s.which == which) return s;
  }
  return knownSwitches.front();
}

}  // namespace records
