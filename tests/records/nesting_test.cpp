// Deep nesting and huge numbers: the reader must answer, not crash, also on
// the smaller stack of a background thread.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <thread>

#include "records/json.hpp"

namespace records {
namespace {

// `levels` arrays, one inside the other, the innermost holding `inner`.
std::string nested(std::size_t levels, const std::string& inner = "") {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

// Objects one inside the other: {"a":{"a":...{}...}}
std::string nestedObjects(std::size_t levels) {
  std::string s;
  s.reserve(levels * 6);
  for (std::size_t i = 1; i < levels; ++i) s += "{\"a\":";
  s += "{}";
  s.append(levels - 1, '}');
  return s;
}

const std::string tooDeep = "invalid JSON at offset ";

TEST(Nesting, TenThousandLevelsAreAllowed) {
  // The document's own object is the first level.
  auto objects = decodeCatalog(nestedObjects(10000));
  EXPECT_FALSE(objects.error) << objects.error->text;

  auto member = decodeCatalog("{\"other\": " + nested(9999, "1") + ", \"groups\": [\"g\"]}");
  ASSERT_FALSE(member.error) << member.error->text;
  EXPECT_EQ(member.value.Groups, std::vector<std::string>{"g"});

  // An array where a list of texts belongs: a mismatch, not a syntax error.
  auto list = decodeSelection("{\"groups\": [\"a\", " + nested(9998) + "]}");
  ASSERT_TRUE(list.error);
  EXPECT_EQ(list.error->text, "\"groups\"[1]: expected a string, found an array");
}

TEST(Nesting, BeyondTheLimitFailsWithAClearText) {
  const std::string cases[] = {
      nestedObjects(10001),
      "{\"other\": " + nested(10000, "1") + "}",
      "{\"groups\": " + nested(10000) + "}",
      "{\"devices\": {\"d\": {\"services\": " + nested(9998) + "}}}",
  };
  for (const std::string& json : cases) {
    auto got = decodeCatalog(json);
    ASSERT_TRUE(got.error);
    EXPECT_EQ(got.value, catalog{});
    EXPECT_EQ(got.error->text.rfind(tooDeep, 0), 0u) << got.error->text;
    EXPECT_NE(got.error->text.find("nesting deeper than 10000 levels"), std::string::npos);
  }
  auto backups = decodeBackups(nested(10001));
  ASSERT_TRUE(backups.error);
  EXPECT_NE(backups.error->text.find("nesting deeper than 10000 levels"), std::string::npos);
}

// A million levels, unclosed and closed, of arrays and of objects.
void readMillionLevels() {
  const std::size_t million = 1000000;
  const std::string documents[] = {
      std::string(million, '['),
      nested(million),
      nestedObjects(million),
      "{\"stock\": {\"groups\": [" + nested(million) + "]}}",
  };
  for (const std::string& json : documents) {
    auto catalogue = decodeCatalog(json);
    ASSERT_TRUE(catalogue.error);
    EXPECT_NE(catalogue.error->text.find("nesting deeper than 10000 levels"), std::string::npos);
    auto backups = decodeBackups(json);
    ASSERT_TRUE(backups.error);
    EXPECT_TRUE(backups.value.empty());
  }
}

TEST(Nesting, MillionLevelsFailCleanly) { readMillionLevels(); }

TEST(Nesting, MillionLevelsFailCleanlyOnAThread) {
  std::thread reader(readMillionLevels);
  reader.join();
}

TEST(Nesting, DeepDocumentsReadOnASmallStack) {
  // Far below the usual thread stack: the reader must not need one frame per level.
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024), 0);
  pthread_t thread;
  auto body = [](void*) -> void* {
    readMillionLevels();
    EXPECT_FALSE(decodeCatalog("{\"other\": " + nested(9999) + "}").error);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, nullptr), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(Numbers, HugeNumbersInSkippedMembersAreNoTrouble) {
  const std::string digits(1 << 20, '7');
  const std::string numbers[] = {
      digits,
      "-" + digits,
      digits + "." + digits,
      "1e" + digits,
      "-0.0e-" + digits,
  };
  for (const std::string& n : numbers) {
    auto got = decodeBackups("[{\"id\": \"a\", \"size\": " + n + ", \"count\": 2}]");
    ASSERT_FALSE(got.error) << got.error->text;
    ASSERT_EQ(got.value.size(), 1u);
    EXPECT_EQ(got.value[0].Count, 2);
  }
  auto count = decodeBackups("[{\"count\": " + digits + "}]");
  ASSERT_TRUE(count.error);
  EXPECT_EQ(count.error->text, "[0].\"count\": expected a whole number, found a number too large for 64 bits");
  EXPECT_EQ(count.value, std::vector<backupChoice>{backupChoice{}});
}

}  // namespace
}  // namespace records
