// Reading the catalogue, selections and the backup and proposal lists.
#include <gtest/gtest.h>

#include <string>

#include "records/json.hpp"

namespace records {
namespace {

using Texts = std::vector<std::string>;

// Builds a catalogue that sets every top-level member and compares it whole against the decoded
// one. Any field the reader fills wrongly or leaves out makes the comparison fail.
TEST(DecodeCatalog, ReadsEveryField) {
  auto got = decodeCatalog(R"({
    "groups": ["base", "tidewm"],
    "configs": {"autostart": {"label": "Autostart", "group": "session"}},
    "extras": {"nvidia": "NVIDIA driver"},
    "flatpaks": {"org.Example.App": {"label": "App", "group": "Media", "scope": "user"}},
    "services": {"audio": {"label": "Audio", "group": "core", "scope": "system"}},
    "stock": {"name": "", "profile": "stock", "groups": ["base"], "kernel": "binary"},
    "ryzen": {"profile": "qel-ryzen", "firefox_privacy": true},
    "devices": {"laptop": {"name": "laptop", "extras": []}}
  })");
  // gtest evaluates a streamed message only when the check fails, so `error->text` is dereferenced
  // here only when an error is actually set.
  ASSERT_FALSE(got.error) << got.error->text;
  catalog want;
  want.Groups = Texts{"base", "tidewm"};
  want.Configs = std::map<std::string, config>{{"autostart", {"Autostart", "session"}}};
  want.Extras = std::map<std::string, std::string>{{"nvidia", "NVIDIA driver"}};
  want.Flatpaks = std::map<std::string, setupOption>{{"org.Example.App", {"App", "Media", "user"}}};
  want.Services = std::map<std::string, setupOption>{{"audio", {"Audio", "core", "system"}}};
  // The stock entry in the input has "name": "", which equals a fresh value, so only the three
  // members set below need to differ from `selection{}`.
  want.Stock.Profile = "stock";
  want.Stock.Groups = Texts{"base"};
  want.Stock.Kernel = "binary";
  want.Ryzen.Profile = "qel-ryzen";
  want.Ryzen.Firefox = true;
  selection laptop;
  laptop.Name = "laptop";
  // An empty JSON list must come back as a present, empty list. It must not come back as an absent
  // one, so the expected value sets it explicitly.
  laptop.Extras = Texts{};
  want.Devices = std::map<std::string, selection>{{"laptop", laptop}};
  EXPECT_EQ(got.value, want);
}

// Members that are missing from the input are not errors. Optional lists and maps stay without a
// value, and nested records equal a fresh `selection`.
TEST(DecodeCatalog, MissingMembersKeepTheirFreshValues) {
  auto got = decodeCatalog(R"({"groups": ["base"]})");
  ASSERT_FALSE(got.error);
  EXPECT_FALSE(got.value.Devices.has_value());
  EXPECT_FALSE(got.value.Configs.has_value());
  EXPECT_EQ(got.value.Stock, selection{});
  EXPECT_EQ(got.value.Ryzen, selection{});
}

TEST(DecodeCatalog, KeysMatchWithoutRegardToCaseButMapKeysKeepTheirs) {
  // "ſ" (long s) folds to "s" and the Kelvin sign to "k": simple case folding,
  // not only ASCII.
  auto got = decodeCatalog(R"({
    "GROUPS": ["a"],
    "Flatpaks": {"Org.Example.App": {"LABEL": "App", "Group": "Media"}},
    "ſtoc\u212A": {"Profile": "stock", "ExtraS": ["nvidia"]},
    "devices": {"Laptop": {"NAME": "Laptop"}, "laptop": {"name": "laptop"}}
  })");
  ASSERT_FALSE(got.error) << got.error->text;
  // Member names match regardless of case, but map keys are data and keep their exact spelling.
  // For example, "Org.Example.App" is stored as written and cannot be found under its lower-case
  // form.
  EXPECT_EQ(got.value.Groups, Texts{"a"});
  ASSERT_TRUE(got.value.Flatpaks);
  ASSERT_EQ(got.value.Flatpaks->count("Org.Example.App"), 1u);
  EXPECT_EQ(got.value.Flatpaks->at("Org.Example.App").Label, "App");
  EXPECT_EQ(got.value.Flatpaks->count("org.example.app"), 0u);
  EXPECT_EQ(got.value.Stock.Profile, "stock");
  EXPECT_EQ(got.value.Stock.Extras, Texts{"nvidia"});
  ASSERT_TRUE(got.value.Devices);
  // "Laptop" and "laptop" differ only in case, yet both survive as separate devices. Folding
  // applies to member names, not to map keys.
  EXPECT_EQ(got.value.Devices->size(), 2u);
  EXPECT_EQ(got.value.Devices->at("Laptop").Name, "Laptop");
  EXPECT_EQ(got.value.Devices->at("laptop").Name, "laptop");
}

