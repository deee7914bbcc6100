// Saving must never lose the old selection: failures leave it as it was.
#include "app/files.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "scratch.hpp"

namespace {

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

TEST(ReplaceFile, NewFileIsPrivateAndExact) {
  scratch::Directory dir;
  ASSERT_FALSE(app::replaceFile(dir / "selection.json", "{\n}\n"));
  EXPECT_EQ(scratch::readFile(dir / "selection.json"), "{\n}\n");
  EXPECT_EQ(scratch::modeOf(dir / "selection.json"), 0600u);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"selection.json"});
}

TEST(ReplaceFile, ReplacedFileKeepsItsMode) {
  scratch::Directory dir;
  scratch::writeFile(dir / "selection.json", "a much longer old content than the new one", 0644);
  ASSERT_FALSE(app::replaceFile(dir / "selection.json", "new"));
  EXPECT_EQ(scratch::readFile(dir / "selection.json"), "new");
  EXPECT_EQ(scratch::modeOf(dir / "selection.json"), 0644u);
}

// A file size limit makes writes fail the way a full disk does, also for root.
TEST(ReplaceFile, FailedWriteKeepsTheOldFile) {
  scratch::Directory dir;
  scratch::writeFile(dir / "selection.json", "old selection", 0600);
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = old;
  tight.rlim_cur = 4;
  ::setrlimit(RLIMIT_FSIZE, &tight);
  base::Status failed = app::replaceFile(dir / "selection.json", std::string(1000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);

  ASSERT_TRUE(failed);
  EXPECT_NE(failed->text.find("selection.json"), std::string::npos) << failed->text;
  EXPECT_NE(failed->text.find("large"), std::string::npos) << failed->text;  // strerror(EFBIG)
  EXPECT_EQ(scratch::readFile(dir / "selection.json"), "old selection");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"selection.json"});
}

TEST(ReplaceFile, MissingDirectoryFails) {
  scratch::Directory dir;
  base::Status failed = app::replaceFile(dir / "absent/selection.json", "x");
  ASSERT_TRUE(failed);
  EXPECT_NE(failed->text.find("absent"), std::string::npos) << failed->text;
}

TEST(MakeDirectories, CreatesMissingParentsPrivately) {
  scratch::Directory dir;
  ASSERT_FALSE(app::makeDirectories(dir / "a/b/local"));
  for (const char* d : {"a", "a/b", "a/b/local"}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(scratch::modeOf(dir / d), 0700u);
  }
  EXPECT_FALSE(app::makeDirectories(dir / "a/b/local"));  // existing: fine
}

TEST(MakeDirectories, AFileInTheWayFails) {
  scratch::Directory dir;
  scratch::writeFile(dir / "local", "x");
  base::Status failed = app::makeDirectories(dir / "local");
  ASSERT_TRUE(failed);
  EXPECT_NE(failed->text.find("local"), std::string::npos);
  failed = app::makeDirectories(dir / "local/sub");
  ASSERT_TRUE(failed);
}

}  // namespace
