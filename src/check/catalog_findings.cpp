// What the checker says about the catalogue's offers: the default rows where
// they do not fit the catalogue, or a declaration's errors and weak spots.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "check/contract.hpp"
#include "records/offers.hpp"
#include "records/quote.hpp"

namespace check {
namespace {

using records::json::quoted;

Finding warning(std::string text) { return Finding{Severity::warning, std::move(text)}; }

// "a", "a" and "b", "a", "b" and "c": quoted.
std::string listed(const std::vector<records::offerRow>& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // For rows a, b, c: i=1 adds ", " and i=2 (the last) adds " and ", giving "a", "b" and "c". No
    // rows gives "".
    if (i > 0) out += i + 1 == rows.size() ? " and " : ", ";
    out += quoted(rows[i].id);
  }
  return out;
}

bool offered(const std::vector<records::offerRow>& rows, const std::string& id) {
  return std::any_of(rows.begin(), rows.end(), [&](const records::offerRow& r) { return r.id == id; });
}

template <class V>
bool holds(const records::Map<V>& map, const std::string& key) {
  // An absent map counts the same as a missing key.
  return map && map->contains(key);
}

// The kernel and bootloader values of one preset, against the rows that offer
// them; `where` names the preset and ends where a field's key can follow.
void presetValues(std::vector<Finding>& out, const std::string& where, const records::selection& preset,
                  const records::offerTable& offers) {
  // An empty kernel list means nothing is offered to compare against, so no warning.
  if (!offers.kernels.empty() && !offered(offers.kernels, preset.Kernel)) {
    out.push_back(warning(where + "\"kernel\" is " + quoted(preset.Kernel) + "; " +
                          (offers.declared ? "the declared kernels are " + listed(offers.kernels) +
                                                 ", so no kernel row is ticked for it"
                                           : "Ombrel knows " + listed(offers.kernels) + ", and ticks no kernel row for it")));
  }
  if (!offers.bootloaders.empty() && !offered(offers.bootloaders, preset.Bootloader)) {
    std::string text = where + "\"bootloader\" is " + quoted(preset.Bootloader) + "; " +
                       (offers.declared ? "the declared bootloaders are " : "Ombrel knows ") +
                       listed(offers.bootloaders) + ", and a full restore deploys a bootloader for ";
    // With keepBootloader set, only that one value is spared a deployed bootloader.
    text += offers.keepBootloader ? "anything but " + quoted(*offers.keepBootloader) : "any value";
    out.push_back(warning(std::move(text)));
  }
}

// A preset of the default rows, with the profile a saved selection needs.
void defaultPreset(std::vector<Finding>& out, const records::defaults::preset& p, const records::catalog& catalog,
                   const records::offerTable& offers) {
  // p.from is a member pointer that picks this preset's selection out of the catalogue.
  const records::selection& s = catalog.*p.from;
  const std::string where = quoted(p.member);
  // A selection equal to a default one counts as missing. The early return stops one warning per
  // empty field.
  if (s == records::selection{}) {
    out.push_back(warning("no " + where + " preset: choosing " + quoted(p.id) + " gives an empty selection"));
    return;
  }
  if (s.Profile != p.id) {
    out.push_back(warning(where + ".\"profile\" is " + quoted(s.Profile) + ", not " + quoted(p.id) +
                          ": a selection saved from it is not restored at the next start"));
  }
  // The trailing "." lets field keys follow, giving texts like `"name"."kernel" is ...`.
  presetValues(out, where + ".", s, offers);
}

// The default rows where they do not fit the catalogue.
void defaultFindings(std::vector<Finding>& out, const records::catalog& catalog, const records::offerTable& offers) {
  for (const records::defaults::preset& p : records::defaults::presets) defaultPreset(out, p, catalog, offers);
  for (const records::defaults::choice& g : records::defaults::groupLabels) {
    // An absent "groups" counts as not having the group.
    const bool has = catalog.Groups && std::find(catalog.Groups->begin(), catalog.Groups->end(), g.id) !=
                                           catalog.Groups->end();
    if (!has) out.push_back(warning("\"groups\" has no " + quoted(g.id) + ", the group that the wizard marks optional"));
  }
  for (std::string_view extra : records::defaults::extras) {
    if (!holds(catalog.Extras, std::string(extra))) {
      out.push_back(warning("\"extras\" has no " + quoted(extra) +
                            ": the wizard offers it all the same, with an empty label"));
    }
  }
  if (catalog.Extras) {
    for (const auto& [name, label] : *catalog.Extras) {
      // Each extra the catalogue names must also be one of the default rows' extras.
      if (!offered(*offers.extras, name)) {
        out.push_back(warning("\"extras\" has " + quoted(name) + ", which the wizard's default rows do not offer"));
      }
    }
  }
  if (!holds(catalog.Configs, std::string(records::autostartConfig))) {
    out.push_back(warning("\"configs\" has no \"autostart\", which the optional app autostart row stands for"));
  }
  if (catalog.Services) {
    for (const auto& [name, service] : *catalog.Services) {
      if (!offered(*offers.services, name)) {
        out.push_back(warning("\"services\" has " + quoted(name) + ", which the wizard's default rows do not offer"));
      }
    }
  }
}

// The declared titles, each with its key.
std::vector<records::offerRow> titleRows(const records::offers& o) {
  // Five title keys in fixed order, set ones only: with only Kernel set, the result is one row,
  // "kernel" and its label.
  std::vector<records::offerRow> rows;
  if (!o.Titles) return rows;
  const records::offeredTitles& t = *o.Titles;
  for (const auto& [key, title] : {std::pair{"preset", &t.Preset}, std::pair{"sections", &t.Sections},
                                   std::pair{"configs", &t.Configs}, std::pair{"kernel", &t.Kernel},
                                   std::pair{"flatpaks", &t.Flatpaks}}) {
    // The first dereference reaches the optional member; the second, once it is known to be set,
    // reaches its text.
    if (*title) rows.push_back({key, **title});
  }
  return rows;
}

std::string blank(std::string_view part, std::string_view id) {
  return "offers: " + std::string(part) + ": " + quoted(id) + " has an empty label, so its row shows blank";
}

// What a declaration that start-up accepts still does oddly.
void declaredFindings(std::vector<Finding>& out, const records::catalog& catalog, const records::offerTable& offers) {
  // Runs only when catalog.Offers is present, as catalogFindings checks before calling.
  if (catalog.Offers->Presets) {
    for (const records::offeredPreset& p : *catalog.Offers->Presets) {
      if (p.ID.empty()) continue;  // an error already
      if (p.Label.empty()) out.push_back(warning(blank("presets", p.ID)));
      // A preset without a selection skips the profile and value checks below.
      if (!p.Selection) {
        // One error says it all; the empty selection's fields would each warn.
        out.push_back(Finding{Severity::error, "offers: presets: " + quoted(p.ID) +
                                                   " has no \"selection\": choosing it gives an empty selection, and a "
                                                   "selection saved from it is not restored at the next start"});
        continue;
      }
      if (p.Selection->Profile != p.ID) {
        out.push_back(warning("offers: presets: " + quoted(p.ID) + ": its selection's \"profile\" is " +
                              quoted(p.Selection->Profile) + ", so its row is never ticked and a selection saved " +
                              "from it is not restored at the next start"));
      }
      // The prefix ends in "its " so the field reads on, as in `...: its "kernel" is ...`.
      presetValues(out, "offers: presets: " + quoted(p.ID) + ": its ", *p.Selection, offers);
    }
  }
  for (const records::offerRow& t : titleRows(*catalog.Offers)) {
    if (t.label.empty()) out.push_back(warning("offers: titles: " + quoted(t.id) + " is empty, so its stage shows no title"));
  }
  if (catalog.Offers->Configs) {
    for (const std::string& key : *catalog.Offers->Configs) {
      // The autostart key in the declared config order is warned about, not dropped.
      if (key == records::autostartConfig) {
        out.push_back(warning("offers: configs: " + quoted(key) +
                              " is the autostart switch of the kernel stage and has no config row to order"));
      }
    }
  }
  // Devices that are absent and devices that are empty both leave the preset stage empty.
  if (offers.presets.empty() && !(catalog.Devices && !catalog.Devices->empty())) {
    out.push_back(warning("offers: no presets and no device presets: the preset stage is empty and the wizard "
                          "starts from an empty selection"));
  }
  for (const records::offerRow& k : offers.kernels) {
    // Rows with an empty id are skipped here, and so are not reported as blank labels.
    if (!k.id.empty() && k.label.empty()) out.push_back(warning(blank("kernels", k.id)));
  }
  for (const records::offerRow& b : offers.bootloaders) {
    if (!b.id.empty() && b.label.empty()) out.push_back(warning(blank("bootloaders", b.id)));
  }
  // Without keep_bootloader, no value is exempt from a bootloader deploy.
  if (!offers.bootloaders.empty() && !catalog.Offers->KeepBootloader) {
    out.push_back(warning("offers: bootloaders are offered without a \"keep_bootloader\", so a full restore "
                          "deploys a bootloader for every value, the empty one too"));
  }
  for (const records::switchOffer& s : offers.switches) {
    // Switch rows are named by their known switch's id, since a switchOffer carries only `which`.
    if (s.label.empty()) out.push_back(warning(blank("switches", records::knownSwitchOf(s.which).id)));
  }
}

}  // namespace