// These three keys are not case variants of "groups": one letter short, a trailing space, and a
// look-alike letter from another script. Each must be skipped rather than matched, so `Groups`
// stays absent.
TEST(DecodeCatalog, KeysThatOnlyLookAlikeAreSkipped) {
  auto got = decodeCatalog(R"({"group": ["a"], "groups ": ["b"], "grоups": ["c"]})");
  ASSERT_FALSE(got.error);
  EXPECT_FALSE(got.value.Groups.has_value());
}

// When a member appears twice, the one met later decides. A case variant counts as the same
// member, and for lists, maps and records the later value replaces the earlier one whole, with
// nothing merged.
TEST(DecodeCatalog, LaterDuplicateWins) {
  struct Case {
    const char* name;
    const char* json;
    catalog want;
  };
  catalog lists;
  lists.Groups = Texts{"second"};
  catalog caseVariant;
  caseVariant.Groups = Texts{"upper"};
  catalog maps;
  maps.Extras = std::map<std::string, std::string>{{"a", "later"}, {"b", "kept"}};
  catalog wholeMap;
  wholeMap.Extras = std::map<std::string, std::string>{{"c", "new"}};
  catalog records;
  records.Stock.Kernel = "custom";  // the later object replaces, it does not merge
  // The "exact then folded" case shows that an exact spelling gets no priority over a case-folded
  // one. Only document order matters, so "GROUPS" wins because it comes second.
  const Case cases[] = {
      {"list", R"({"groups": ["first"], "groups": ["second"]})", lists},
      {"exact then folded", R"({"groups": ["lower"], "GROUPS": ["upper"]})", caseVariant},
      {"map entry", R"({"extras": {"a": "earlier", "b": "kept", "a": "later"}})", maps},
      {"whole map", R"({"extras": {"a": "old"}, "extras": {"c": "new"}})", wholeMap},
      {"record", R"({"stock": {"profile": "stock"}, "stock": {"kernel": "custom"}})", records},
  };
  for (const Case& c : cases) {
    // `SCOPED_TRACE` tags every failure inside this iteration with the case name, so a failing
    // case can be told apart from the others.
    SCOPED_TRACE(c.name);
    auto got = decodeCatalog(c.json);
    ASSERT_FALSE(got.error) << got.error->text;
    EXPECT_EQ(got.value, c.want);
  }
}

// A null value treats lists differently from plain fields. For lists and maps, null resets the
// field to absent. For strings, booleans and records it is ignored, so the earlier "x", true and
// stock profile survive.
TEST(DecodeSelection, NullEmptiesListsAndLeavesTheRestAlone) {
  auto got = decodeSelection(R"({
    "name": "x", "name": null,
    "groups": ["a"], "groups": null,
    "firefox_privacy": true, "firefox_privacy": null,
    "extras": null,
    "flatpaks": []
  })");
  ASSERT_FALSE(got.error);
  EXPECT_EQ(got.value.Name, "x");
  EXPECT_FALSE(got.value.Groups.has_value());
  EXPECT_TRUE(got.value.Firefox);
  EXPECT_FALSE(got.value.Extras.has_value());
  // An empty array is kept as present-but-empty, unlike the explicit null on extras and the
  // missing services member, which both stay absent.
  EXPECT_EQ(got.value.Flatpaks, Texts{});
  EXPECT_FALSE(got.value.Services.has_value());

  auto stock = decodeCatalog(R"({"stock": {"profile": "stock"}, "stock": null, "devices": {"a": {}}, "devices": null})");
  ASSERT_FALSE(stock.error);
  EXPECT_EQ(stock.value.Stock.Profile, "stock");
  // The later null resets the map to absent, so the earlier "devices" object with entry "a" is
  // discarded.
  EXPECT_FALSE(stock.value.Devices.has_value());
}

