#include "base/result.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// A truth test is spelt out at the call site, never reached by a conversion.
static_assert(!std::is_convertible_v<base::Status, bool>);
static_assert(!std::is_convertible_v<base::Result<int>, bool>);
static_assert(!std::is_convertible_v<base::Status, std::optional<base::Error>>);

// `if (x)` is a success for both kinds, and a failure hands out its text.
TEST(Result, AndStatusReadTheSameWay) {
  struct Case {
    const char* name;
    base::Status status;
    base::Result<int> result;
    std::optional<std::string> failure;  // nothing on success
  };
  const std::vector<Case> cases{
      {"success", std::nullopt, 7, std::nullopt},
      {"default status", base::Status(), 7, std::nullopt},
      {"failure", base::Error{"cannot write"}, base::Error{"cannot write"}, "cannot write"},
      {"failure with an empty text", base::Error{""}, base::Error{""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool success = !c.failure.has_value();
    EXPECT_EQ(static_cast<bool>(c.status), success);
    EXPECT_EQ(c.status.ok(), success);
    EXPECT_EQ(c.status == std::nullopt, success);
    EXPECT_EQ(static_cast<bool>(c.result), success);
    EXPECT_EQ(c.result.has_value(), success);
    if (success) {
      EXPECT_EQ(c.result.value(), 7);
    } else {
      EXPECT_EQ(c.status.error().text, *c.failure);
      EXPECT_EQ(c.result.error().text, *c.failure);
      EXPECT_EQ(c.status, base::Status(base::Error{*c.failure}));
      EXPECT_NE(c.status, base::Status());
    }
  }
}

}  // namespace
