#pragma once
// Failures as values that carry a text. The member names follow std::expected so a
// later move to C++23 is a rename. Both kinds read the same way: `if (x)` is a
// success, and `error()` is for the other branch only.
#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

// A failure; `text` is what the user or the backend script gets to read.
struct Error {
  std::string text;
  int number = 0;  // the system's error number behind it, where one is; 0 otherwise
  bool operator==(const Error&) const = default;
};

// Either a value or an Error; true when it holds the value.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& value() & { assert(has_value()); return std::get<0>(state_); }
  const T& value() const& { assert(has_value()); return std::get<0>(state_); }
  T&& value() && { assert(has_value()); return std::get<0>(std::move(state_)); }
  const Error& error() const { assert(!has_value()); return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// Success (`std::nullopt`) or a failure: a Result with no value to carry. True, and
// `ok()`, on success; may not be dropped unread.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(std::nullopt_t) {}
  Status(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { assert(!ok()); return *error_; }
  bool operator==(const Status&) const = default;
  bool operator==(std::nullopt_t) const { return ok(); }

 private:
  std::optional<Error> error_;
};

}  // namespace base
