#include <gtest/gtest.h>

#include "backend/backend.hpp"

namespace backend {
namespace {

TEST(ScriptPath, JoinsRepositoryWithScript) {
  struct Case {
    const char* repo;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/me/rice", "/home/me/rice/lib/rice.py"},
      {"/home/me/rice/", "/home/me/rice/lib/rice.py"},
      {"/home/me/rice//", "/home/me/rice/lib/rice.py"},
      {"/", "/lib/rice.py"},
      {".", "./lib/rice.py"},
      {"", "lib/rice.py"},
      {"/path with spaces", "/path with spaces/lib/rice.py"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repo);
    EXPECT_EQ(scriptPath(c.repo), c.expected);
  }
}

TEST(CommandLines, QueriesRunTheScriptWithTheirOptions) {
  EXPECT_EQ(query("/r", {"--catalog"}), (CommandLine{"python3", {"/r/lib/rice.py", "--catalog"}}));
  EXPECT_EQ(query("/r", {"--plan", "--selection", "/tmp/ombrel-selection-x.json"}),
            (CommandLine{"python3", {"/r/lib/rice.py", "--plan", "--selection", "/tmp/ombrel-selection-x.json"}}));
}

TEST(CommandLines, StepsCarrySelectionAndRunIDBeforeTheirOption) {
  struct Case {
    const char* name;
    std::string option;
    Sudo sudo;
    std::vector<std::string> extra;
    CommandLine expected;
  };
  const std::string script = "/r/lib/rice.py";
  const std::string path = "/r/local/selection.json";
  const std::string id = "20250301T081502.004317000Z-917";
  const std::vector<std::string> head = {script, "--selection", path, "--run-id", id};
  const auto plain = [&](std::vector<std::string> tail) {
    std::vector<std::string> arguments = head;
    arguments.insert(arguments.end(), tail.begin(), tail.end());
    return CommandLine{"python3", arguments};
  };
  const auto sudo = [&](std::vector<std::string> tail) {
    CommandLine inner = plain(std::move(tail));
    inner.arguments.insert(inner.arguments.begin(), "python3");
    return CommandLine{"sudo", inner.arguments};
  };
  const Case cases[] = {
      {"no extras", "--check-configs", Sudo::no, {}, plain({"--check-configs"})},
      {"under sudo", "--install-packages", Sudo::yes, {}, sudo({"--install-packages"})},
      {"extra kept in order", "--summary", Sudo::no,
       {"--workflow", "restore", "--execution-error", "exit status 1"},
       plain({"--summary", "--workflow", "restore", "--execution-error", "exit status 1"})},
      {"sudo with extra", "--deploy-bootloader", Sudo::yes, {"--x"}, sudo({"--deploy-bootloader", "--x"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(step("/r", path, id, c.option, c.sudo, c.extra), c.expected);
  }
}

}  // namespace
}  // namespace backend
