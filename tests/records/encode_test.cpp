// Writing a selection: both forms byte for byte, and reading it back.
#include <gtest/gtest.h>

#include <string>

#include "records/json.hpp"

namespace records {
namespace {

using Texts = std::vector<std::string>;

// Mixes all three states a list can have: absent (extras), present but empty (configs, services)
// and filled. This lets the writers be checked on each.
selection full() {
  selection s;
  s.Name = "desk";
  s.Profile = "qel-ryzen";
  s.Groups = Texts{"base", "tidewm"};
  s.Configs = Texts{};
  s.Kernel = "custom";
  s.Bootloader = "limine";
  s.Extras = std::nullopt;
  s.Firefox = true;
  s.Spotify = false;
  s.Flatpaks = Texts{"org.Example.App"};
  s.Services = Texts{};
  return s;
}

// Both writers use a fixed member order, starting with name, and write absent lists as null. The
// compact form has no white space and no trailing newline. The indented form uses two spaces per
// level, puts each list item on its own line, keeps empty lists as "[]", and ends with a newline.
TEST(EncodeSelection, Forms) {
  struct Case {
    const char* name;
    selection value;
    std::string compact;
    std::string indented;
  };
  const Case cases[] = {
      {"fresh selection", selection{},
       R"({"name":"","profile":"","groups":null,"configs":null,"kernel":"","bootloader":"","extras":null,)"
       R"("firefox_privacy":false,"spotify_custom":false,"flatpaks":null,"services":null})",
       "{\n"
       "  \"name\": \"\",\n"
       "  \"profile\": \"\",\n"
       "  \"groups\": null,\n"
       "  \"configs\": null,\n"
       "  \"kernel\": \"\",\n"
       "  \"bootloader\": \"\",\n"
       "  \"extras\": null,\n"
       "  \"firefox_privacy\": false,\n"
       "  \"spotify_custom\": false,\n"
       "  \"flatpaks\": null,\n"
       "  \"services\": null\n"
       "}\n"},
      {"lists absent, empty and full", full(),
       R"({"name":"desk","profile":"qel-ryzen","groups":["base","tidewm"],"configs":[],"kernel":"custom",)"
       R"("bootloader":"limine","extras":null,"firefox_privacy":true,"spotify_custom":false,)"
       R"("flatpaks":["org.Example.App"],"services":[]})",
       "{\n"
       "  \"name\": \"desk\",\n"
       "  \"profile\": \"qel-ryzen\",\n"
       "  \"groups\": [\n"
       "    \"base\",\n"
       "    \"tidewm\"\n"
       "  ],\n"
       "  \"configs\": [],\n"
       "  \"kernel\": \"custom\",\n"
       "  \"bootloader\": \"limine\",\n"
       "  \"extras\": null,\n"
       "  \"firefox_privacy\": true,\n"
       "  \"spotify_custom\": false,\n"
       "  \"flatpaks\": [\n"
       "    \"org.Example.App\"\n"
       "  ],\n"
       "  \"services\": []\n"
       "}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encodeCompact(c.value), c.compact);
    EXPECT_EQ(encodeIndented(c.value), c.indented);
  }
}

TEST(EncodeSelection, TextEscapesInBothForms) {
  struct Case {
    const char* name;
    std::string text;
    std::string written;  // between the quotation marks
  };
  const Case cases[] = {
      {"plain", "Hello, world", "Hello, world"},
      {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
      {"named controls", "\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {"other controls", std::string("\0\x01\x1f\x0b", 4), "\\u0000\\u0001\\u001f\\u000b"},
      {"delete stays", "\x7f", "\x7f"},
      {"html characters", "<a href=\"x\">&</a>", "\\u003ca href=\\\"x\\\"\\u003e\\u0026\\u003c/a\\u003e"},
      {"slash stays", "a/b", "a/b"},
      {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a\\u2028b\\u2029c"},
      {"neighbours of the separators", "\xE2\x80\xA7\xE2\x80\xAA", "\xE2\x80\xA7\xE2\x80\xAA"},
      {"multi-byte characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"invalid bytes", "a\xFF" "b\x80\xC3", "a\\ufffdb\\ufffd\\ufffd"},
      {"truncated sequence", "\xE2\x82" "x", "\\ufffd\\ufffdx"},
      {"encoded surrogate", "\xED\xA0\x80", "\\ufffd\\ufffd\\ufffd"},
      {"U+FFFD itself", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selection s;
    s.Name = c.text;
    s.Groups = Texts{c.text};
    const std::string quoted = "\"" + c.written + "\"";
    std::string compact = encodeCompact(s);
    // "{\"name\":" is 8 bytes, so 9 plus the quoted text covers the opening brace, the name member
    // and its following comma. This confirms that name is written first.
    EXPECT_EQ(compact.substr(0, 9 + quoted.size()), "{\"name\":" + quoted + ",");
    EXPECT_NE(compact.find("\"groups\":[" + quoted + "]"), std::string::npos) << compact;
    std::string indented = encodeIndented(s);
    EXPECT_NE(indented.find("\n  \"name\": " + quoted + ",\n"), std::string::npos) << indented;
    EXPECT_NE(indented.find("\n  \"groups\": [\n    " + quoted + "\n  ],\n"), std::string::npos) << indented;
  }
}

TEST(EncodeSelection, EndsOfTheForms) {
  std::string indented = encodeIndented(full());
  // Services is the last member, so the indented text must end with its empty list, the closing
  // brace and a newline: 5 bytes in all.
  EXPECT_EQ(indented.substr(indented.size() - 5), "[]\n}\n");
  std::string compact = encodeCompact(full());
  EXPECT_EQ(compact.back(), '}');
  EXPECT_EQ(compact.find_first_of(" \n\t\r"), std::string::npos);
}

// Whatever either writer produces must decode back to an equal selection. This covers a fresh one,
// `full()`, and a name holding escapes, multi-byte characters and an embedded zero byte.
TEST(EncodeSelection, RoundTrip) {
  selection tricky = full();
  // The explicit length keeps the embedded zero bytes, which constructing from a plain C string
  // would drop.
  tricky.Name = std::string("a\"\\<>&\x01\n\xE2\x80\xA8\xF0\x9F\x98\x80\0z", 18);
  tricky.Groups = Texts{"", " ", "\t"};
  tricky.Extras = Texts{"nvidia", "btrfs", "filelight"};
  tricky.Spotify = true;
  for (const selection& s : {selection{}, full(), tricky}) {
    for (const std::string& text : {encodeCompact(s), encodeIndented(s)}) {
      SCOPED_TRACE(text);
      auto back = decodeSelection(text);
      ASSERT_FALSE(back.error) << back.error->text;
      EXPECT_EQ(back.value, s);
    }
  }
}

// An explicit null and a missing list both come back out as null, while an empty list stays "[]".
// Absence survives a read-and-write cycle.
TEST(EncodeSelection, AbsentListsAreWrittenBackAsNull) {
  auto saved = decodeSelection(R"({"name": "pc", "extras": null, "groups": [], "configs": ["a"]})");
  ASSERT_FALSE(saved.error);
  std::string indented = encodeIndented(saved.value);
  EXPECT_NE(indented.find("\n  \"extras\": null,\n"), std::string::npos) << indented;
  EXPECT_NE(indented.find("\n  \"flatpaks\": null,\n"), std::string::npos) << indented;
  EXPECT_NE(indented.find("\n  \"groups\": [],\n"), std::string::npos) << indented;
  EXPECT_NE(indented.find("\n  \"configs\": [\n    \"a\"\n  ],\n"), std::string::npos) << indented;
  EXPECT_NE(encodeCompact(saved.value).find(R"("extras":null,)"), std::string::npos);
}

// Invalid bytes do not round-trip: the writer replaces the bad byte, so reading back yields the
// replacement character's UTF-8 in its place.
TEST(EncodeSelection, InvalidBytesComeBackAsReplacementCharacters) {
  selection s;
  s.Name = "x\xFFy";
  auto back = decodeSelection(encodeIndented(s));
  ASSERT_FALSE(back.error);
  EXPECT_EQ(back.value.Name, "x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace records
