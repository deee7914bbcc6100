#pragma once
// The JSON form of the records. Reading is lenient in the ways the backend needs
// (invalid UTF-8 and lone surrogates become U+FFFD, keys match case-insensitively
// after an exact match fails) and strict about shape: a member of the wrong kind
// leaves its field as it was and the read fails at the end with the first mismatch.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "records/records.hpp"

namespace records {

// What a read produced: the value holds everything that was read, also when
// `error` is set (the first mismatch, or a syntax error with a fresh value).
template <class T>
struct Decoded {
  T value{};
  std::optional<base::Error> error;
};

Decoded<catalog> decodeCatalog(std::string_view json);
Decoded<selection> decodeSelection(std::string_view json);
// A JSON null reads as an empty list without failure.
Decoded<std::vector<backupChoice>> decodeBackups(std::string_view json);
Decoded<std::vector<proposalChoice>> decodeProposals(std::string_view json);

// The temporary selection form: no white space, no trailing line feed.
std::string encodeCompact(const selection& s);
// The saved selection form: two-space indentation, one trailing line feed.
std::string encodeIndented(const selection& s);

}  // namespace records
