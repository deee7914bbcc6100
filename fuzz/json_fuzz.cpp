// The JSON reader on any bytes: every document kind is read; each selection the
// reader produces, also those of a catalogue, is written in both forms and read
// again, which must give the same record without failure and the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "records/json.hpp"
#include "records/offers.hpp"

namespace {

bool hasWhiteSpaceOutsideTexts(std::string_view json) {
  bool inText = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inText) {
      if (c == '\\') ++i;
      else if (c == '"') inText = false;
    } else if (c == '"') {
      inText = true;
    } else if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      return true;
    }
  }
  return false;
}

void roundTrip(const records::selection& s) {
  const std::string compact = records::encodeCompact(s);
  const std::string indented = records::encodeIndented(s);
  for (const std::string& text : {compact, indented}) {
    auto again = records::decodeSelection(text);
    fuzz::require(!again.error, "a written selection reads without failure",
                  again.error ? std::string_view(again.error->text) : std::string_view());
    fuzz::require(again.value == s, "a written selection reads back to the same record", text);
    // Written again, the record gives the very same text.
    fuzz::require(records::encodeCompact(again.value) == compact, "compact form is stable", text);
    fuzz::require(records::encodeIndented(again.value) == indented, "indented form is stable", text);
  }
  fuzz::require(!hasWhiteSpaceOutsideTexts(compact), "compact form has no white space", compact);
  // Control characters, <, > and & are escaped; invalid bytes became U+FFFD.
  for (const std::string& text : {compact, indented}) {
    for (const char c : text) {
      fuzz::require(c != '<' && c != '>' && c != '&', "<, > and & are escaped", text);
      fuzz::require(static_cast<unsigned char>(c) >= 0x20 || c == '\n', "control characters are escaped", text);
    }
    fuzz::require(fuzz::validUtf8(text), "the written form is valid UTF-8", text);
  }
  fuzz::require(!indented.empty() && indented.back() == '\n' && indented.find("\n\n") == std::string::npos,
                "indented form ends with one line feed", indented);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);

  auto chosen = records::decodeSelection(json);
  roundTrip(chosen.value);

  auto offered = records::decodeCatalog(json);
  roundTrip(offered.value.Stock);
  roundTrip(offered.value.Ryzen);
  if (offered.value.Devices) {
    for (const auto& [name, preset] : *offered.value.Devices) roundTrip(preset);
  }
  // A declaration is checked against its catalogue; one without errors gives
  // the offers the wizard shows, its first preset the first selection.
  const std::vector<std::string> offerErrors = records::offerErrors(offered.value);
  fuzz::require(offered.value.Offers || offerErrors.empty(), "a catalogue without a declaration has no offer errors");
  if (offerErrors.empty()) {
    const records::offerTable table = records::offersOf(offered.value);
    fuzz::require(table.declared == offered.value.Offers.has_value(), "the offers are declared exactly when read");
    const records::selection first = records::firstPreset(offered.value);
    fuzz::require(table.presets.empty() ? first == records::selection{} : first == table.presets.front().preset,
                  "the first selection is the first preset's");
    for (const records::presetOffer& p : table.presets) {
      roundTrip(p.preset);
      fuzz::require(records::restoresProfile(offered.value, p.id), "every preset's profile is restored");
    }
  }

  auto backups = records::decodeBackups(json);
  auto proposals = records::decodeProposals(json);

  // A document of nothing but white space is no JSON value: every read fails.
  if (json.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    fuzz::require(chosen.error && offered.error && backups.error && proposals.error, "an empty document fails");
  }
  return 0;
}
