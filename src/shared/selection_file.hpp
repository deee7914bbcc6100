#pragma once
// A selection written where the backend can read it, for the queries that take
// one: the wizard's plan and the checker's.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "records/records.hpp"

namespace shared {

// The selection the wizard saves and start-up restores, under the
// repository's root.
inline constexpr std::string_view kSavedSelection = "local/selection.json";
std::string savedSelectionPath(std::string_view repo);

// The largest saved selection read: far above any real one (a few KiB). A
// larger file counts as one that cannot be read.
inline constexpr std::size_t kSavedSelectionLimit = std::size_t{64} << 20;

// A fresh file of mode 0600 in $TMPDIR (or /tmp), removed when this goes.
class TemporarySelection {
 public:
  explicit TemporarySelection(std::string path) : path_(std::move(path)) {}
  TemporarySelection(TemporarySelection&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TemporarySelection& operator=(TemporarySelection&&) = delete;
  TemporarySelection(const TemporarySelection&) = delete;
  ~TemporarySelection();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

base::Result<TemporarySelection> writeTemporarySelection(const records::selection& selection);

}  // namespace shared
