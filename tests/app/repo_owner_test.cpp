// Root runs a repository's backend only for the repository's owner or when told
// to trust it; what it saves then belongs to that owner.
#include "app/repo_owner.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using app::Owner;

// Used as both uid and gid of the repository's owner in most cases below.
constexpr Owner kNobody{65534, 65534};
const std::string kRepo = "/home/ada/rice";

// The facts are the running uid, the repository path, its owner, SUDO_UID and OMBREL_SAFE_REPO. By
// these cases, a non-root user is never refused and gets no owner to save as. Root may run a
// repository that is its own, or whose owner's uid SUDO_UID gives as plain decimal digits within
// range. It may also run one matched by an override of "*" or of exactly the repository path. An
// override wins even beside a foreign SUDO_UID.
TEST(CheckRepoOwner, WhoMayRunWhichRepository) {
  struct Case {
    const char* name;
    app::RepoFacts facts;
    bool refused;
    std::optional<Owner> saveAs;  // when not refused
  };
  // A root run: uid 0 on kRepo, with the given owner and the two optional variables.
  auto root = [](Owner owner, std::optional<std::string> sudoUid, std::optional<std::string> safeRepo) {
    return app::RepoFacts{0, kRepo, owner, std::move(sudoUid), std::move(safeRepo)};
  };
  const std::vector<Case> cases = {
      {"a user, someone else's repository: not ours to judge", {1000, kRepo, kNobody, {}, {}}, false, std::nullopt},
      {"a user, own repository", {1000, kRepo, {1000, 100}, {}, {}}, false, std::nullopt},
      {"root, root's repository", root({0, 10}, {}, {}), false, Owner{0, 10}},
      {"root, another user's repository", root(kNobody, {}, {}), true, std::nullopt},
      {"sudo by the owner", root(kNobody, "65534", {}), false, kNobody},
      {"sudo by another user", root(kNobody, "1000", {}), true, std::nullopt},
      {"SUDO_UID with a sign", root(kNobody, "+65534", {}), true, std::nullopt},
      {"SUDO_UID with blanks", root(kNobody, " 65534", {}), true, std::nullopt},
      {"SUDO_UID with a tail", root(kNobody, "65534x", {}), true, std::nullopt},
      {"SUDO_UID past the range", root({4294967295u, 0}, "4294967295000", {}), true, std::nullopt},
      {"override: any repository", root(kNobody, {}, "*"), false, kNobody},
      {"override: this repository", root(kNobody, {}, kRepo), false, kNobody},
      {"override: another repository", root(kNobody, {}, "/home/ada"), true, std::nullopt},
      {"override: a path below it", root(kNobody, {}, kRepo + "/lib"), true, std::nullopt},
      {"override: a star inside a path is no wildcard", root(kNobody, {}, "/home/*"), true, std::nullopt},
      {"override beside a foreign sudo", root(kNobody, "1000", kRepo), false, kNobody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const base::Result<std::optional<Owner>> got = app::checkRepoOwner(c.facts);
    // A refusal is an error result, so !got is true exactly for the refused cases.
    ASSERT_EQ(!got, c.refused);
    if (got) {
      EXPECT_EQ(got.value(), c.saveAs);
    }
  }
}

// The sixth fact is the owner's name as the user database gives it. With a name, the message shows
// the name and then the uid. Without one, it shows "uid 65534" alone. Either way the message stays
// on one line.
TEST(CheckRepoOwner, TheRefusalIsOneLineNamingTheOwnerAndTheOverride) {
  struct Case {
    const char* name;
    std::optional<std::string> ownerName;
    std::string owner;
  };
  const Case cases[] = {
      {"the owner by name, then its number", "nobody", "nobody (uid 65534)"},
      {"a uid the user database lacks: the number alone", std::nullopt, "uid 65534"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const base::Result<std::optional<Owner>> got =
        app::checkRepoOwner(app::RepoFacts{0, kRepo, kNobody, "1000", {}, c.ownerName});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text,
              "Refusing to run the repository /home/ada/rice as root: it belongs to " + c.owner +
                  ". Run Ombrel as that user, or set OMBREL_SAFE_REPO=/home/ada/rice to trust it.");
  }
}

}  // namespace