TEST(DecodeSelection, StringEscapesAndUnicode) {
  struct Case {
    const char* name;
    std::string json;  // the value of "name"
    std::string want;
  };
  // Each raw JSON text is wrapped as the value of "name" in the loop below. The expected bytes are
  // what that string must decode to.
  const Case cases[] = {
      {"simple escapes", R"("q\" b\\ s\/ \b\f\n\r\t")", "q\" b\\ s/ \b\f\n\r\t"},
      {"unicode escapes", R"("\u0041\u00e9\u20AC\u0000")", std::string("A\xC3\xA9\xE2\x82\xAC\0", 7)},
      {"surrogate pair", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {"raw UTF-8", "\"\xC3\xA9\xF0\x9F\x98\x80\"", "\xC3\xA9\xF0\x9F\x98\x80"},
      {"lone high", R"("a\ud800b")", "a\xEF\xBF\xBD" "b"},
      {"lone high at end", R"("\ud800")", "\xEF\xBF\xBD"},
      {"lone low", R"("\udc00x")", "\xEF\xBF\xBDx"},
      {"high then non-low", R"("\ud800\u0041")", "\xEF\xBF\xBD" "A"},
      {"high then high then low", R"("\ud800\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"reversed pair", R"("\udc00\ud800")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"stray continuation byte", "\"a\x80z\"", "a\xEF\xBF\xBDz"},
      {"truncated sequence", "\"\xE2\x82z\"", "\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"overlong slash", "\"\xC0\xAF\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"encoded surrogate", "\"\xED\xA0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"beyond U+10FFFF", "\"\xF4\x90\x80\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"invalid byte at end", "\"ok\xFF\"", "ok\xEF\xBF\xBD"},
      {"long ASCII run", "\"" + std::string(100, 'x') + "\\n" + std::string(9, 'y') + "\"",
       std::string(100, 'x') + "\n" + std::string(9, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = decodeSelection("{\"name\": " + c.json + "}");
    ASSERT_FALSE(got.error) << got.error->text;
    EXPECT_EQ(got.value.Name, c.want);
  }
}

// Any syntax error discards the whole result: the value is a fresh `selection` even if earlier
// members were read. This also holds when the broken part lies inside a member the reader would
// otherwise skip.
TEST(DecodeSelection, InvalidDocumentsGiveAFreshValue) {
  struct Case {
    const char* name;
    std::string json;
  };
  const Case cases[] = {
      {"empty", ""},
      {"white space only", " \n\t "},
      {"text after the value", R"({"name": "x"} {})"},
      {"second value", R"({"name": "x"} x)"},
      {"unterminated object", R"({"name": "x")"},
      {"unterminated string", R"({"name": "x)"},
      {"trailing comma", R"({"name": "x",})"},
      {"trailing comma in list", R"({"groups": ["a",]})"},
      {"missing colon", R"({"name" "x"})"},
      {"single quotes", R"({'name': 'x'})"},
      {"bare key", R"({name: "x"})"},
      {"raw control character", "{\"name\": \"a\tb\"}"},
      {"bad escape", R"({"name": "\x41"})"},
      {"short unicode escape", R"({"name": "\u12"})"},
      {"bad escape after high surrogate", R"({"name": "\ud800\uZZZZ"})"},
      {"leading zero", R"({"other": 01})"},
      {"plus sign", R"({"other": +1})"},
      {"bare fraction", R"({"other": .5})"},
      {"dot without digits", R"({"other": 1.})"},
      {"exponent without digits", R"({"other": 1e})"},
      {"misspelt literal", R"({"firefox_privacy": tru})"},
      {"capital literal", R"({"firefox_privacy": True})"},
      {"NaN", R"({"other": NaN})"},
      {"comment", "{\"name\": \"x\" /* c */}"},
      {"byte order mark", "\xEF\xBB\xBF{}"},
      {"bad syntax inside a skipped member", R"({"name": "x", "other": [1, 2,, 3]})"},
      {"bad key inside a skipped member", R"({"name": "x", "other": {"a": 1, 2: 3}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = decodeSelection(c.json);
    ASSERT_TRUE(got.error);
    EXPECT_EQ(got.value, selection{});
    // `rfind` with start position 0 can only match at the beginning, so this checks that the
    // message starts with "invalid JSON".
    EXPECT_EQ(got.error->text.rfind("invalid JSON", 0), 0u) << got.error->text;
  }
}

TEST(DecodeSelection, ErrorTextsSayWhatWentWrong) {
  EXPECT_EQ(decodeSelection("").error->text, "invalid JSON: empty input");
  EXPECT_EQ(decodeSelection("{\"name\": \"x\"").error->text, "invalid JSON: unexpected end of input");
  // Offsets count bytes from 0. In "{} x", '{' is at 0, '}' at 1 and the space at 2, so the stray
  // 'x' sits at 3.
  EXPECT_EQ(decodeSelection("{} x").error->text, "invalid JSON at offset 3: text after the value");
  // In `{"a" 1}`, the key spans offsets 1 to 3 and the space is at 4, so the offset reported is
  // that of the '1' found where ':' should be.
  EXPECT_EQ(decodeSelection("{\"a\" 1}").error->text,
            "invalid JSON at offset 5: expected ':' after a member key");
}

// A value of the wrong kind is not fatal. The field keeps its fresh value, reading continues to
// the end, and later members such as bootloader are still filled. The error reported is the first
// mismatch in document order.
TEST(DecodeSelection, WrongKindsLeaveFieldsAndFailAtTheEndWithTheFirst) {
  auto got = decodeSelection(R"({
    "name": "before",
    "groups": ["a", 7, {"x": 1}, "d", null],
    "kernel": 5,
    "firefox_privacy": "yes",
    "extras": {"nvidia": true},
    "services": "audio",
    "bootloader": "limine"
  })");
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->text, R"("groups"[1]: expected a string, found a number)");
  EXPECT_EQ(got.value.Name, "before");
  // Wrong-kind list elements are kept as empty strings at their own index, so positions match the
  // input. Five elements in, five out, with only "a" and "d" kept.
  EXPECT_EQ(got.value.Groups, (Texts{"a", "", "", "d", ""}));
  EXPECT_EQ(got.value.Kernel, "");
  EXPECT_FALSE(got.value.Firefox);
  EXPECT_FALSE(got.value.Extras.has_value());
  EXPECT_FALSE(got.value.Services.has_value());
  EXPECT_EQ(got.value.Bootloader, "limine");
}

// Mismatch texts name the canonical member spelling, even when the input used "NAME". At the top
// level they carry no path prefix. Booleans are described as "true or false".
TEST(DecodeSelection, MismatchTexts) {
  struct Case {
    const char* json;
    const char* text;
  };
  const Case cases[] = {
      {R"({"name": 1})", R"("name": expected a string, found a number)"},
      {R"({"NAME": []})", R"("name": expected a string, found an array)"},
      {R"({"spotify_custom": "true"})", R"("spotify_custom": expected true or false, found a string)"},
      {R"({"groups": {}})", R"("groups": expected an array, found an object)"},
      {R"({"configs": false})", R"("configs": expected an array, found true or false)"},
      {R"([])", "expected an object, found an array"},
      {R"("selection")", "expected an object, found a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto got = decodeSelection(c.json);
    ASSERT_TRUE(got.error);
    EXPECT_EQ(got.error->text, c.text);
  }
  // The error path joins object keys in quotes with dots and array indices in brackets. Only the
  // first mismatch is reported, so the "stock" array is read without appearing in the text.
  auto nested = decodeCatalog(R"({"devices": {"My PC": {"groups": ["a", 1]}}, "stock": []})");
  ASSERT_TRUE(nested.error);
  EXPECT_EQ(nested.error->text, R"("devices"."My PC"."groups"[1]: expected a string, found a number)");
  // The partial device record is still stored in the result despite the error, with the bad
  // element turned into "".
  EXPECT_EQ(nested.value.Devices->at("My PC").Groups, (Texts{"a", ""}));
}

TEST(DecodeCatalog, KeysInMismatchTextsAreEscaped) {
  // A key can hold anything, a terminal escape sequence too.
  auto got = decodeCatalog(R"({"extras": {"a\u001b[2J\"<b>": 1}})");
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->text, R"("extras"."a\u001b[2J\"\u003cb\u003e": expected a string, found a number)");
}

// A map entry whose value has the wrong kind stays in the map under its key, holding a fresh
// value. The remaining entries are read normally.
TEST(DecodeCatalog, MapValuesOfTheWrongKindTakeTheirPlaceFresh) {
  auto got = decodeCatalog(R"({"flatpaks": {"a": "App", "b": {"label": "B"}}, "extras": {"x": 1, "y": "Y"}})");
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->text, R"("flatpaks"."a": expected an object, found a string)");
  EXPECT_EQ(got.value.Flatpaks->at("a"), setupOption{});
  EXPECT_EQ(got.value.Flatpaks->at("b").Label, "B");
  EXPECT_EQ(got.value.Extras->at("x"), "");
  EXPECT_EQ(got.value.Extras->at("y"), "Y");
}

