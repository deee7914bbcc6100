#pragma once
// The lexical half of the JSON reader: one pass over the input, no tree. The
// record decoders drive it value by value; values they have no field for are
// skipped without recursion, so nesting costs no stack.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/syntax_error.hpp"

namespace records::json {

enum class Kind { object, array, string, number, boolean, null };

// A number as written; `text` holds it whole.
struct Number {
  std::string_view text;
  bool fraction = false;
  bool exponent = false;
};

// Every reading call returns false on a syntax error, which is kept in
// `syntaxError()`; the caller stops and returns false as well. Only the
// lexical state is kept here: what a value should have been is the caller's.
class Reader {
 public:
  // Nesting of arrays and objects allowed, counting the document's own value.
  static constexpr int maxDepth = 10000;

  explicit Reader(std::string_view input);

  // Skips white space and tells the kind of the value that starts there.
  bool peek(Kind& kind);

  // Opens an object or array at the current position; `more` tells whether a
  // member or element follows. `endMember` and `endElement` take the ","
  // between them or the closing bracket.
  bool beginObject(bool& more);
  bool memberKey(std::string& key);
  bool endMember(bool& more);
  bool beginArray(bool& more);
  bool endElement(bool& more);

  // Read the value that `peek` announced.
  bool readString(std::string& out) { return scanString(&out); }
  bool readNumber(Number& out);
  bool readBoolean(bool& out);
  bool readNull();

  // Skips one whole value of any kind and depth, checking its syntax.
  bool skipValue();

  // Succeeds when nothing but white space is left.
  bool finish();

  // The first syntax error, once one was met.
  const std::optional<SyntaxError>& syntaxError() const { return syntaxError_; }
  // Where reading stands; after a syntax error, where it was found.
  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
  // How many times text read so far had invalid UTF-8 or a lone surrogate
  // escape replaced by U+FFFD.
  std::size_t replacements() const { return replacements_; }

 private:
  bool beginItems(char close, bool& more);
  bool endItem(char close, bool& more);
  bool fail(std::string_view what);
  void skipSpace();
  bool expect(char c, std::string_view what);
  bool open();
  bool skipString() { return scanString(nullptr); }
  // A string from its opening quotation mark: its text into `out` when given,
  // else only checked and passed over.
  bool scanString(std::string* out);
  bool escape(std::string* out);
  bool literal(std::string_view word);
  // The parts of skipValue, by what comes next.
  bool skipMemberKey();
  bool skipScalar(Kind kind);
  bool skipOpening(Kind kind, std::string& closers, bool& opened);
  bool skipClosings(std::string& closers, bool& next);

  const char* begin_;
  const char* p_;
  const char* end_;
  int depth_ = 0;
  std::optional<SyntaxError> syntaxError_;
  std::size_t replacements_ = 0;
};

// "an object", "a string" and so on.
std::string_view describe(Kind kind);

}  // namespace records::json
