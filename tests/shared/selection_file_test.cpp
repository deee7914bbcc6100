// The temporary selection on its own: a private file with the compact
// selection, owned by one value at a time and removed with the last owner.
#include "shared/selection_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "records/json.hpp"
#include "support/files.hpp"

namespace shared {
namespace {

using testsupport::ScopedEnv;
using testsupport::ScratchDir;

// TMPDIR points at a scratch folder so the file lands where the test can inspect it and then count
// what is left.
TEST(TemporarySelection, APrivateFileThatTheLastOwnerRemoves) {
  ScratchDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  records::selection selection;
  selection.Profile = "stock";
  selection.Kernel = "custom";
  std::string path;
  {
    base::Result<TemporarySelection> file = writeTemporarySelection(selection);
    ASSERT_TRUE(file) << file.error().text;
    // Moving the value out of the Result must not remove the file; only the end of `moved`'s scope
    // at the closing brace may remove it.
    TemporarySelection moved(std::move(file).value());
    path = moved.path();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(tmp.path()));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(testsupport::readFile(path), std::optional<std::string>(records::encodeCompact(selection)));
  }
  EXPECT_FALSE(std::filesystem::exists(path)) << path;
  // No other file, such as a leftover temporary, remains in the directory.
  EXPECT_TRUE(tmp.entries().empty());
}

TEST(TemporarySelection, AMissingTemporaryDirectoryIsAnErrorThatNamesIt) {
  ScratchDir tmp;
  const std::string missing = tmp.path() + "/missing";
  ScopedEnv tmpdir("TMPDIR", missing);
  base::Result<TemporarySelection> file = writeTemporarySelection(records::selection{});
  ASSERT_FALSE(file);
  // The text names the missing directory and then gives the system's reason after ": ".
  EXPECT_TRUE(file.error().text.starts_with("creating a temporary selection file in " + missing + ": "))
      << file.error().text;
}

}  // namespace
}  // namespace shared