TEST(DecodeCatalog, NullDocumentGivesAFreshCatalogue) {
  // A document that is just null, with white space around it, reads as a fresh catalogue with no
  // error. Empty input, by contrast, is a syntax error.
  auto got = decodeCatalog(" null ");
  EXPECT_FALSE(got.error);
  EXPECT_EQ(got.value, catalog{});
}

TEST(DecodeBackups, ReadsEntries) {
  // The member names "ID" and "Count" match by case. The smallest 64-bit value must read exactly,
  // and an empty object gives a fresh entry.
  auto got = decodeBackups(R"([{"id": "2024-01-01", "count": 3}, {"ID": "b", "Count": -9223372036854775808}, {}])");
  ASSERT_FALSE(got.error);
  std::vector<backupChoice> want{{"2024-01-01", 3}, {"b", INT64_MIN}, {}};
  EXPECT_EQ(got.value, want);
}

TEST(DecodeBackups, FractionalCountFailsYetBothEntriesAreRead) {
  auto got = decodeBackups(R"([{"id": "a", "count": 1}, {"id": "b", "count": 2.5}])");
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->text, R"([1]."count": expected a whole number, found a number with a fraction)");
  // The entry with the bad count is still appended, with the count left at 0. Its path begins with
  // the array index, as in `[1]."count"`.
  std::vector<backupChoice> want{{"a", 1}, {"b", 0}};
  EXPECT_EQ(got.value, want);
}

