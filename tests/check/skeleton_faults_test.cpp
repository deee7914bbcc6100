// `ombrel --check` on copies of the skeleton repository, each with one mistake
// an author makes while turning it into a repository of their own: what fails
// in front of users must not check clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/files.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kSkeleton = fs::path(OMBREL_SOURCE_DIR) / "examples" / "skeleton";

using Edits = std::vector<std::pair<std::string, std::string>>;
using Files = std::vector<std::pair<std::string, std::string>>;

// A copy of the skeleton with its backend edited (each pair replaces the first
// occurrence of a text that must be there) and files written into it.
class SkeletonFault {
 public:
  SkeletonFault(const Edits& edits, const Files& files) {
    fs::create_directory(root());
    for (const auto& entry : fs::directory_iterator(kSkeleton)) {
      if (entry.path().filename() != "local") {
        fs::copy(entry.path(), root() / entry.path().filename(), fs::copy_options::recursive);
      }
    }
    const std::string script = root() / "lib/rice.py";
    std::string text = testsupport::readFile(script).value_or("");
    for (const auto& [from, to] : edits) {
      const std::size_t at = text.find(from);
      if (at == std::string::npos) {
        ADD_FAILURE() << "the skeleton's backend no longer holds: " << from;
        continue;
      }
      text.replace(at, from.size(), to);
    }
    testsupport::writeFile(script, text);
    for (const auto& [path, content] : files) {
      fs::create_directories((root() / path).parent_path());
      testsupport::writeFile(root() / path, content);
    }
  }
  fs::path root() const { return dir_ / "repo"; }

 private:
  testsupport::ScratchDir dir_{"skeleton-fault"};
};

testsupport::Ran check(const fs::path& repo) {
  return testsupport::runProgram({OMBREL_BINARY, "-C", repo, "--check"}, "/",
                                 testsupport::environmentWith({"OMBREL_CHECK_TIMEOUT=10", "NO_COLOR="}));
}

// The skeleton's "minimal" preset as a device preset `name`, with more JSON
// members after its own.
std::string device(const std::string& name, const std::string& groups) {
  return "\"" + name + R"(": {"name": ")" + name + R"(", "profile": "minimal", "groups": )" + groups +
         R"(, "configs": ["shell"], "kernel": "", "bootloader": "", "extras": [], "firefox_privacy": false,)"
         R"( "spotify_custom": false, "flatpaks": [], "services": ["firewall"]})";
}

const std::string kPlan = "    lines = [\"Plan for the preset %s\" % (selection.get(\"profile\") or \"(none)\"), \"\"]\n";

