// The JSON examples of docs/backend.md decode as the documents they stand
// for, without a mismatch and without anything the checker would warn about.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "records/json.hpp"
#include "records/offers.hpp"

namespace {

// Requires that decoding produced neither an error nor any note. On failure it reports how many
// notes there were and where the first one lies.
template <class T>
void expectClean(const records::Decoded<T>& decoded) {
  EXPECT_FALSE(decoded.error) << decoded.error->text;
  // `front()` is only reached when the check fails, which means the notes are not empty.
  EXPECT_TRUE(decoded.notes.empty()) << decoded.notes.size() << " notes, the first at offset "
                                     << decoded.notes.front().offset;
}

// Reads the documentation file, finds every fenced JSON block tagged with a document name, and
// decodes it with the matching reader. Unknown names fail, and the set check at the end demands
// that each of the five names appear.
TEST(BackendDoc, JsonExamplesDecode) {
  std::ifstream in(std::string(OMBREL_SOURCE_DIR) + "/docs/backend.md");
  ASSERT_TRUE(in);
  const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string fence = "```json ";
  std::set<std::string> seen;
  // Each block opens with the fence followed by its name up to the line end. Searching resumes
  // past the closing fence so that block content cannot be mistaken for a new opening.
  for (std::size_t at = doc.find(fence); at != std::string::npos; at = doc.find(fence, at)) {
    const std::size_t nameEnd = doc.find('\n', at);
    const std::string name = doc.substr(at + fence.size(), nameEnd - at - fence.size());
    const std::size_t end = doc.find("\n```", nameEnd);
    ASSERT_NE(end, std::string::npos) << name << " block is not closed";
    // The block text runs from the line after the name through the newline before the closing
    // fence, so it ends in "\n". That is why the selection check appends one.
    const std::string json = doc.substr(nameEnd + 1, end - nameEnd);
    // 4 is the length of "\n```", so the next search starts just past this block's closing fence.
    at = end + 4;
    SCOPED_TRACE(name);
    seen.insert(name);
    if (name == "catalogue") {
      const auto decoded = records::decodeCatalog(json);
      expectClean(decoded);
      EXPECT_EQ(decoded.value.Stock.Profile, "stock");
    } else if (name == "offers") {
      // A whole catalogue around the declaration: it reads cleanly and fits its catalogue.
      const auto decoded = records::decodeCatalog(json);
      expectClean(decoded);
      ASSERT_TRUE(decoded.value.Offers.has_value());
      EXPECT_EQ(records::offerErrors(decoded.value), std::vector<std::string>{});
      EXPECT_EQ(records::offersOf(decoded.value).presets.size(), 2u);
    } else if (name == "selection") {
      const auto decoded = records::decodeSelection(json);
      expectClean(decoded);
      // The temporary file's form: what Ombrel itself writes.
      EXPECT_EQ(records::encodeCompact(decoded.value) + "\n", json);
    } else if (name == "backups") {
      const auto decoded = records::decodeBackups(json);
      expectClean(decoded);
      EXPECT_FALSE(decoded.value.empty());
    } else if (name == "proposals") {
      const auto decoded = records::decodeProposals(json);
      expectClean(decoded);
      EXPECT_FALSE(decoded.value.empty());
    } else {
      ADD_FAILURE() << "a JSON block of an unknown document: " << name;
    }
  }
  // A set collapses repeated names, so this demands at least one block of each kind and no other
  // kinds.
  EXPECT_EQ(seen, (std::set<std::string>{"backups", "catalogue", "offers", "proposals", "selection"}));
}

}  // namespace