// Count accepts only an optional minus sign and digits that fit in 64 bits. Whole values written
// with a fraction or an exponent, such as "2.0" or "1e3", are still refused, as are strings and
// booleans. Null gives 0 silently.
TEST(DecodeBackups, CountTakesOnlyPlainWholeNumbersThatFit) {
  struct Case {
    const char* count;
    std::int64_t want;
    const char* found;  // null when it reads without failure
  };
  const Case cases[] = {
      {"0", 0, nullptr},
      {"-0", 0, nullptr},
      {"42", 42, nullptr},
      {"9223372036854775807", INT64_MAX, nullptr},
      {"-9223372036854775808", INT64_MIN, nullptr},
      {"null", 0, nullptr},
      {"9223372036854775808", 0, "a number too large for 64 bits"},
      {"-9223372036854775809", 0, "a number too large for 64 bits"},
      {"123456789012345678901234567890", 0, "a number too large for 64 bits"},
      {"2.0", 0, "a number with a fraction"},
      {"1e3", 0, "a number with an exponent"},
      {"1E+2", 0, "a number with an exponent"},
      {"\"3\"", 0, "a string"},
      {"true", 0, "true or false"},
      {"[3]", 0, "an array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    auto got = decodeBackups(std::string(R"([{"id": "x", "count": )") + c.count + "}]");
    ASSERT_EQ(got.value.size(), 1u);
    EXPECT_EQ(got.value[0].ID, "x");
    EXPECT_EQ(got.value[0].Count, c.want);
    if (c.found) {
      ASSERT_TRUE(got.error);
      EXPECT_EQ(got.error->text, std::string(R"([0]."count": expected a whole number, found )") + c.found);
    } else {
      EXPECT_FALSE(got.error) << got.error->text;
    }
  }
}

TEST(DecodeBackups, NullEmptyAndMalformedDocuments) {
  // A null list document yields an empty vector and no error, though the reader leaves a note
  // about it, as checked further down.
  auto null = decodeBackups("null\n");
  EXPECT_FALSE(null.error);
  EXPECT_TRUE(null.value.empty());

  auto empty = decodeBackups("");
  EXPECT_TRUE(empty.error);

  // Text before the array is a syntax error, and nothing after it is salvaged, so the value stays
  // empty.
  auto warned = decodeBackups("warning: something odd\n[{\"id\": \"a\", \"count\": 1}]");
  ASSERT_TRUE(warned.error);
  EXPECT_TRUE(warned.value.empty());

  auto object = decodeBackups(R"({"id": "a"})");
  ASSERT_TRUE(object.error);
  EXPECT_EQ(object.error->text, "expected an array, found an object");
  EXPECT_TRUE(object.value.empty());

  // Elements that are not objects take their place as fresh entries, keeping the later entries at
  // their own indices.
  auto elements = decodeBackups(R"(["a", {"id": "b"}, null])");
  ASSERT_TRUE(elements.error);
  EXPECT_EQ(elements.error->text, "[0]: expected an object, found a string");
  std::vector<backupChoice> want{{}, {"b", 0}, {}};
  EXPECT_EQ(elements.value, want);
}

// Unknown members, even ones holding nested containers, are skipped. The mismatched target becomes
// "" while id and status of the same entry are kept.
TEST(DecodeProposals, ReadsEntriesAndKeepsThemOnAMismatch) {
  auto got = decodeProposals(R"([
    {"id": "p1", "target": "~/.config/a", "status": "ready", "extra": {"nested": [1, 2]}},
    {"id": "p2", "target": 3, "status": "stale"}
  ])");
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->text, R"([1]."target": expected a string, found a number)");
  std::vector<proposalChoice> want{{"p1", "~/.config/a", "ready"}, {"p2", "", "stale"}};
  EXPECT_EQ(got.value, want);

  auto null = decodeProposals("null");
  EXPECT_FALSE(null.error);
  EXPECT_TRUE(null.value.empty());
}

