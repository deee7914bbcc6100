// Saving through the built program when local/ cannot take the file or the
// disk is full: the old file stays as it was, the error is clear, the status 1.
#include <sys/wait.h>

#include "faults/harness.hpp"

namespace faults {
namespace {

using testsupport::PtyProcess;

// A previous selection of a profile the wizard ignores, so it starts at the
// preset stage; it must survive a failed save byte for byte.
const std::string kOldSelection = "{\n  \"name\": \"old\",\n  \"profile\": \"kept-as-it-was\"\n}\n";

struct SaveRun {
  int status = -1;       // raw wait status
  std::string afterwards;  // what the program wrote after leaving the wizard
};

// Walks to the preview, waits for the plan and asks to save with "s".
SaveRun saveThrough(FaultRepo& repo, const std::vector<std::string>& launcherOptions = {}) {
  PtyProcess term(repo.program(launcherOptions, 200, 24));
  goToPreview(term);
  if (testing::Test::HasFatalFailure()) return {};
  EXPECT_TRUE(term.waitForText("plan line 1")) << term.screenText();
  EXPECT_EQ(term.screenText().find("selection file"), std::string::npos) << term.screenText();
  term.send("s");
  const auto status = term.waitExit();
  EXPECT_TRUE(status);
  expectTerminalGivenBack(term);
  return {status.value_or(-1), term.normalScreenText()};
}

void expectFailedWith(const SaveRun& run, const std::string& text) {
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << "wait status " << run.status;
  EXPECT_NE(run.afterwards.find(text), std::string::npos) << run.afterwards;
  EXPECT_EQ(run.afterwards.find("Saved selection:"), std::string::npos) << run.afterwards;
}

TEST(Saving, LocalThatCannotHoldTheFileKeepsWhatIsThere) {
  {
    SCOPED_TRACE("local is a regular file");
    FaultRepo repo;
    writeFile(repo.root() + "/local", kOldSelection);
    const SaveRun run = saveThrough(repo);
    expectFailedWith(run, "mkdir " + repo.root() + "/local: Not a directory");
    EXPECT_EQ(readFile(repo.root() + "/local"), kOldSelection);
  }
  {
    SCOPED_TRACE("selection.json is a directory");
    FaultRepo repo;
    std::filesystem::create_directories(repo.selectionPath());
    writeFile(repo.selectionPath() + "/inside", kOldSelection);
    const SaveRun run = saveThrough(repo);
    expectFailedWith(run, repo.selectionPath() + ": Is a directory");
    EXPECT_EQ(readFile(repo.selectionPath() + "/inside"), kOldSelection);
    EXPECT_EQ(entries(repo.root() + "/local"), std::vector<std::string>{"selection.json"}) << "a stray file";
  }
}

// A file size limit makes the program's writes fail the way a full disk makes
// them fail, also for root. The limit lets the small temporary selection of the
// plan through but not the indented saved form.
TEST(Saving, FullDiskKeepsTheOldSelection) {
  FaultRepo repo;
  std::filesystem::create_directory(repo.root() + "/local");
  writeFile(repo.selectionPath(), kOldSelection, 0600);
  const SaveRun run = saveThrough(repo, {"--file-size-limit", "220"});
  expectFailedWith(run, "write " + repo.selectionPath() + ": File too large");
  EXPECT_EQ(readFile(repo.selectionPath()), kOldSelection);
  EXPECT_EQ(entries(repo.root() + "/local"), std::vector<std::string>{"selection.json"}) << "a stray file";
  for (const Call& call : repo.calls())
    EXPECT_EQ(std::find(call.args.begin(), call.args.end(), "--run-id"), call.args.end()) << "a step ran";
}

TEST(Saving, SavedFileAndFolderArePrivateWhateverTheUmask) {
  FaultRepo repo;
  // The program inherits a umask that takes nothing away.
  const mode_t old = ::umask(0);
  const SaveRun run = saveThrough(repo);
  ::umask(old);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.afterwards;
  EXPECT_EQ(modeOf(repo.root() + "/local"), 0700u);
  EXPECT_EQ(modeOf(repo.selectionPath()), 0600u);
}

}  // namespace
}  // namespace faults
