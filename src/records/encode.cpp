// Writing a selection in its two forms. The escapes keep the text safe to
// embed in HTML and JavaScript as well as JSON, and never pass invalid UTF-8 on.
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "records/json.hpp"
#include "records/quote.hpp"

namespace records {

void json::appendQuoted(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    const char* start = p;
    while (p < end) {
      auto c = static_cast<unsigned char>(*p);
      // A byte from 0x80 ends the run so that each multibyte sequence is checked before any of it
      // is copied.
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&') break;
      ++p;
    }
    out.append(start, static_cast<std::size_t>(p - start));
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x80) {
      // validLength gets the whole rest of the input. This code takes n == 0 as invalid and
      // replaces only the current byte with U+FFFD, then resumes at the next byte.
      std::size_t n = base::utf8::validLength({p, static_cast<std::size_t>(end - p)});
      if (n == 0) {
        out += "\\ufffd";
        ++p;
      } else if (n == 3 && c == 0xE2 && static_cast<unsigned char>(p[1]) == 0x80 &&
                 (static_cast<unsigned char>(p[2]) == 0xA8 || static_cast<unsigned char>(p[2]) == 0xA9)) {
        // E2 80 A8 and E2 80 A9 are U+2028 and U+2029, the line and paragraph separators. JSON
        // allows them raw, but older JavaScript ends a line at them, so they are escaped.
        out += static_cast<unsigned char>(p[2]) == 0xA8 ? "\\u2028" : "\\u2029";
        p += 3;
      } else {
        // Any other valid sequence is copied unchanged, all n bytes at once.
        out.append(p, n);
        p += n;
      }
      continue;
    }
    // The pointer moves past the byte before the switch, so each case only appends.
    ++p;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:  // other controls and < > &
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    }
  }
  out.push_back('"');
}

namespace {

enum class Form { compact, indented };

// Writes the members of one object, one per call, in the chosen form.
class ObjectWriter {
 public:
  // The object is opened at construction. close() must be the last call, after every member.
  ObjectWriter(std::string& out, Form form) : out_(out), form_(form) { out_.push_back('{'); }

  void text(std::string_view key, std::string_view value) {
    member(key);
    json::appendQuoted(out_, value);
  }

  void flag(std::string_view key, bool value) {
    member(key);
    out_ += value ? "true" : "false";
  }

  // An absent list writes null and an empty list writes []. Only a non-empty list in the indented
  // form puts its elements on lines indented by four spaces, with the bracket indented by two.
  void list(std::string_view key, const TextList& value) {
    member(key);
    if (!value) {
      out_ += "null";
      return;
    }
    if (value->empty()) {
      out_ += "[]";
      return;
    }
    out_.push_back('[');
    bool first = true;
    for (const std::string& element : *value) {
      if (!first) out_.push_back(',');
      first = false;
      if (form_ == Form::indented) out_ += "\n    ";
      json::appendQuoted(out_, element);
    }
    if (form_ == Form::indented) out_ += "\n  ";
    out_.push_back(']');
  }

  // Only the indented form ends with a line feed.
  void close() { out_ += form_ == Form::indented ? "\n}\n" : "}"; }

 private:
  // The comma goes before each member after the first, so no trailing comma can arise. In the
  // indented form a member reads \n  "key": value.
  void member(std::string_view key) {
    if (!first_) out_.push_back(',');
    first_ = false;
    if (form_ == Form::indented) out_ += "\n  ";
    json::appendQuoted(out_, key);
    out_ += form_ == Form::indented ? ": " : ":";
  }

  std::string& out_;
  Form form_;
  bool first_ = true;
};

// The members are written in this fixed order, which is their order in the output. The 256-byte
// reserve only saves early regrowth.
std::string encode(const selection& s, Form form) {
  std::string out;
  out.reserve(256);
  ObjectWriter w(out, form);
  w.text("name", s.Name);
  w.text("profile", s.Profile);
  w.list("groups", s.Groups);
  w.list("configs", s.Configs);
  w.text("kernel", s.Kernel);
  w.text("bootloader", s.Bootloader);
  w.list("extras", s.Extras);
  w.flag("firefox_privacy", s.Firefox);
  w.flag("spotify_custom", s.Spotify);
  w.list("flatpaks", s.Flatpaks);
  w.list("services", s.Services);
  w.close();
  return out;
}

}  // namespace

std::string encodeCompact(const selection& s) { return encode(s, Form::compact); }

std::string encodeIndented(const selection& s) { return encode(s, Form::indented); }

}  // namespace records