// A skipped member is checked for syntax only. Numbers far outside double range, lone surrogates
// and an empty key are accepted, since their values are never stored.
TEST(DecodeCatalog, SkippedMembersMayHoldAnything) {
  auto got = decodeCatalog(R"({
    "version": 1e99999, "big": -123456789012345678901234567890123456789.5e-400,
    "nested": {"a": [true, false, null, {"b": "\ud800\u00e9"}], "": {}},
    "empty": [], "emptyObject": {}, "text": "\u0041\\",
    "groups": ["kept"]
  })");
  ASSERT_FALSE(got.error) << got.error->text;
  EXPECT_EQ(got.value.Groups, Texts{"kept"});
}

}  // namespace
}  // namespace records

namespace records {
namespace {

// What the reading took without failing, with its place: for the checker.
TEST(DecodeNotes, SayWhatWasTakenQuietlyAndWhere) {
  using K = Note::Kind;
  // Each case lists the notes expected in order. A note holds its kind, the path of the enclosing
  // value, a byte offset, the key as found, and a suggested known key, or "" when there is none.
  struct Case {
    const char* name;
    std::string json;
    std::vector<Note> notes;
  };
  // Key notes point at the key's opening quote (offset 1 at the top level). Value notes point at
  // the value itself. In the "stock" case, the newline at 11 and two spaces put the key's quote at
  // 14.
  const Case cases[] = {
      {"clean", R"({"groups": ["a"], "stock": {"extras": []}})", {}},
      {"unknown key, a close one known", R"({"flatpak": {}})", {{K::unknownKey, "", 1, "flatpak", "flatpaks"}}},
      {"unknown key, two edits away", R"({"srevices": {}})", {{K::unknownKey, "", 1, "srevices", "services"}}},
      {"unknown key, three edits away", R"({"sevrics": {}})", {{K::unknownKey, "", 1, "sevrics", ""}}},
      {"unknown key, nothing near", R"({"colour": 1})", {{K::unknownKey, "", 1, "colour", ""}}},
      {"unknown key deeper, offset past white space",
       "{\"stock\": {\n  \"kernal\": \"binary\"}}",
       {{K::unknownKey, "\"stock\"", 14, "kernal", "kernel"}}},
      {"key matched by case", R"({"Groups": ["a"]})", {{K::keyMatchedByCase, "", 1, "Groups", "groups"}}},
      {"invalid UTF-8", "{\"extras\": {\"nvidia\": \"a\xff\"}}",
       {{K::invalidUtf8, "\"extras\".\"nvidia\"", 22, "", ""}}},
      {"lone surrogate", R"({"groups": ["\udcff"]})", {{K::invalidUtf8, "\"groups\"[0]", 12, "", ""}}},
      {"an escaped replacement character is no replacement", R"({"groups": ["\ufffd"]})", {}},
      {"invalid UTF-8 in a map key", "{\"extras\": {\"n\xff\": \"x\"}}",
       {{K::invalidUtf8, "\"extras\".\"n\xef\xbf\xbd\"", 12, "", ""}}},
      {"null list", R"({"stock": {"extras": null}})", {{K::nullList, "\"stock\".\"extras\"", 21, "", ""}}},
      {"null map is no list", R"({"devices": null})", {}},
      {"in order met", R"({"Groups": null, "x": 1})",
       {{K::keyMatchedByCase, "", 1, "Groups", "groups"}, {K::nullList, "\"groups\"", 11, "", ""},
        {K::unknownKey, "", 17, "x", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = decodeCatalog(c.json);
    EXPECT_FALSE(got.error) << got.error->text;
    EXPECT_EQ(got.notes, c.notes);
  }
  const auto nullList = decodeBackups("null");
  // A top-level null list has an empty path and offset 0.
  EXPECT_EQ(nullList.notes, (std::vector<Note>{{K::nullList, "", 0, "", ""}}));
  const auto backup = decodeBackups(R"([{"id": "a", "cont": 2}])");
  // Inside the first backup, the misspelt key's quote sits at offset 13. It is one edit from
  // "count", so that name is suggested.
  EXPECT_EQ(backup.notes, (std::vector<Note>{{K::unknownKey, "[0]", 13, "cont", "count"}}));
  // One edit in a two-letter key is half of it: too far to guess.
  const auto shortKey = decodeBackups(R"([{"ix": "a"}])");
  EXPECT_EQ(shortKey.notes, (std::vector<Note>{{K::unknownKey, "[0]", 2, "ix", ""}}));
}

// Every failure carries a place. `syntaxError` separates broken JSON from a value of the wrong
// kind, and `errorOffset` is a byte position. `errorPath` is filled only for syntax errors inside
// nested containers, since a mismatch already carries its path in the text.
TEST(DecodeNotes, FailuresSayWhere) {
  struct Case {
    const char* name;
    std::string json;
    bool syntax;
    std::size_t offset;
    std::string path;
  };
  // Worked offsets: the mismatched "base" starts at 21, and the 2.5 at 11. The second string where
  // a comma belongs sits at 26. "cut short" is 22 bytes long, so the end of input is at 22, inside
  // "ryzen".
  const Case cases[] = {
      {"mismatch", R"({"stock": {"groups": "base"}})", false, 21, ""},
      {"mismatch in a count", R"([{"count": 2.5}])", false, 11, ""},
      {"text before", "hello\n{}", true, 0, ""},
      {"text after", "{} x", true, 3, ""},
      {"broken inside a list", R"({"stock": {"groups": ["a" "b"]}})", true, 26, "\"stock\".\"groups\""},
      {"cut short", R"({"ryzen": {"name": "x")", true, 22, "\"ryzen\""},
  };
  const auto expectPlace = [](const auto& decoded, const Case& c) {
    ASSERT_TRUE(decoded.error);
    EXPECT_EQ(decoded.syntaxError, c.syntax);
    EXPECT_EQ(decoded.errorOffset, c.offset);
    EXPECT_EQ(decoded.errorPath, c.path);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases starting with an array go to the backup reader, and all others to the catalogue
    // reader, so one table serves both.
    if (c.json.starts_with("[")) {
      expectPlace(decodeBackups(c.json), c);
    } else {
      expectPlace(decodeCatalog(c.json), c);
    }
  }
}

}  // namespace
}  // namespace records
