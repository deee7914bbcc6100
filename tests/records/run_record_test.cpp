// A run's record: written and read back whole, whatever its texts hold.
#include <gtest/gtest.h>

#include <string>

#include "records/json.hpp"

namespace {

// The texts are awkward on purpose: a step extra holding quotes, a backslash, a newline and <&>,
// and a group name with non-ASCII UTF-8 bytes, all of which must survive the round trip unchanged.
records::run sampleRun() {
  records::run r;
  r.ID = "20250301T081502.004317000Z-917";
  r.Action = "r";
  r.Workflow = "restore";
  r.Started = "2025-03-01T08:15:02Z";
  r.Seconds = 75;
  r.Outcome = "failed";
  r.Steps = {{"--check-configs", false, {}, "done", "", 2},
             {"--install-packages", true, {}, "failed", "exit status 1", 73},
             {"--restore-backup", false, {"2025-03-01 \"odd\" \\ name\n<&>"}, "not run", "", 0}};
  r.Selection.Profile = "stock";
  r.Selection.Groups = std::vector<std::string>{"base", "d\xc3\xa9sktop"};
  // An empty list that is present is written as [], while an unset list is written as null (see
  // the expected selection below), and reading back must keep the two apart.
  r.Selection.Services = std::vector<std::string>{};
  r.Selection.Firefox = true;
  return r;
}

TEST(RunRecord, WrittenAndReadBackWhole) {
  struct Case {
    const char* name;
    records::run run;
  };
  records::run empty;
  records::run noSteps = sampleRun();
  noSteps.Steps.clear();
  // Three shapes are covered: a full record, one whose steps array is empty, and one where every
  // member is default.
  const Case cases[] = {{"a failed restore", sampleRun()}, {"no steps", noSteps}, {"all empty", empty}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = records::encodeRun(c.run);
    EXPECT_TRUE(text.ends_with("}\n"));
    const records::Decoded<records::run> read = records::decodeRun(text);
    // GoogleTest evaluates the streamed message only on failure, when error is set, so it is safe
    // to dereference it there; the encoded text is shown with it.
    EXPECT_FALSE(read.error) << read.error->text << "\n" << text;
    EXPECT_EQ(read.value, c.run) << text;
  }
}

// The record is for people too: one member a line, the steps one object each.
TEST(RunRecord, ItsFormIsIndentedJson) {
  records::run r = sampleRun();
  r.Steps.resize(1);
  // With one step and a default selection the expected text stays short. Unlike the indented
  // members around it, the selection is written compact on one line.
  r.Selection = {};
  EXPECT_EQ(records::encodeRun(r),
            "{\n"
            "  \"id\": \"20250301T081502.004317000Z-917\",\n"
            "  \"action\": \"r\",\n"
            "  \"workflow\": \"restore\",\n"
            "  \"started\": \"2025-03-01T08:15:02Z\",\n"
            "  \"seconds\": 75,\n"
            "  \"outcome\": \"failed\",\n"
            "  \"steps\": [\n"
            "    {\n"
            "      \"option\": \"--check-configs\",\n"
            "      \"sudo\": false,\n"
            "      \"extra\": [],\n"
            "      \"outcome\": \"done\",\n"
            "      \"error\": \"\",\n"
            "      \"seconds\": 2\n"
            "    }\n"
            "  ],\n"
            "  \"selection\": {\"name\":\"\",\"profile\":\"\",\"groups\":null,\"configs\":null,\"kernel\":\"\","
            "\"bootloader\":\"\",\"extras\":null,\"firefox_privacy\":false,\"spotify_custom\":false,\"flatpaks\":null,"
            "\"services\":null}\n"
            "}\n");
}

TEST(RunRecord, AValueOfTheWrongKindFails) {
  const records::Decoded<records::run> read = records::decodeRun(R"({"id": "x", "steps": [{"seconds": "long"}]})");
  ASSERT_TRUE(read.error);
  // A wrong kind deep inside steps fails the decode, yet "id", which was read before it, keeps its
  // value. A syntax error, by contrast, leaves the whole value default.
  EXPECT_EQ(read.value.ID, "x");
}

}  // namespace
