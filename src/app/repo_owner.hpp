#pragma once
// Whether root may run a repository's backend. The backend is the repository
// owner's code: root runs it only for that owner (under sudo) or when told to
// trust the repository, and what it then saves there belongs to the owner.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/files.hpp"
#include "base/result.hpp"

namespace app {

// Names the repository root may run anyway: its path, or "*" for any.
inline constexpr const char* safeRepoVariable = "OMBREL_SAFE_REPO";

// What the decision rests on.
struct RepoFacts {
  uid_t effectiveUid = 0;
  std::string repo;                     // canonical path of the repository root
  Owner repoOwner;                      // of the repository root folder
  std::optional<std::string> sudoUid;   // SUDO_UID, when set and not empty
  std::optional<std::string> safeRepo;  // "*", or the variable's path made canonical
  std::optional<std::string> ownerName; // the owner's user name, when the user database has one
};

// Who what Ombrel saves must belong to: nothing when not running as root; the
// repository's owner when root may go on; otherwise a failure whose text is
// the one-line refusal, naming the override.
base::Result<std::optional<Owner>> checkRepoOwner(const RepoFacts& facts);

// The same for the repository root `repo`, with the facts of this process.
base::Result<std::optional<Owner>> checkRepoOwner(const std::string& repo);

}  // namespace app
