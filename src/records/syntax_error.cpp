/*
 * Builds the one-line message for a SyntaxError from its reason and, when placed, its byte offset.
 */
#include "records/syntax_error.hpp"

namespace records::json {

std::string describeUnplaced(const SyntaxError& error) { return "invalid JSON: " + error.reason; }

std::string describe(const SyntaxError& error) {
  // Unplaced errors drop the offset and share describeUnplaced's text.
  if (!error.placed) return describeUnplaced(error);
  return "invalid JSON at offset " + std::to_string(error.offset) + ": " + error.reason;
}

}  // namespace records::json
