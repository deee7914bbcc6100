/*
 * Checks the backend's pure command builders. scriptPath joins a repository with its script, and
 * query and step turn options into a CommandLine of a program and argument words. withEnvironment
 * attaches variables to a line, while rootBy and foundOnPath decide how a root step can be
 * started. The step cases build every expectation from one shared head of script, selection and
 * run id, so a change to argument order shows in each case at once. The PATH cases set the
 * variable per case through a scoped setter and move back to the previous working directory at the
 * end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "backend/backend.hpp"
#include "support/files.hpp"

namespace backend {
namespace {

// Any number of trailing slashes collapses to a single separator, and an empty repository gives a
// relative path with no leading slash. For example "/home/me/rice//" gives
// "/home/me/rice/lib/rice.py" and "" gives "lib/rice.py".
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
    // Tags a failure with the repository of its row, since every row runs through the same
    // assertion.
    SCOPED_TRACE(c.repo);
    EXPECT_EQ(scriptPath(c.repo), c.expected);
  }
}

// A query is the script path followed by the options word for word, with no selection file and no
// run id.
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
  // Every step line starts with the script, then --selection with its path and --run-id with its
  // id, all ahead of the step's own option and extras.
  const std::vector<std::string> head = {script, "--selection", path, "--run-id", id};
  // The expected line without root: the shared head with the given tail appended, run by python3.
  const auto plain = [&](std::vector<std::string> tail) {
    std::vector<std::string> arguments = head;
    arguments.insert(arguments.end(), tail.begin(), tail.end());
    return CommandLine{"python3", arguments};
  };
  // The sudo form makes sudo the program and puts python3 in front of the same arguments, e.g.
  // sudo python3 /r/lib/rice.py --selection … --install-packages.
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
    // Passing RootBy::sudo explicitly must give the same line as leaving it out, so the default is
    // the sudo form.
    EXPECT_EQ(step("/r", path, id, c.option, c.sudo, c.extra, RootBy::sudo), c.expected);
    // Root without sudo: the same line less the sudo word; a plain step is unchanged.
    EXPECT_EQ(step("/r", path, id, c.option, c.sudo, c.extra, RootBy::direct), plain([&] {
                // The tail is rebuilt here because a Sudo::yes case's expected value is the sudo
                // form, which the direct form must not match.
                std::vector<std::string> tail{c.option};
                tail.insert(tail.end(), c.extra.begin(), c.extra.end());
                return tail;
              }()));
  }
}

// sudo hands the caller's environment on to nobody: a step under it gets the
// variables as sudo's own NAME=value arguments, any other in its environment.
TEST(CommandLines, AStepsEnvironment) {
  const std::vector<std::string> scope{"OMBREL_SERVICE_SCOPE=system"};
  // Under sudo the variables become leading NAME=value arguments to sudo itself, so the expected
  // line is the step with the variable inserted ahead of python3, and the environment field stays
  // empty.
  const CommandLine underSudo = step("/r", "/s.json", "id", "--enable-services", Sudo::yes, {});
  CommandLine want = underSudo;
  want.arguments.insert(want.arguments.begin(), scope.front());
  EXPECT_EQ(withEnvironment(underSudo, scope), want);
  EXPECT_EQ(want.arguments[1], "python3");
  EXPECT_TRUE(want.environment.empty());
  // A Sudo::no step under RootBy::sudo and a Sudo::yes step under RootBy::direct both run without
  // the sudo word. Their arguments stay as they are, and the variables go into the environment
  // field instead.
  for (RootBy by : {RootBy::sudo, RootBy::direct}) {
    const CommandLine plain = step("/r", "/s.json", "id", "--enable-services", by == RootBy::sudo ? Sudo::no : Sudo::yes,
                                   {}, by);
    CommandLine given = plain;
    given.environment = scope;
    EXPECT_EQ(withEnvironment(plain, scope), given);
  }
}

// Sudo is chosen whenever it is found, even for root. Without sudo, root runs a step directly and
// a plain user gets RootBy::missing.
TEST(RootBy, SudoWhereItIsRootOrNothingWhereItIsNot) {
  struct Case {
    bool root, sudoFound;
    RootBy expected;
  };
  const Case cases[] = {
      {true, true, RootBy::sudo},
      {false, true, RootBy::sudo},
      {true, false, RootBy::direct},
      {false, false, RootBy::missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.root ? "root" : "user") + (c.sudoFound ? " with sudo" : " without sudo"));
    EXPECT_EQ(rootBy(c.root, c.sudoFound), c.expected);
  }
}

// The lookup follows the PATH search that starts children: each entry in
// order, an empty one for the working directory; only an executable regular
// file counts.
TEST(FoundOnPath, OnlyAnExecutableFileInAPathEntry) {
  testsupport::ScratchDir dir;
  const std::string good = dir / "good", plain = dir / "plain", folder = dir / "folder";
  // Three directories: good holds an executable tool, plain holds a tool file with mode 0644, and
  // folder holds a directory named tool.
  for (const std::string& d : {good, plain, folder}) ::mkdir(d.c_str(), 0755);
  testsupport::writeFile(good + "/tool", "#!/bin/sh\n", 0755);
  testsupport::writeFile(plain + "/tool", "#!/bin/sh\n", 0644);
  ::mkdir((folder + "/tool").c_str(), 0755);
  struct Case {
    const char* name;
    std::string path;
    std::string program;
    bool found;
  };
  const Case cases[] = {
      {"in the only entry", good, "tool", true},
      {"in a later entry", folder + ":" + plain + ":" + good, "tool", true},
      {"not executable", plain, "tool", false},
      {"a folder of that name", folder, "tool", false},
      {"another name", good, "sudo", false},
      {"an empty PATH entry is the working directory", ":" + plain, "tool", false},
      {"a name with a slash is itself", plain, good + "/tool", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // PATH takes this case's value only while this iteration runs.
    testsupport::ScopedEnv path("PATH", c.path);
    EXPECT_EQ(foundOnPath(c.program), c.found);
  }
  // The empty entry finds what the working directory holds.
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  // Inside good, the trailing empty entry of plain: refers to good itself, so its executable tool
  // is found even though plain's copy is skipped.
  ASSERT_EQ(::chdir(good.c_str()), 0);
  {
    testsupport::ScopedEnv path("PATH", plain + ":");
    EXPECT_TRUE(foundOnPath("tool"));
  }
  ASSERT_EQ(::chdir(previous), 0);
}

}  // namespace
}  // namespace backend
