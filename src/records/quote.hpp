#pragma once
// JSON string quoting, for the writer and for the keys that error texts name.
#include <string>
#include <string_view>

namespace records::json {

// Appends `s` to `out` as a JSON string: between quotation marks, with the
// quotation mark, the backslash and control characters escaped, "<", ">", "&",
// U+2028 and U+2029 as \u escapes, and each byte of invalid UTF-8 as \ufffd.
void appendQuoted(std::string& out, std::string_view s);

// `s` as a JSON string, as the texts that name a key or a value quote it.
inline std::string quoted(std::string_view s) {
  std::string out;
  appendQuoted(out, s);
  return out;
}

}  // namespace records::json
