// The effective offers of a catalogue: its declaration resolved against it, or
// the default declaration built from it.
#include "records/offers.hpp"

#include <algorithm>

namespace records {
namespace {

std::string labelIn(const Map<std::string>& extras, const std::string& id) {
  if (!extras) return {};
  auto found = extras->find(id);
  return found == extras->end() ? std::string() : found->second;
}

std::string labelIn(const Map<setupOption>& services, const std::string& id) {
  if (!services) return {};
  auto found = services->find(id);
  return found == services->end() ? std::string() : found->second.Label;
}

std::vector<offerRow> choices(const std::optional<std::vector<offeredChoice>>& declared) {
  std::vector<offerRow> out;
  if (!declared) return out;
  for (const offeredChoice& c : *declared) out.push_back({c.ID, c.Label.value_or("")});
  return out;
}

// A list part offers something only when it holds an entry.
bool some(const TextList& list) { return list && !list->empty(); }

offerTable declaredTable(const catalog& c, const offers& o) {
  offerTable t;
  t.declared = true;
  if (o.Presets) {
    for (const offeredPreset& p : *o.Presets) t.presets.push_back({p.ID, p.Label, p.Selection});
  }
  if (o.GroupLabels) t.groupLabels = *o.GroupLabels;
  t.kernels = choices(o.Kernels);
  t.bootloaders = choices(o.Bootloaders);
  if (!t.bootloaders.empty()) t.keepBootloader = o.KeepBootloader;
  if (some(o.Extras)) {
    t.extras.emplace();
    for (const std::string& id : *o.Extras) t.extras->push_back({id, labelIn(c.Extras, id)});
  }
  if (o.Switches) {
    for (const offeredChoice& s : *o.Switches) {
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

offerTable defaultTable(const catalog& c) {
  offerTable t;
  for (const defaults::preset& p : defaults::presets) {
    t.presets.push_back({std::string(p.id), std::string(p.label), c.*p.from});
  }
  for (const defaults::choice& g : defaults::groupLabels) t.groupLabels.emplace(g.id, g.label);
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

offerTable offersOf(const catalog& c) { return c.Offers ? declaredTable(c, *c.Offers) : defaultTable(c); }

std::optional<selection> presetNamed(const catalog& c, std::string_view id) {
  if (c.Offers) {
    if (!c.Offers->Presets) return std::nullopt;
    for (const offeredPreset& p : *c.Offers->Presets) {
      if (p.ID == id) return p.Selection;
    }
    return std::nullopt;
  }
  for (const defaults::preset& p : defaults::presets) {
    if (p.id == id) return c.*p.from;
  }
  return std::nullopt;
}

selection firstPreset(const catalog& c) {
  if (!c.Offers) return c.*defaults::presets.front().from;
  const auto& presets = c.Offers->Presets;
  return presets && !presets->empty() ? presets->front().Selection : selection{};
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

bool changesBootloader(const catalog& c, const selection& s) {
  if (!c.Offers) return s.Bootloader != defaults::keepBootloader;
  const auto& bootloaders = c.Offers->Bootloaders;
  // Not offered: the bootloader is none of the wizard's business.
  if (!bootloaders || bootloaders->empty()) return false;
  const std::optional<std::string>& keep = c.Offers->KeepBootloader;
  return !keep || s.Bootloader != *keep;
}

const knownSwitch* switchNamed(std::string_view id) {
  for (const knownSwitch& s : knownSwitches) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

const knownSwitch& knownSwitchOf(Switch which) {
  for (const knownSwitch& s : knownSwitches) {
    if (s.which == which) return s;
  }
  return knownSwitches.front();
}

}  // namespace records
