// What the checker says about a catalogue against the rows the wizard offers
// from it, over catalogues made from the demo's by one edit each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/contract.hpp"
#include "records/json.hpp"
#include "support/files.hpp"

namespace check {
namespace {

// The note expected after warnings about the default rows; the scope case expects its warning
// without it.
const std::string kNote = "the catalogue declares no \"offers\", so the wizard shows its default rows; an "
                          "\"offers\" member declares the rows this repository offers instead";

TEST(CatalogFindings, DefaultRowsAgainstTheCatalogue) {
  // A failed read becomes an empty string through value_or, which the next assertion rejects.
  const std::string demo =
      testsupport::readFile(std::string(OMBREL_SOURCE_DIR) + "/demo/data/catalog.json").value_or("");
  ASSERT_FALSE(demo.empty());
  struct Case {
    const char* name;
    std::string from, to;  // the demo's first `from` becomes `to`
    std::vector<Finding> want;
  };
  const auto warning = [](std::string text) { return Finding{Severity::warning, std::move(text)}; };
  const Case cases[] = {
      {"the demo fits", "", "", {}},
      {"a scope the wizard does not know, without the note",
       R"("scope": "user")",
       R"("scope": "session")",
       {warning("\"services\".\"audio\".\"scope\" is \"session\"; Ombrel knows \"user\" and \"system\", and enables "
                "the service in neither")}},
      {"a kernel no default row offers",
       R"("kernel": "binary")",
       R"("kernel": "zen")",
       {warning("\"stock\".\"kernel\" is \"zen\"; Ombrel knows \"binary\" and \"custom\", and ticks no kernel row for "
                "it"),
        Finding{Severity::note, kNote}}},
      {"a preset whose profile is not its row's id",
       R"("profile": "qel-ryzen")",
       R"("profile": "ryzen")",
       {warning("\"ryzen\".\"profile\" is \"ryzen\", not \"qel-ryzen\": a selection saved from it is not restored at "
                "the next start"),
        Finding{Severity::note, kNote}}},
      {"an extra missing and one the rows lack",
       R"("btrfs": "Btrfs snapshots before upgrades")",
       R"("steam": "Steam")",
       {warning("\"extras\" has no \"btrfs\": the wizard offers it all the same, with an empty label"),
        warning("\"extras\" has \"steam\", which the wizard's default rows do not offer"),
        Finding{Severity::note, kNote}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy of the demo; an empty `from` leaves the copy as it is,
    // and a `from` that is missing fails the case.
    std::string json = demo;
    if (!c.from.empty()) {
      const std::size_t at = json.find(c.from);
      ASSERT_NE(at, std::string::npos);
      json.replace(at, c.from.size(), c.to);
    }
    const records::Decoded<records::catalog> decoded = records::decodeCatalog(json);
    // Every edit must still decode, so only the findings differ between cases.
    ASSERT_FALSE(decoded.error) << decoded.error->text;
    // The whole vector is compared, so the order and the severity of each finding count as well as
    // its text.
    EXPECT_EQ(catalogFindings(decoded.value), c.want);
  }
}

}  // namespace
}  // namespace check