TEST(SkeletonFaults, WhatBreaksUsersDoesNotCheckClean) {
  struct Case {
    const char* name;
    Edits edits;
    Files files;
    std::string finding;  // the lines of the report, whole
    int status;
    std::string summary;  // the report's last line
  };
  const Case cases[] = {
      {"a plan that fails for the second preset only",
       {{kPlan, "    if selection.get(\"profile\") == \"minimal\":\n        raise KeyError(\"bootloader\")\n" + kPlan}},
       {},
       "\npython3 lib/rice.py --plan --selection <the preset 'minimal' in a temporary file> (",
       1,
       "1 error, 0 warnings"},
      {"a plan that fails for a device preset only",
       {{kPlan, "    if selection.get(\"name\") == \"laptop\":\n        raise KeyError(\"laptop\")\n" + kPlan}},
       {{"devices.json", "{" + device("laptop", R"(["base"])") + "}"}},
       "\npython3 lib/rice.py --plan --selection <the device preset 'laptop' in a temporary file> (",
       1,
       "1 error, 0 warnings"},
      {"an empty plan",
       {{kPlan, "    if selection.get(\"profile\") == \"minimal\":\n        return []\n" + kPlan}},
       {},
       "\n  warning: the plan is empty: it ended with status 0 and printed nothing, so the final preview shows a "
       "blank page\n",
       0,
       "0 errors, 1 warning"},
      {"a device preset with a group the catalogue lacks",
       {},
       {{"devices.json", "{" + device("gamer", R"(["base", "gaming"])") + "}"}},
       "\n  error: \"devices\".\"gamer\": the group \"gaming\" is not in the catalogue's groups, so choosing the "
       "device preset leaves it out\n",
       1,
       "1 error, 0 warnings"},
      {"a preset without a selection",
       {{"             \"selection\": preset(\"minimal\", [\"base\"], [\"shell\"], [], [], [\"firewall\"])},",
         "            },"}},
       {},
       "\n  error: offers: presets: \"minimal\" has no \"selection\": choosing it gives an empty selection, and a "
       "selection saved from it is not restored at the next start\n",
       1,
       "1 error, 0 warnings"},
      {"a saved selection of a renamed preset",
       {},
       {{"local/selection.json", R"({"name": "", "profile": "office", "groups": ["base"]})"}},
       "\nlocal/selection.json\n  warning: its \"profile\" is \"office\", which no preset has (the presets are "
       "\"desk\" and \"minimal\"), so the wizard starts from the first preset instead of restoring it, and ombrel "
       "--run refuses it; a preset renamed since keeps the old id out of reach: give a preset that id again, or "
       "choose a preset in the wizard and save\n",
       0,
       "0 errors, 1 warning"},
      {"a debug print before the catalogue",
       {{"    if args.catalog:\n", "    if args.catalog:\n        print(\"loading\")\n"}},
       {},
       "\n  error: line 1 of its output, column 1: invalid JSON: expected a value; the line there reads "
       "\"loading\", and nothing but the JSON may be printed\n",
       1,
       "1 error, 0 warnings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SkeletonFault repo(c.edits, c.files);
    const testsupport::Ran ran = check(repo.root());
    EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
    EXPECT_NE(ran.out.find(c.finding), std::string::npos) << "expected: " << c.finding << "\nreport:\n" << ran.out;
    EXPECT_TRUE(ran.out.ends_with("\n" + c.summary + "\n")) << ran.out;
  }
}

// A plan that fails names its preset in the heading it stands under, and the
// failure follows on the next line.
TEST(SkeletonFaults, AFailedPlanStandsUnderItsPreset) {
  const SkeletonFault repo({{kPlan, "    if selection.get(\"profile\") == \"minimal\":\n"
                                    "        raise KeyError(\"bootloader\")\n" +
                                        kPlan}},
                           {});
  const testsupport::Ran ran = check(repo.root());
  const std::string heading = "python3 lib/rice.py --plan --selection <the preset 'minimal' in a temporary file> (";
  const std::size_t at = ran.out.find(heading);
  ASSERT_NE(at, std::string::npos) << ran.out;
  const std::size_t next = ran.out.find('\n', at) + 1;
  EXPECT_EQ(ran.out.substr(next, ran.out.find('\n', next) - next),
            "  error: exit status 1; the last lines of its standard error:")
      << ran.out;
  EXPECT_NE(ran.out.find("KeyError: 'bootloader'", next), std::string::npos) << ran.out;
  // The first preset's plan ran and is fine.
  EXPECT_NE(ran.out.find("<the preset 'desk' in a temporary file> ("), std::string::npos) << ran.out;
}

// After a catalogue that does not decode, nothing speaks of the default
// presets of a repository that declares its own.
TEST(SkeletonFaults, AnUndecodableCatalogueTalksOfNoStockPreset) {
  const SkeletonFault repo({{"    if args.catalog:\n", "    if args.catalog:\n        print(\"loading\")\n"}}, {});
  const testsupport::Ran ran = check(repo.root());
  EXPECT_EQ(ran.status, 1) << ran.out;
  EXPECT_EQ(ran.out.find("stock"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("\n  not run: it needs the catalogue's presets\n"), std::string::npos) << ran.out;
}

// The shared device presets and the machine's own are both planned, each
// once; a local one wins over a shared one of the same name.
TEST(SkeletonFaults, EveryDevicePresetIsPlanned) {
  const SkeletonFault repo({}, {{"devices.json", "{" + device("laptop", R"(["base"])") + ", " +
                                                     device("desk-pc", R"(["base"])") + "}"},
                                {"local/devices.json", "{" + device("laptop", R"(["base", "media"])") + "}"}});
  const testsupport::Ran ran = check(repo.root());
  EXPECT_EQ(ran.status, 0) << ran.out;
  EXPECT_TRUE(ran.out.ends_with("\n0 errors, 0 warnings\n")) << ran.out;
  for (const char* name : {"desk-pc", "laptop"}) {
    const std::string heading = std::string("<the device preset '") + name + "' in a temporary file> (";
    const std::size_t at = ran.out.find(heading);
    EXPECT_NE(at, std::string::npos) << name << "\n" << ran.out;
    EXPECT_EQ(ran.out.find(heading, at + 1), std::string::npos) << name << "\n" << ran.out;
  }
}

}  // namespace
