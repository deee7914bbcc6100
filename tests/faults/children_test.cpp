// What every child of the built program gets: its arguments as one vector,
// straight from the program (never a shell), and only the standard streams.
#include <sys/wait.h>

#include "faults/harness.hpp"

namespace faults {
namespace {

using testsupport::PtyProcess;

// Descriptors of process `pid` above the standard three.
std::vector<int> descriptorsAboveStandard(pid_t pid) {
  std::vector<int> fds;
  for (const std::string& name : entries("/proc/" + std::to_string(pid) + "/fd")) {
    const int fd = std::stoi(name);
    if (fd > 2) fds.push_back(fd);
  }
  return fds;
}

// The backups the fake lists, in order; ids a shell would split, expand or
// take for options.
const std::string kHostileIds[] = {"-rf; echo x", "it's \"quoted\" $(id) `id` *"};

TEST(Children, BackupIdsTravelAsOneArgumentStraightFromTheProgram) {
  for (std::size_t index = 0; index < std::size(kHostileIds); ++index) {
    const std::string& id = kHostileIds[index];
    SCOPED_TRACE(id);
    FaultRepo repo;
    // A shell first on PATH would record that it ran.
    repo.set("PATH", kFixtures + "/bin:" + std::string(std::getenv("PATH")));
    // The program starts with nothing but the standard streams, so whatever
    // else a child finds open would be the program's own.
    PtyProcess term(repo.program({"--only-standard-streams"}, 120, 24));
    ASSERT_NO_FATAL_FAILURE(goToPreview(term));
    ASSERT_TRUE(term.waitForText("plan line 1")) << term.screenText();

    term.send("u");
    ASSERT_TRUE(term.waitForText(id + " — " + std::to_string(index + 1) + " files")) << term.screenText();
    for (std::size_t i = 0; i < index; ++i) term.send(keys::down);
    term.send(keys::enter);
    ASSERT_TRUE(term.waitForText("Restore backup preview")) << term.screenText();
    ASSERT_TRUE(term.waitForText("plan line 1")) << term.screenText();
    // The program holds descriptors of its own now (terminal signals, the job
    // mailbox): the check below would see any that leaked.
    EXPECT_FALSE(descriptorsAboveStandard(term.pid()).empty());

    term.send(keys::enter);  // restore this backup
    const auto status = term.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << term.normalScreenText();

    const std::vector<Call> calls = repo.calls();
    std::vector<std::vector<std::string>> seen;
    for (const Call& call : calls) {
      std::vector<std::string> args = call.args;
      // Drop the shared step arguments: --selection <path> --run-id <id>.
      if (args.size() >= 4 && args[0] == "--selection" && args[2] == "--run-id") {
        EXPECT_EQ(args[1], repo.selectionPath());
        args.erase(args.begin(), args.begin() + 4);
      }
      seen.push_back(args);
    }
    const std::vector<std::vector<std::string>> expected = {
        {"--catalog"},
        {"--plan", "--selection", seen.size() > 1 && seen[1].size() == 3 ? seen[1][2] : "?"},
        {"--list-backups"},
        {"--backup-plan", id},
        {"--restore-backup", id},
        {"--summary", "--workflow", "backup"},
    };
    EXPECT_EQ(seen, expected);

    const std::string program = std::filesystem::canonical(OMBREL_BINARY);
    for (const Call& call : calls) {
      SCOPED_TRACE(call.args.at(0));
      EXPECT_EQ(call.parentExe, program) << "not started by the program itself";
      std::vector<int> open;
      for (const auto& [fd, target] : call.descriptors) open.push_back(fd);
      EXPECT_EQ(open, (std::vector<int>{0, 1, 2})) << "leaked: " << testing::PrintToString(call.descriptors);
    }
    EXPECT_FALSE(readFile(repo.traces("shell-used"))) << *readFile(repo.traces("shell-used"));
  }
}

}  // namespace
}  // namespace faults
