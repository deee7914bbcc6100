// Saving through the built program when local/ cannot take the file or the
// disk is full: the old file stays as it was, the error is clear, the status 1.
// What is saved is never writable by others, and root saves only for the
// repository's owner.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Steps under sudo read the saved selection: whatever stood in its place, a
// regular file that only its owner may write is saved, and a link's target is
// neither written nor changed.
TEST(Saving, TheSavedSelectionIsNeverWritableByOthers) {
  struct Case {
    const char* name;
    bool link;  // local/selection.json is a symbolic link to a 0666 file
    unsigned want;
  };
  const std::vector<Case> cases = {
      {"a 0666 selection keeps its mode less the write bits of others", false, 0644},
      {"a symbolic link gives way to a private file", true, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultRepo repo;
    std::filesystem::create_directory(repo.root() + "/local");
    const std::string target = repo.root() + "/elsewhere.json";
    if (c.link) {
      writeFile(target, kOldSelection, 0666);
      ASSERT_EQ(::symlink(target.c_str(), repo.selectionPath().c_str()), 0);
    } else {
      writeFile(repo.selectionPath(), kOldSelection, 0666);
    }
    const SaveRun run = saveThrough(repo);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.afterwards;
    struct stat st {};
    ASSERT_EQ(::lstat(repo.selectionPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.want);
    EXPECT_NE(readFile(repo.selectionPath()).value_or("").find("\"profile\": \"stock\""), std::string::npos);
    if (c.link) {
      EXPECT_EQ(readFile(target), kOldSelection);
      EXPECT_EQ(modeOf(target), 0666u);
    }
  }
}

// Root in a repository that belongs to someone else runs none of its code,
// unless it runs for that owner (sudo) or is told to trust the repository; what
// it then saves belongs to the owner, whose next run without sudo can replace it.
TEST(Saving, RootInAnotherUsersRepository) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as root in a repository of another user";
  constexpr uid_t kOwner = 65534;
  struct Case {
    const char* name;
    std::string sudoUid, safeRepo;  // empty: unset; in safeRepo, "REPO" stands for the root
    bool refused;
  };
  const std::vector<Case> cases = {
      {"plain root", "", "", true},
      {"sudo by another user", "1000", "", true},
      {"trusting another folder", "", "REPO/lib", true},
      {"sudo by the owner", "65534", "", false},
      {"trusting any repository", "", "*", false},
      {"trusting this one, by a path that resolves to it", "1000", "REPO/lib/..", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultRepo repo;
    ASSERT_EQ(::chown(repo.root().c_str(), kOwner, kOwner), 0);
    std::string safeRepo = c.safeRepo;
    if (safeRepo.starts_with("REPO")) safeRepo.replace(0, 4, repo.root());
    repo.set("SUDO_UID", c.sudoUid);
    repo.set("OMBREL_SAFE_REPO", safeRepo);
    if (c.refused) {
      PtyProcess term(repo.program());
      const std::optional<int> status = term.waitExit();
      ASSERT_TRUE(status);
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
      const std::string root = std::filesystem::canonical(repo.root());
      // By name where the user database has one ("nobody" on most systems), then the number.
      const struct passwd* entry = ::getpwuid(kOwner);
      const std::string owner =
          entry != nullptr ? std::string(entry->pw_name) + " (uid 65534)" : std::string("uid 65534");
      EXPECT_EQ(term.normalScreenText(), "Refusing to run the repository " + root + " as root: it belongs to " +
                                             owner + ". Run Ombrel as that user, or set OMBREL_SAFE_REPO=" +
                                             root + " to trust it.\n");
      EXPECT_TRUE(repo.calls().empty()) << "the backend ran";
      EXPECT_FALSE(std::filesystem::exists(repo.root() + "/local"));
      continue;
    }
    const SaveRun run = saveThrough(repo);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.afterwards;
    for (const std::string& path : {repo.root() + "/local", repo.selectionPath()}) {
      SCOPED_TRACE(path);
      struct stat st {};
      ASSERT_EQ(::lstat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, kOwner);
      EXPECT_EQ(st.st_gid, kOwner);
    }
  }
}

}  // namespace
}  // namespace faults
