// Lexing JSON straight from the input: strings are decoded into the caller's
// buffer, numbers are handed over as written, unknown values are skipped.
#include "records/reader.hpp"

#include <array>
#include <cstring>

#include "base/utf8.hpp"

namespace records::json {
namespace {

// Bytes a string may hold as they are and that need no further look: printable
// ASCII but the quotation mark and the backslash.
constexpr std::array<bool, 256> plainTable() {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
  return t;
}
constexpr std::array<bool, 256> plain = plainTable();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hexadecimal digits at `p`, or -1.
long hex4(const char* p, const char* end) {
  if (end - p < 4) return -1;
  long v = 0;
  for (int i = 0; i < 4; ++i) {
    int d = hexValue(p[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Steps past the run of plain bytes at `p`, eight at a time where it can.
const char* skipPlain(const char* p, const char* end) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    // A byte is special when it is below 0x20, a quotation mark, a backslash
    // or at least 0x80; the usual "has a zero byte" test finds each.
    std::uint64_t quote = v ^ (ones * '"');
    std::uint64_t slash = v ^ (ones * '\\');
    std::uint64_t special = ((v - ones * 0x20) & ~v) | ((quote - ones) & ~quote) |
                            ((slash - ones) & ~slash) | v;
    if ((special & highs) != 0) break;
    p += 8;
  }
  while (p < end && plain[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

}  // namespace

std::string_view describe(Kind kind) {
  switch (kind) {
    case Kind::object: return "an object";
    case Kind::array: return "an array";
    case Kind::string: return "a string";
    case Kind::number: return "a number";
    case Kind::boolean: return "true or false";
    case Kind::null: return "null";
  }
  return "a value";
}

Reader::Reader(std::string_view input)
    : begin_(input.data()), p_(input.data()), end_(input.data() + input.size()) {}

bool Reader::fail(std::string_view what) {
  if (syntaxError_) return false;
  const char* q = begin_;
  while (q < end_ && (*q == ' ' || *q == '\t' || *q == '\n' || *q == '\r')) ++q;
  SyntaxError& error = syntaxError_.emplace();
  error.offset = offset();
  if (q == end_) {
    error.reason = "empty input";
  } else if (p_ >= end_) {
    error.reason = "unexpected end of input";
  } else {
    error.reason = what;
    error.placed = true;
  }
  return false;
}

void Reader::skipSpace() {
  while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
}

bool Reader::expect(char c, std::string_view what) {
  skipSpace();
  if (p_ < end_ && *p_ == c) {
    ++p_;
    return true;
  }
  return fail(what);
}

bool Reader::peek(Kind& kind) {
  skipSpace();
  if (p_ == end_) return fail("expected a value");
  switch (*p_) {
    case '{': kind = Kind::object; return true;
    case '[': kind = Kind::array; return true;
    case '"': kind = Kind::string; return true;
    case 't': case 'f': kind = Kind::boolean; return true;
    case 'n': kind = Kind::null; return true;
    default:
      if (*p_ == '-' || isDigit(*p_)) {
        kind = Kind::number;
        return true;
      }
      return fail("expected a value");
  }
}

// Takes the opening bracket at the current position, one level deeper.
bool Reader::open() {
  if (depth_ >= maxDepth) return fail("nesting deeper than 10000 levels");
  ++depth_;
  ++p_;
  return true;
}

bool Reader::beginObject(bool& more) { return beginItems('}', more); }

bool Reader::memberKey(std::string& key) {
  skipSpace();
  if (p_ == end_ || *p_ != '"') return fail("expected a member key");
  return readString(key) && expect(':', "expected ':' after a member key");
}

bool Reader::endMember(bool& more) { return endItem('}', more); }

bool Reader::beginArray(bool& more) { return beginItems(']', more); }

// Opens the bracket at the current position; an empty one closes at once.
bool Reader::beginItems(char close, bool& more) {
  more = false;
  if (!open()) return false;
  skipSpace();
  more = !(p_ < end_ && *p_ == close);
  if (!more) {
    ++p_;
    --depth_;
  }
  return true;
}

bool Reader::endElement(bool& more) { return endItem(']', more); }

// Takes the "," before the next member or element, or the bracket `close`.
bool Reader::endItem(char close, bool& more) {
  more = false;
  skipSpace();
  if (p_ < end_ && *p_ == ',') {
    ++p_;
    more = true;
    return true;
  }
  if (p_ < end_ && *p_ == close) {
    ++p_;
    --depth_;
    more = false;
    return true;
  }
  return fail(close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
}

// Decodes the escape after a backslash into `out`, or only checks it when
// `out` is null. A surrogate escape that is not half of a pair is U+FFFD.
bool Reader::escape(std::string* out) {
  if (p_ == end_) return fail("unterminated string");
  char c = *p_++;
  char plainChar = 0;
  switch (c) {
    case '"': plainChar = '"'; break;
    case '\\': plainChar = '\\'; break;
    case '/': plainChar = '/'; break;
    case 'b': plainChar = '\b'; break;
    case 'f': plainChar = '\f'; break;
    case 'n': plainChar = '\n'; break;
    case 'r': plainChar = '\r'; break;
    case 't': plainChar = '\t'; break;
    case 'u': {
      long cp = hex4(p_, end_);
      if (cp < 0) return fail("invalid \\u escape");
      p_ += 4;
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        long low = end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u' ? hex4(p_ + 2, end_) : -1;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          p_ += 6;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else {
          cp = 0xFFFD;
          if (out) ++replacements_;
        }
      } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
        cp = 0xFFFD;
        if (out) ++replacements_;
      }
      if (out) base::utf8::append(*out, static_cast<char32_t>(cp));
      return true;
    }
    default:
      --p_;
      return fail("invalid escape in a string");
  }
  if (out) out->push_back(plainChar);
  return true;
}

bool Reader::scanString(std::string* out) {
  if (out) out->clear();
  ++p_;  // the opening quotation mark
  for (;;) {
    const char* start = p_;
    p_ = skipPlain(p_, end_);
    if (out) out->append(start, static_cast<std::size_t>(p_ - start));
    if (p_ == end_) return fail("unterminated string");
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      return true;
    }
    if (c == '\\') {
      ++p_;
      if (!escape(out)) return false;
    } else if (c < 0x20) {
      return fail("control character in a string");
    } else if (!out) {
      ++p_;  // passing over: invalid UTF-8 only matters to the text read
    } else if (std::size_t n = base::utf8::validLength({p_, static_cast<std::size_t>(end_ - p_)}); n > 0) {
      out->append(p_, n);
      p_ += n;
    } else {
      out->append(base::utf8::replacement);
      ++replacements_;
      ++p_;
    }
  }
}

bool Reader::readNumber(Number& out) {
  const char* start = p_;
  out = Number{};
  if (*p_ == '-') ++p_;
  if (p_ == end_ || !isDigit(*p_)) return fail("invalid number");
  if (*p_ == '0') {
    ++p_;
  } else {
    while (p_ < end_ && isDigit(*p_)) ++p_;
  }
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (p_ == end_ || !isDigit(*p_)) return fail("invalid number");
    while (p_ < end_ && isDigit(*p_)) ++p_;
    out.fraction = true;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_ || !isDigit(*p_)) return fail("invalid number");
    while (p_ < end_ && isDigit(*p_)) ++p_;
    out.exponent = true;
  }
  out.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
  return true;
}

bool Reader::literal(std::string_view word) {
  if (static_cast<std::size_t>(end_ - p_) < word.size() ||
      std::string_view(p_, word.size()) != word) {
    return fail("invalid literal");
  }
  p_ += word.size();
  return true;
}

bool Reader::readBoolean(bool& out) {
  out = *p_ == 't';
  return literal(out ? "true" : "false");
}

bool Reader::readNull() { return literal("null"); }

// A member key and its colon, while skipping.
bool Reader::skipMemberKey() {
  skipSpace();
  if (!(p_ < end_ && *p_ == '"' && skipString() && expect(':', "expected ':' after a member key"))) {
    return fail("expected a member key");
  }
  return true;
}

// A string, number, boolean or null.
bool Reader::skipScalar(Kind kind) {
  switch (kind) {
    case Kind::string: return skipString();
    case Kind::number: {
      Number n;
      return readNumber(n);
    }
    case Kind::boolean: {
      bool b;
      return readBoolean(b);
    }
    case Kind::null: return readNull();
    case Kind::object:
    case Kind::array: break;
  }
  return fail("expected a value");
}

// Opens an object or array. One with items pushes its closing bracket onto
// `closers` and, for an object, passes over the first key: `opened` tells
// that its first value comes next. An empty one is closed at once.
bool Reader::skipOpening(Kind kind, std::string& closers, bool& opened) {
  opened = false;
  const bool isObject = kind == Kind::object;
  bool more;
  if (!(isObject ? beginObject(more) : beginArray(more))) return false;
  if (!more) return true;
  closers.push_back(isObject ? '}' : ']');
  if (isObject && !skipMemberKey()) return false;
  opened = true;
  return true;
}

// After a value: closes the containers that end here, innermost first, and
// passes over the key of a member that follows. `next` tells that another
// value follows; when not, the outermost value is over.
bool Reader::skipClosings(std::string& closers, bool& next) {
  next = false;
  while (!closers.empty()) {
    bool more;
    if (closers.back() == '}') {
      if (!endMember(more)) return false;
      if (more) {
        next = true;
        return skipMemberKey();
      }
    } else {
      if (!endElement(more)) return false;
      if (more) {
        next = true;
        return true;
      }
    }
    closers.pop_back();
  }
  return true;
}

bool Reader::skipValue() {
  // The closing brackets of the open containers, innermost last.
  std::string closers;
  for (;;) {
    Kind kind;
    if (!peek(kind)) return false;
    if (kind == Kind::object || kind == Kind::array) {
      bool opened;
      if (!skipOpening(kind, closers, opened)) return false;
      if (opened) continue;
    } else if (!skipScalar(kind)) {
      return false;
    }
    bool next;
    if (!skipClosings(closers, next)) return false;
    if (!next) return true;
  }
}

bool Reader::finish() {
  skipSpace();
  if (p_ != end_) return fail("text after the value");
  return true;
}

}  // namespace records::json
