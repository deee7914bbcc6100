// Reading the records: each value goes straight from the input into its field.
// Only the record layers recurse, and they are few; anything deeper is skipped
// by the reader without recursion.
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/json.hpp"
#include "records/reader.hpp"
#include "text/text.hpp"

namespace records {
namespace {

using json::Kind;
using json::Path;
using json::Reader;

bool equalsAsciiIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// The field that a member key names: the exact key first, then one that
// differs only in case under simple case folding. `keys` are already folded.
template <std::size_t N>
int fieldIndex(const std::array<std::string_view, N>& keys, std::string_view key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (keys[i] == key) return static_cast<int>(i);
  }
  bool ascii = true;
  for (char c : key) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    for (std::size_t i = 0; i < N; ++i) {
      if (equalsAsciiIgnoringCase(keys[i], key)) return static_cast<int>(i);
    }
    return -1;
  }
  // Some letters outside ASCII fold into it (the Kelvin sign, the long s).
  const std::string folded = text::foldCase(key);
  for (std::size_t i = 0; i < N; ++i) {
    if (keys[i] == folded) return static_cast<int>(i);
  }
  return -1;
}

template <class R>
struct Schema;

// Reads values into fields by the rules of the records: null empties a list or
// map and leaves anything else alone; a value of the wrong kind leaves the
// field alone and is noted as a mismatch. False means a syntax error.
class Decoder {
 public:
  explicit Decoder(Reader& reader) : r_(reader) {}

  bool read(std::string& out, const Path* path);
  bool read(bool& out, const Path* path);
  bool read(std::int64_t& out, const Path* path);
  template <class T>
  bool read(std::optional<std::vector<T>>& out, const Path* path);
  template <class T>
  bool read(std::vector<T>& out, const Path* path);
  template <class V>
  bool read(Map<V>& out, const Path* path);
  bool read(selection& out, const Path* path) { return readRecord(out, path); }
  bool read(config& out, const Path* path) { return readRecord(out, path); }
  bool read(setupOption& out, const Path* path) { return readRecord(out, path); }
  bool read(catalog& out, const Path* path) { return readRecord(out, path); }
  bool read(backupChoice& out, const Path* path) { return readRecord(out, path); }
  bool read(proposalChoice& out, const Path* path) { return readRecord(out, path); }

 private:
  template <class R>
  bool readRecord(R& out, const Path* path);
  template <class T>
  bool readElements(std::vector<T>& out, const Path* path);
  bool wrongKind(const Path* path, std::string_view expected, Kind found) {
    r_.mismatch(path, expected, found);
    return r_.skipValue();
  }

  Reader& r_;
  std::string key_;  // member keys of records; only needed until matched
};

template <>
struct Schema<selection> {
  static constexpr std::array<std::string_view, 11> keys{
      "name",   "profile",         "groups",         "configs",  "kernel",  "bootloader",
      "extras", "firefox_privacy", "spotify_custom", "flatpaks", "services"};
  static bool read(Decoder& d, selection& s, int field, const Path* p) {
    switch (field) {
      case 0: return d.read(s.Name, p);
      case 1: return d.read(s.Profile, p);
      case 2: return d.read(s.Groups, p);
      case 3: return d.read(s.Configs, p);
      case 4: return d.read(s.Kernel, p);
      case 5: return d.read(s.Bootloader, p);
      case 6: return d.read(s.Extras, p);
      case 7: return d.read(s.Firefox, p);
      case 8: return d.read(s.Spotify, p);
      case 9: return d.read(s.Flatpaks, p);
      default: return d.read(s.Services, p);
    }
  }
};

template <>
struct Schema<config> {
  static constexpr std::array<std::string_view, 2> keys{"label", "group"};
  static bool read(Decoder& d, config& c, int field, const Path* p) {
    return field == 0 ? d.read(c.Label, p) : d.read(c.Group, p);
  }
};

template <>
struct Schema<setupOption> {
  static constexpr std::array<std::string_view, 3> keys{"label", "group", "scope"};
  static bool read(Decoder& d, setupOption& o, int field, const Path* p) {
    switch (field) {
      case 0: return d.read(o.Label, p);
      case 1: return d.read(o.Group, p);
      default: return d.read(o.Scope, p);
    }
  }
};

template <>
struct Schema<catalog> {
  static constexpr std::array<std::string_view, 8> keys{
      "groups", "configs", "extras", "flatpaks", "services", "stock", "ryzen", "devices"};
  static bool read(Decoder& d, catalog& c, int field, const Path* p) {
    switch (field) {
      case 0: return d.read(c.Groups, p);
      case 1: return d.read(c.Configs, p);
      case 2: return d.read(c.Extras, p);
      case 3: return d.read(c.Flatpaks, p);
      case 4: return d.read(c.Services, p);
      case 5: return d.read(c.Stock, p);
      case 6: return d.read(c.Ryzen, p);
      default: return d.read(c.Devices, p);
    }
  }
};

template <>
struct Schema<backupChoice> {
  static constexpr std::array<std::string_view, 2> keys{"id", "count"};
  static bool read(Decoder& d, backupChoice& b, int field, const Path* p) {
    return field == 0 ? d.read(b.ID, p) : d.read(b.Count, p);
  }
};

