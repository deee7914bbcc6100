// Saving must never lose the old selection: failures leave it as it was.
#include "app/files.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "support/files.hpp"
#include "support/wait.hpp"

namespace {

// The names in a directory other than . and .., sorted because readdir gives them in no set order;
// a directory that cannot be opened yields an empty list, which then fails any comparison with an
// expected name.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh save writes the bytes as given with mode 0600, and the directory afterwards holds that
// one name only.
TEST(ReplaceFile, NewFileIsPrivateAndExact) {
  testsupport::ScratchDir dir;
  ASSERT_TRUE(app::replaceFile(dir / "selection.json", "{\n}\n").ok());
  EXPECT_EQ(testsupport::readFile(dir / "selection.json"), "{\n}\n");
  EXPECT_EQ(testsupport::modeOf(dir / "selection.json"), 0600u);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"selection.json"});
}

// Steps under sudo read the saved file: whatever was at the path, the result
// is a regular file that nobody but its owner may write, and a link's target
// is neither written nor changed.
TEST(ReplaceFile, ResultIsARegularFileOthersCannotWrite) {
  struct Case {
    const char* name;
    std::optional<mode_t> oldMode;  // of the old file, or of the link's target
    bool link;                      // the path is a symbolic link to "target"
    mode_t want;
  };
  // A regular file keeps its old mode minus the group and other write bits, so 0777 gives 0755 and
  // 0620 gives 0600; a link, dangling or not, is replaced by a private 0600 file of its own.
  const std::vector<Case> cases = {
      {"0644 kept", 0644, false, 0644},
      {"0640 kept", 0640, false, 0640},
      {"0400 kept", 0400, false, 0400},
      {"0666 loses the group and other write bits", 0666, false, 0644},
      {"0777 likewise", 0777, false, 0755},
      {"0620 likewise", 0620, false, 0600},
      {"link to a 0666 file: a private file instead", 0666, true, 0600},
      {"link to a 0644 file: a private file instead", 0644, true, 0600},
      {"dangling link: a private file instead", std::nullopt, true, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    const std::string path = dir / "selection.json", target = dir / "target";
    if (c.link) {
      if (c.oldMode) testsupport::writeFile(target, "target content", *c.oldMode);
      ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    } else {
      // The old content is longer than the new, so a write over the old bytes that kept the file's
      // length would leave a tail that the content check below catches.
      testsupport::writeFile(path, "a much longer old content than the new one", *c.oldMode);
    }
    ASSERT_TRUE(app::replaceFile(path, "new").ok());
    struct stat st {};
    // lstat rather than stat, so a link still standing at the path is seen as a link and fails
    // S_ISREG instead of passing through its target.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.want);
    EXPECT_EQ(testsupport::readFile(path), "new");
    // The target keeps both its content and its mode.
    if (c.link && c.oldMode) {
      EXPECT_EQ(testsupport::readFile(target), "target content");
      EXPECT_EQ(testsupport::modeOf(target), *c.oldMode);
    }
    // A write through a dangling link would have created the target, so it must still be missing.
    if (c.link && !c.oldMode) {
      EXPECT_NE(::access(target.c_str(), F_OK), 0) << "the link was followed";
    }
  }
}

// Root saving for a repository's owner: what it creates belongs to the owner,
// what it replaces keeps its owner, and a link's target keeps its own.
TEST(ReplaceFile, OwnerOfWhatRootSaves) {
  // Giving a file to another owner needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
  const app::Owner someone{65534, 65534};
  enum class Before { nothing, fileOf4321, linkToRootFile };
  struct Case {
    const char* name;
    Before before;
    std::optional<app::Owner> owner;
    app::Owner want;
  };
  // With no owner given, a new file stays root's; a given owner gets new files and the file that
  // replaces a link, but a replaced regular file keeps its own owner and group.
  const std::vector<Case> cases = {
      {"new file, no owner: root's", Before::nothing, std::nullopt, {0, 0}},
      {"new file: the owner's", Before::nothing, someone, someone},
      {"replaced file keeps its owner", Before::fileOf4321, someone, {4321, 4322}},
      {"link replaced: the owner's", Before::linkToRootFile, someone, someone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    const std::string path = dir / "selection.json", target = dir / "target";
    if (c.before == Before::fileOf4321) {
      testsupport::writeFile(path, "old", 0640);
      ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    }
    if (c.before == Before::linkToRootFile) {
      testsupport::writeFile(target, "target content", 0644);
      ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    }
    ASSERT_TRUE(app::replaceFile(path, "new", c.owner).ok());
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ((app::Owner{st.st_uid, st.st_gid}), c.want);
    // A replaced file keeps its 0640; every other case ends as a new private 0600 file.
    EXPECT_EQ(st.st_mode & 07777, c.before == Before::fileOf4321 ? 0640u : 0600u);
    // The link's target must still be root's and unchanged.
    if (c.before == Before::linkToRootFile) {
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 0u);
      EXPECT_EQ(testsupport::readFile(target), "target content");
    }
  }
}

// A file size limit makes writes fail the way a full disk does, also for root.
TEST(ReplaceFile, FailedWriteKeepsTheOldFile) {
  testsupport::ScratchDir dir;
  testsupport::writeFile(dir / "selection.json", "old selection", 0600);
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Ignored so that writing past the limit fails with EFBIG instead of ending the process.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = old;
  // Four bytes, far below the 1000 written next.
  tight.rlim_cur = 4;
  ::setrlimit(RLIMIT_FSIZE, &tight);
  // The limit and the handler are restored right after this call, before any assertion, because a
  // failed ASSERT returns at once and would leave them in force for every test after it.
  base::Status failed = app::replaceFile(dir / "selection.json", std::string(1000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);

  ASSERT_FALSE(failed.ok());
  // The error names the file, and the system's reason follows.
  EXPECT_NE(failed.error().text.find("selection.json"), std::string::npos) << failed.error().text;
  EXPECT_NE(failed.error().text.find("large"), std::string::npos) << failed.error().text;  // strerror(EFBIG)
  EXPECT_EQ(testsupport::readFile(dir / "selection.json"), "old selection");
  // Nothing half-written is left beside the kept file.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"selection.json"});
}

TEST(ReplaceFile, MissingDirectoryFails) {
  testsupport::ScratchDir dir;
  base::Status failed = app::replaceFile(dir / "absent/selection.json", "x");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().text.find("absent"), std::string::npos) << failed.error().text;
}

TEST(MakeDirectories, CreatesMissingParentsPrivately) {
  testsupport::ScratchDir dir;
  // Each missing level is created with 0700, and a second call on the now existing path still
  // succeeds.
  ASSERT_TRUE(app::makeDirectories(dir / "a/b/local").ok());
  for (const char* d : {"a", "a/b", "a/b/local"}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(testsupport::modeOf(dir / d), 0700u);
  }
  EXPECT_TRUE(app::makeDirectories(dir / "a/b/local").ok());  // existing: fine
}

// Only the folders it creates belong to the owner; those that were there keep theirs.
TEST(MakeDirectories, CreatedFoldersBelongToTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
  testsupport::ScratchDir dir;
  // A folder made beforehand, root's with 0755, which must stay so while the levels created under
  // it get the given owner, group and 0700.
  ASSERT_EQ(::mkdir((dir / "repo").c_str(), 0755), 0);
  ASSERT_TRUE(app::makeDirectories(dir / "repo/local/sub", app::Owner{65534, 65533}).ok());
  struct stat st {};
  for (const char* d : {"repo/local", "repo/local/sub"}) {
    SCOPED_TRACE(d);
    ASSERT_EQ(::stat((dir / d).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65533u);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
  ASSERT_EQ(::stat((dir / "repo").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST(MakeDirectories, AFileInTheWayFails) {
  testsupport::ScratchDir dir;
  // A regular file where a folder is wanted fails, both as that folder and as a parent of one.
  testsupport::writeFile(dir / "local", "x");
  base::Status failed = app::makeDirectories(dir / "local");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().text.find("local"), std::string::npos);
  failed = app::makeDirectories(dir / "local/sub");
  ASSERT_FALSE(failed.ok());
}

}  // namespace

namespace {

// readFile on a thread of its own: empty when it has not returned after a
// generous wait, as a read that blocks for good would not.
std::optional<base::Result<std::string>> readWithPatience(const std::string& path, std::size_t limit) {
  // The result and the flag sit behind shared pointers that the thread copies, so a read that
  // never returns keeps them alive after this function has given up.
  auto result = std::make_shared<std::optional<base::Result<std::string>>>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  // Detached, since a read that blocks for good could never be joined.
  std::thread([=] {
    *result = app::readFile(path, limit);
    *done = true;
  }).detach();
  if (!testsupport::eventually([&] { return done->load(); })) return std::nullopt;
  // Read only after done was seen true; the atomic store after the assignment and this load make
  // the assignment visible here.
  return *result;
}

// Reading follows a link to a regular file, accepts exactly the limit and refuses anything larger,
// anything not regular and anything missing, each within the wait, which a read from a FIFO with
// no writer or from /dev/zero would not manage.
TEST(ReadFile, OnlyARegularFileUpToTheLimit) {
  const std::size_t limit = 1000;
  struct Case {
    const char* name;
    std::function<void(const std::string& path, const std::string& dir)> make;
    std::optional<std::string> content;  // read whole; otherwise the error below
    std::string error;                   // after "<verb> <path>: "
  };
  const std::string full(limit, 'x');
  const Case cases[] = {
      {"exactly the limit", [&](const std::string& p, const std::string&) { testsupport::writeFile(p, full); },
       full, ""},
      {"a link to a regular file",
       [&](const std::string& p, const std::string& dir) {
         testsupport::writeFile(dir + "/target", "{}");
         // A link is followed when reading, unlike when saving.
         ASSERT_EQ(::symlink((dir + "/target").c_str(), p.c_str()), 0);
       },
       "{}", ""},
      {"one byte past the limit",
       [&](const std::string& p, const std::string&) { testsupport::writeFile(p, full + "x"); }, std::nullopt,
       "read: larger than 1000 bytes"},
      {"a sparse file of 4 GiB",
       [](const std::string& p, const std::string&) {
         testsupport::writeFile(p, "");
         // A length of 4 shifted by 30, 4294967296 bytes, with no data written; it is refused with
         // the same text as one byte too many.
         ASSERT_EQ(::truncate(p.c_str(), off_t{4} << 30), 0);
       },
       std::nullopt, "read: larger than 1000 bytes"},
      {"a FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       std::nullopt, "read: not a regular file"},
      {"a link to /dev/zero",
       [](const std::string& p, const std::string&) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
       std::nullopt, "read: not a regular file"},
      {"a directory", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
       std::nullopt, "read: not a regular file"},
      {"missing", [](const std::string&, const std::string&) {}, std::nullopt,
       "open: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    const std::string path = dir / "selection.json";
    c.make(path, dir.path());
    const std::optional<base::Result<std::string>> read = readWithPatience(path, limit);
    // A read that did not return within the wait fails here instead of hanging the test.
    ASSERT_TRUE(read.has_value()) << "the read did not return";
    if (c.content) {
      ASSERT_TRUE(*read) << read->error().text;
      EXPECT_EQ(read->value(), *c.content);
    } else {
      ASSERT_FALSE(*read);
      // The verb is the text before the first colon and the path follows it: with path P, "read:
      // larger than 1000 bytes" must come back as "read P: larger than 1000 bytes".
      const std::string verb = c.error.substr(0, c.error.find(':'));
      EXPECT_EQ(read->error().text, verb + " " + path + c.error.substr(verb.size()));
    }
  }
}

}  // namespace
