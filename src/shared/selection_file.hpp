#pragma once
// A selection written where the backend can read it, for the queries that take
// one: the wizard's plan and the checker's.
#include <string>
#include <utility>

#include "base/result.hpp"
#include "records/records.hpp"

namespace shared {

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