template <>
struct Schema<proposalChoice> {
  static constexpr std::array<std::string_view, 3> keys{"id", "target", "status"};
  static bool read(Decoder& d, proposalChoice& o, int field, const Path* p) {
    switch (field) {
      case 0: return d.read(o.ID, p);
      case 1: return d.read(o.Target, p);
      default: return d.read(o.Status, p);
    }
  }
};

bool Decoder::read(std::string& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  if (kind == Kind::string) return r_.readString(out);
  if (kind == Kind::null) return r_.readNull();
  return wrongKind(path, "a string", kind);
}

bool Decoder::read(bool& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  if (kind == Kind::boolean) return r_.readBoolean(out);
  if (kind == Kind::null) return r_.readNull();
  return wrongKind(path, "true or false", kind);
}

bool Decoder::read(std::int64_t& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  if (kind == Kind::null) return r_.readNull();
  if (kind != Kind::number) return wrongKind(path, "a whole number", kind);
  json::Number n;
  if (!r_.readNumber(n)) return false;
  if (n.fraction) {
    r_.mismatch(path, "a whole number", "a number with a fraction");
  } else if (n.exponent) {
    r_.mismatch(path, "a whole number", "a number with an exponent");
  } else {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), value);
    if (ec == std::errc() && end == n.text.data() + n.text.size()) {
      out = value;
    } else {
      r_.mismatch(path, "a whole number", "a number too large for 64 bits");
    }
  }
  return true;
}

template <class T>
bool Decoder::readElements(std::vector<T>& out, const Path* path) {
  bool more;
  if (!r_.beginArray(more)) return false;
  for (std::size_t i = 0; more; ++i) {
    out.emplace_back();
    Path element{path, {}, i, true};
    if (!read(out.back(), &element) || !r_.endElement(more)) return false;
  }
  return true;
}

template <class T>
bool Decoder::read(std::optional<std::vector<T>>& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  if (kind == Kind::null) {
    out.reset();
    return r_.readNull();
  }
  if (kind != Kind::array) return wrongKind(path, "an array", kind);
  std::vector<T> fresh;
  if (!readElements(fresh, path)) return false;
  out = std::move(fresh);
  return true;
}

template <class T>
bool Decoder::read(std::vector<T>& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  if (kind == Kind::null) {
    out.clear();
    return r_.readNull();
  }
  if (kind != Kind::array) return wrongKind(path, "an array", kind);
  std::vector<T> fresh;
  if (!readElements(fresh, path)) return false;
  out = std::move(fresh);
  return true;
}

template <class V>
bool Decoder::read(Map<V>& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  if (kind == Kind::null) {
    out.reset();
    return r_.readNull();
  }
  if (kind != Kind::object) return wrongKind(path, "an object", kind);
  std::map<std::string, V> fresh;
  bool more;
  if (!r_.beginObject(more)) return false;
  while (more) {
    std::string key;
    if (!r_.memberKey(key)) return false;
    V value{};
    Path entry{path, key};
    if (!read(value, &entry)) return false;
    // Keys often come sorted, which makes the end the right hint.
    fresh.insert_or_assign(fresh.end(), std::move(key), std::move(value));
    if (!r_.endMember(more)) return false;
  }
  out = std::move(fresh);
  return true;
}

template <class R>
bool Decoder::readRecord(R& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  if (kind == Kind::null) return r_.readNull();
  if (kind != Kind::object) return wrongKind(path, "an object", kind);
  R fresh{};
  bool more;
  if (!r_.beginObject(more)) return false;
  while (more) {
    if (!r_.memberKey(key_)) return false;
    int field = fieldIndex(Schema<R>::keys, key_);
    if (field < 0) {
      if (!r_.skipValue()) return false;
    } else {
      Path member{path, Schema<R>::keys[static_cast<std::size_t>(field)]};
      if (!Schema<R>::read(*this, fresh, field, &member)) return false;
    }
    if (!r_.endMember(more)) return false;
  }
  out = std::move(fresh);
  return true;
}

template <class T>
Decoded<T> decodeDocument(std::string_view input) {
  Reader reader(input);
  Decoder decoder(reader);
  Decoded<T> out;
  if (!decoder.read(out.value, nullptr) || !reader.finish()) {
    return Decoded<T>{T{}, base::Error{reader.syntaxError()}};
  }
  if (reader.firstMismatch()) out.error = base::Error{*reader.firstMismatch()};
  return out;
}

}  // namespace

Decoded<catalog> decodeCatalog(std::string_view json) { return decodeDocument<catalog>(json); }

Decoded<selection> decodeSelection(std::string_view json) {
  return decodeDocument<selection>(json);
}

Decoded<std::vector<backupChoice>> decodeBackups(std::string_view json) {
  return decodeDocument<std::vector<backupChoice>>(json);
}

Decoded<std::vector<proposalChoice>> decodeProposals(std::string_view json) {
  return decodeDocument<std::vector<proposalChoice>>(json);
}

}  // namespace records
