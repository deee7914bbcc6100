#pragma once
// The JSON form of the records. Reading is lenient in the ways the backend needs
// (invalid UTF-8 and lone surrogates become U+FFFD, keys match case-insensitively
// after an exact match fails) and strict about shape: a member of the wrong kind
// leaves its field as it was and the read fails at the end with the first mismatch.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "records/records.hpp"
#include "records/syntax_error.hpp"

namespace records {

// Something the lenient reading took without failing that a backend's author
// would want to hear about.
struct Note {
  enum class Kind {
    unknownKey,      // a member no field takes: skipped
    keyMatchedByCase,  // a member key that matched its field only without regard to case
    invalidUtf8,     // a text whose invalid UTF-8 or lone surrogates became U+FFFD
    nullList,        // null where a list belongs: read as absent
  };
  Kind kind;
  // The value's place, as mismatch texts write it ("stock"."groups"[2]); for
  // the two key kinds, the object that holds the member. Empty at the top.
  std::string path;
  // Where the value or the member key starts in the input.
  std::size_t offset = 0;
  // The member key as written, for the two key kinds.
  std::string key;
  // The field's key it matched, or for an unknown key the nearest known one
  // when one is close; else empty.
  std::string field;
  bool operator==(const Note&) const = default;
};

// What a read produced: the value holds everything that was read, also when
// `error` is set (the first mismatch, or a syntax error with a fresh value).
template <class T>
struct Decoded {
  T value{};
  std::optional<base::Error> error;
  // With `error`: where in the input it arose, and the path of the value
  // being read then (empty at the top).
  std::size_t errorOffset = 0;
  std::string errorPath;
  // Whether `error` is a syntax error, which leaves the value fresh; then
  // `syntax` holds it as a value, for texts that place it their own way.
  bool syntaxError = false;
  std::optional<json::SyntaxError> syntax;
  // In the order met.
  std::vector<Note> notes;
};

Decoded<catalog> decodeCatalog(std::string_view json);
Decoded<selection> decodeSelection(std::string_view json);
// A JSON null reads as an empty list without failure.
Decoded<std::vector<backupChoice>> decodeBackups(std::string_view json);
Decoded<std::vector<proposalChoice>> decodeProposals(std::string_view json);
Decoded<run> decodeRun(std::string_view json);

// The temporary selection form: no white space, no trailing line feed.
std::string encodeCompact(const selection& s);
// The saved selection form: two-space indentation, one trailing line feed.
std::string encodeIndented(const selection& s);
// A run's record: two-space indentation, one trailing line feed.
std::string encodeRun(const run& r);

}  // namespace records
