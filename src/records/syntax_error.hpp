#pragma once
// A syntax error in a JSON document, as a value: callers compose their texts
// from its parts.
#include <cstddef>
#include <string>

namespace records::json {

// Where the syntax of a document broke, and why.
struct SyntaxError {
  // Where reading stopped: the byte that broke the syntax, or the end.
  std::size_t offset = 0;
  // What was wrong there: "text after the value", "empty input".
  std::string reason;
  // Whether the offset is worth naming: not when the input is empty or ends
  // too early, which the reason already says.
  bool placed = false;
  bool operator==(const SyntaxError&) const = default;
};

// "invalid JSON at offset 3: text after the value"; without the offset when
// it is not `placed`.
std::string describe(const SyntaxError& error);
// "invalid JSON: text after the value", for texts that place it their own way.
std::string describeUnplaced(const SyntaxError& error);

}  // namespace records::json
