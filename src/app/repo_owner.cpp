/*
 * Decides whether a root process may run a repository's backend, and whose ownership what it saves
 * must take. The string overload gathers the facts of this process: effective uid, canonical
 * repository path, the root folder's owner and user name, SUDO_UID, and the override variable made
 * canonical. It hands them to the RepoFacts overload, which only compares them and so can be
 * called with made-up facts. A non-root process stops at the first check in either overload,
 * before anything is read from disk.
 */
#include "app/repo_owner.hpp"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>
#include <memory>
#include <vector>

#include "base/errno_text.hpp"

namespace app {
namespace {

// The uid a decimal text names; nothing for anything else (signs, blanks, overflow).
std::optional<uid_t> parseUid(std::string_view text) {
  // Parsing into an unsigned long rejects a leading "-", "+" or blank, and the end check rejects
  // trailing text. For example "1000" gives 1000, while "1000 " and "-1" give nothing.
  unsigned long value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc{} || end != text.data() + text.size() ||
      value > std::numeric_limits<uid_t>::max()) {
    return std::nullopt;
  }
  return static_cast<uid_t>(value);
}

std::optional<std::string> environment(const char* name) {
  const char* value = ::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// The user name of `uid`, when the user database has one.
std::optional<std::string> userName(uid_t uid) {
  // sysconf may answer -1 (no fixed size), and then 4096 bytes is tried. On ERANGE the buffer
  // doubles (4096, 8192, …) until it reaches 1 MiB; an ERANGE at that size ends with no name.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_name == nullptr || *found->pw_name == '\0') return std::nullopt;
    return std::string(found->pw_name);
  }
}

// `path` with links, "." and ".." resolved; itself when it cannot be (it then
// names no existing folder, so it matches no repository).
std::string canonical(const std::string& path) {
  // realpath with a null buffer allocates the result, which the unique_ptr releases with free.
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  return resolved ? std::string(resolved.get()) : path;
}

}  // namespace

base::Result<std::optional<Owner>> checkRepoOwner(const RepoFacts& facts) {
  // Not root: there is no owner to hand files to and nothing to refuse.
  if (facts.effectiveUid != 0) return std::optional<Owner>{};
  const uid_t owner = facts.repoOwner.uid;
  // A SUDO_UID that does not parse stays empty, and an empty optional never equals `owner`, so it
  // grants nothing.
  const std::optional<uid_t> sudoUser = facts.sudoUid ? parseUid(*facts.sudoUid) : std::nullopt;
  const bool trusted = owner == 0 || sudoUser == owner ||
                       (facts.safeRepo && (*facts.safeRepo == "*" || *facts.safeRepo == facts.repo));
  if (trusted) return std::optional<Owner>{facts.repoOwner};
  // For example "uid 1000", or "name (uid 1000)" when the user database knows the owner.
  const std::string who = facts.ownerName ? *facts.ownerName + " (uid " + std::to_string(owner) + ")"
                                          : "uid " + std::to_string(owner);
  return base::Error{"Refusing to run the repository " + facts.repo + " as root: it belongs to " + who + ". Run Ombrel as that user, or set " + safeRepoVariable +
                     "=" + facts.repo + " to trust it."};
}

base::Result<std::optional<Owner>> checkRepoOwner(const std::string& repo) {
  RepoFacts facts;
  facts.effectiveUid = ::geteuid();
  // Checked again here so that a non-root process skips realpath, stat and the user database
  // lookup.
  if (facts.effectiveUid != 0) return std::optional<Owner>{};
  facts.repo = canonical(repo);
  struct stat st {};
  // stat follows links, so the owner is that of the folder the canonical path names.
  if (::stat(facts.repo.c_str(), &st) != 0) {
    return base::Error{"stat " + facts.repo + ": " + base::errnoText(errno)};
  }
  facts.repoOwner = Owner{st.st_uid, st.st_gid};
  facts.ownerName = userName(st.st_uid);
  facts.sudoUid = environment("SUDO_UID");
  if (std::optional<std::string> safe = environment(safeRepoVariable)) {
    // "*" is kept as written. Any other path is made canonical so that another spelling of the
    // repository, such as one through a link, still matches.
    facts.safeRepo = *safe == "*" ? *safe : canonical(*safe);
  }
  return checkRepoOwner(facts);
}

}  // namespace app