// Builds the offer table once and checks either the declared offers or the default rows. Device
// presets are checked in both cases, and service scopes last.
std::vector<Finding> catalogFindings(const records::catalog& catalog) {
  std::vector<Finding> out;
  const records::offerTable offers = records::offersOf(catalog);
  if (catalog.Offers) {
    // The errors offerErrors reports come first, as findings of error severity.
    for (std::string& error : records::offerErrors(catalog)) out.push_back(Finding{Severity::error, std::move(error)});
    declaredFindings(out, catalog, offers);
  } else {
    defaultFindings(out, catalog, offers);
  }
  if (catalog.Devices) {
    for (const auto& [name, device] : *catalog.Devices) {
      const std::string where = "\"devices\"." + quoted(name);
      // Held to the rules of a declared preset: the wizard and --device both
      // leave such a name out, and the user chose it.
      for (const records::unheldName& u : records::namesNotHeld(catalog, device)) {
        out.push_back(Finding{Severity::error, where + ": the " + std::string(u.kind) + " " + quoted(u.name) +
                                                   " is not in the catalogue's " + std::string(u.part) +
                                                   ", so choosing the device preset leaves it out"});
      }
      // Each device's kernel and bootloader are checked against the same rows as the presets.
      presetValues(out, where + ".", device, offers);
    }
  }
  // Added only when findings came before it. The scope warnings below come later, so on their own
  // they do not add this note.
  if (!catalog.Offers && !out.empty()) {
    out.push_back(Finding{Severity::note,
                          "the catalogue declares no \"offers\", so the wizard shows its default rows; an "
                          "\"offers\" member declares the rows this repository offers instead"});
  }
  if (catalog.Services) {
    for (const auto& [name, service] : *catalog.Services) {
      // The match is exact and case-sensitive: "User" and an empty scope both warn.
      if (service.Scope != "user" && service.Scope != "system") {
        out.push_back(warning("\"services\"." + quoted(name) + ".\"scope\" is " + quoted(service.Scope) +
                              "; Ombrel knows \"user\" and \"system\", and enables the service in neither"));
      }
    }
  }
  return out;
}

}  // namespace check
