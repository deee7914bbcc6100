// What makes a declaration of offers unusable with its catalogue. Each text
// names the part and the id, so that an author finds the line to fix.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "records/offers.hpp"
#include "records/quote.hpp"

namespace records {
namespace {

using json::quoted;

// Gathers error texts in the order the checks run. Each text gets the prefix "offers: " and its
// part. c_ is held by reference, so the catalogue must outlive the Errors object.
class Errors {
 public:
  explicit Errors(const catalog& c) : c_(c) {}

  // Moves the texts out, so it belongs at the end, after every check.
  std::vector<std::string> take() { return std::move(texts_); }

  void add(std::string_view part, const std::string& text) { texts_.push_back("offers: " + std::string(part) + ": " + text); }

  // Each id once; the second naming of one is an error.
  class Once {
   public:
    // Holds a reference to the Errors and a view of the part name. Both must outlive the Once
    // object.
    Once(Errors& errors, std::string_view part) : errors_(errors), part_(part) {}
    // Returns true the first time an id is seen. On each repeat it records "is declared twice" and
    // returns false, so presets a, b, a give one error, for the third entry.
    bool first(const std::string& id) {
      if (seen_.insert(id).second) return true;
      errors_.add(part_, quoted(id) + " is declared twice");
      return false;
    }

   private:
    Errors& errors_;
    std::string_view part_;
    std::set<std::string> seen_;
  };

  // An absent version passes. Only a present value other than 1 is an error, and that text has no
  // part after the prefix.
  void version(const std::optional<std::int64_t>& version) {
    if (version && *version != 1) {
      texts_.push_back("offers: version " + std::to_string(*version) +
                       " is not supported (this Ombrel reads version 1)");
    }
  }

  void presets(const std::optional<std::vector<offeredPreset>>& presets) {
    if (!presets) return;
    Once once(*this, "presets");
    for (std::size_t i = 0; i < presets->size(); ++i) {
      const offeredPreset& p = (*presets)[i];
      // An empty id is reported by its 1-based position and never reaches Once. Two empty ids
      // therefore give two position errors, not a repeat error.
      if (p.ID.empty()) {
        add("presets", "preset " + std::to_string(i + 1) + " has an empty id");
        continue;
      }
      // Only the first preset with a given id has its selection checked against the catalogue.
      if (once.first(p.ID)) chosen(p);
    }
  }

  void groupLabels(const Map<std::string>& labels) {
    if (!labels) return;
    for (const auto& [group, label] : *labels) {
      // Each labelled group must appear in the catalogue's group list. If the catalogue has no
      // group list, every label is an error.
      if (!inList(c_.Groups, group)) add("group_labels", quoted(group) + " is not in the catalogue's groups");
    }
  }

  // Kernel and bootloader ids are checked only for being empty or repeated, not against the
  // catalogue.
  void choices(std::string_view part, std::string_view noun, const std::optional<std::vector<offeredChoice>>& list) {
    if (!list) return;
    Once once(*this, part);
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::string& id = (*list)[i].ID;
      if (id.empty()) {
        add(part, std::string(noun) + " " + std::to_string(i + 1) + " has an empty id");
      } else {
        once.first(id);
      }
    }
  }

  void keepBootloader(const offers& o) {
    if (!o.KeepBootloader) return;
    bool found = false;
    if (o.Bootloaders) {
      // The kept bootloader must equal the id of a declared bootloader. If no bootloaders are
      // declared, any value is an error.
      for (const offeredChoice& b : *o.Bootloaders) found = found || b.ID == *o.KeepBootloader;
    }
    if (!found) add("keep_bootloader", quoted(*o.KeepBootloader) + " is not one of the bootloaders");
  }

  // A repeated id gets only the repeat error and is not looked up again. If the catalogue map is
  // absent, every listed id is an error.
  template <class V>
  void keys(std::string_view part, const TextList& ids, const Map<V>& in) {
    if (!ids) return;
    Once once(*this, part);
    for (const std::string& id : *ids) {
      if (!once.first(id)) continue;
      if (!inMap(in, id)) add(part, quoted(id) + " is not in the catalogue's " + std::string(part));
    }
  }

  void switches(const std::optional<std::vector<offeredChoice>>& list) {
    if (!list) return;
    Once once(*this, "switches");
    for (const offeredChoice& s : *list) {
      // Unlike choices, switches have no empty-id check, so an empty id goes through Once and
      // switchNamed like any other.
      if (!once.first(s.ID)) continue;
      const knownSwitch* known = switchNamed(s.ID);
      if (known == nullptr) {
        add("switches", quoted(s.ID) + " is not a switch; the switches are " + switchNames());
      } else if (known->which == Switch::autostart && !inMap(c_.Configs, std::string(autostartConfig))) {
        add("switches", quoted(known->id) + " needs " + quoted(autostartConfig) + " in the catalogue's configs");
      }
    }
  }

 private:
  static bool inList(const TextList& list, const std::string& item) {
    if (!list) return false;
    for (const std::string& entry : *list) {
      if (entry == item) return true;
    }
    return false;
  }

  template <class V>
  static bool inMap(const Map<V>& map, const std::string& key) {
    return map && map->contains(key);
  }

  // "a", "b" and "c": the switches a declaration may name.
  static std::string switchNames() {
    std::string out;
    for (std::size_t i = 0; i < knownSwitches.size(); ++i) {
      // Joins names with ", " and uses " and " before the last one, so two names read "a" and "b".
      if (i > 0) out += i + 1 == knownSwitches.size() ? " and " : ", ";
      out += quoted(knownSwitches[i].id);
    }
    return out;
  }

  // Every name a preset chooses must be one the catalogue holds.
  void chosen(const offeredPreset& p) {
    if (!p.Selection) return;
    // Adds one error for each name in the preset's selection that the catalogue does not hold,
    // with the kind and part taken from namesNotHeld.
    for (const unheldName& u : namesNotHeld(c_, *p.Selection)) {
      add("presets", quoted(p.ID) + ": the " + std::string(u.kind) + " " + quoted(u.name) +
                         " is not in the catalogue's " + std::string(u.part));
    }
  }

  const catalog& c_;
  std::vector<std::string> texts_;
};

}  // namespace

// A catalogue without a declaration has no errors. Otherwise the texts are returned grouped by
// part, in the order of these calls.
std::vector<std::string> offerErrors(const catalog& c) {
  if (!c.Offers) return {};
  const offers& o = *c.Offers;
  Errors errors(c);
  errors.version(o.Version);
  errors.presets(o.Presets);
  errors.groupLabels(o.GroupLabels);
  errors.choices("kernels", "kernel", o.Kernels);
  errors.choices("bootloaders", "bootloader", o.Bootloaders);
  errors.keepBootloader(o);
  errors.keys("extras", o.Extras, c.Extras);
  errors.switches(o.Switches);
  errors.keys("services", o.Services, c.Services);
  errors.keys("configs", o.Configs, c.Configs);
  return errors.take();
}

}  // namespace records
