// Reading the records: each value goes straight from the input into its field.
// Only the record layers recurse, and they are few; anything deeper is skipped
// by the reader without recursion.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/strings.hpp"
#include "records/json.hpp"
#include "records/path.hpp"
#include "records/reader.hpp"
#include "text/nearest.hpp"
#include "text/text.hpp"

namespace records {
namespace {

using json::describe;
using json::Kind;
using json::Path;
using json::Reader;

template <class R>
struct Schema;
template <class R>
struct Field;

// Reads values into fields by the rules of the records: null empties a list or
// map and leaves anything else alone; a value of the wrong kind leaves the
// field alone and is noted as a mismatch. False means a syntax error.
class Decoder {
 public:
  explicit Decoder(Reader& reader) : r_(reader) {}

  std::vector<Note>& notes() { return notes_; }
  // The first value of the wrong kind: its text, path first, and where it starts.
  const std::optional<std::string>& firstMismatch() const { return mismatch_; }
  std::size_t mismatchOffset() const { return mismatchOffset_; }
  // The path of the innermost value whose reading met the syntax error.
  const std::optional<std::string>& failedPath() const { return failedPath_; }

  bool read(std::string& out, const Path* path);
  bool read(bool& out, const Path* path);
  bool read(std::int64_t& out, const Path* path);
  // null makes the value absent; anything else is read into it.
  template <class T>
  bool read(std::optional<T>& out, const Path* path);
  // A list, which null leaves absent; for a plain vector that is empty.
  template <class T>
  bool read(std::optional<std::vector<T>>& out, const Path* path) { return readList<T>(out, path); }
  template <class T>
  bool read(std::vector<T>& out, const Path* path) { return readList<T>(out, path); }
  template <class V>
  bool read(Map<V>& out, const Path* path);
  // Anything else is a record, read by its schema.
  template <class R>
  bool read(R& out, const Path* path);

 private:
  template <class T, class List>
  bool readList(List& out, const Path* path);
  bool wrongKind(const Path* path, std::string_view expected, Kind found) {
    mismatch(path, expected, describe(found));
    return r_.skipValue();
  }
  // Keeps the first mismatch: the value at `path` is `found`, not `expected`.
  void mismatch(const Path* path, std::string_view expected, std::string_view found);
  // Keeps where a syntax error was met, innermost first; returns false.
  bool failed(const Path* path) {
    if (!failedPath_) failedPath_ = describe(path);
    return false;
  }
  void note(Note::Kind kind, const Path* path, std::size_t offset, std::string key = {}, std::string field = {}) {
    notes_.push_back(Note{kind, describe(path), offset, std::move(key), std::move(field)});
  }
  template <class R>
  void noteKey(const Field<R>* field, const Path* path, std::size_t offset);

  Reader& r_;
  std::string key_;  // member keys of records; only needed until matched
  std::size_t valueStart_ = 0;
  std::optional<std::string> mismatch_;
  std::size_t mismatchOffset_ = 0;
  std::optional<std::string> failedPath_;
  std::vector<Note> notes_;
};

// One member of a record: its JSON key and the field it fills.
template <class R>
struct Field {
  std::string_view key;
  bool (*read)(Decoder&, R&, const Path*);
};

template <class Member>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
  using record = R;
};

// Reads a member's value into the field that `member` points to.
template <auto member>
bool readInto(Decoder& d, typename MemberOf<decltype(member)>::record& r, const Path* p) {
  return d.read(r.*member, p);
}

// Each record's members, keys as the field tables give them (lower case, so
// already folded for the case-insensitive match).
template <>
struct Schema<selection> {
  static constexpr Field<selection> fields[] = {
      {"name", readInto<&selection::Name>},
      {"profile", readInto<&selection::Profile>},
      {"groups", readInto<&selection::Groups>},
      {"configs", readInto<&selection::Configs>},
      {"kernel", readInto<&selection::Kernel>},
      {"bootloader", readInto<&selection::Bootloader>},
      {"extras", readInto<&selection::Extras>},
      {"firefox_privacy", readInto<&selection::Firefox>},
      {"spotify_custom", readInto<&selection::Spotify>},
      {"flatpaks", readInto<&selection::Flatpaks>},
      {"services", readInto<&selection::Services>},
  };
};

template <>
struct Schema<config> {
  static constexpr Field<config> fields[] = {
      {"label", readInto<&config::Label>},
      {"group", readInto<&config::Group>},
  };
};

template <>
struct Schema<setupOption> {
  static constexpr Field<setupOption> fields[] = {
      {"label", readInto<&setupOption::Label>},
      {"group", readInto<&setupOption::Group>},
      {"scope", readInto<&setupOption::Scope>},
  };
};

template <>
struct Schema<catalog> {
  static constexpr Field<catalog> fields[] = {
      {"groups", readInto<&catalog::Groups>},
      {"configs", readInto<&catalog::Configs>},
      {"extras", readInto<&catalog::Extras>},
      {"flatpaks", readInto<&catalog::Flatpaks>},
      {"services", readInto<&catalog::Services>},
      {"stock", readInto<&catalog::Stock>},
      {"ryzen", readInto<&catalog::Ryzen>},
      {"devices", readInto<&catalog::Devices>},
      {"offers", readInto<&catalog::Offers>},
  };
};

template <>
struct Schema<offers> {
  static constexpr Field<offers> fields[] = {
      {"version", readInto<&offers::Version>},
      {"presets", readInto<&offers::Presets>},
      {"group_labels", readInto<&offers::GroupLabels>},
      {"kernels", readInto<&offers::Kernels>},
      {"bootloaders", readInto<&offers::Bootloaders>},
      {"keep_bootloader", readInto<&offers::KeepBootloader>},
      {"extras", readInto<&offers::Extras>},
      {"switches", readInto<&offers::Switches>},
      {"services", readInto<&offers::Services>},
      {"configs", readInto<&offers::Configs>},
      {"titles", readInto<&offers::Titles>},
  };
};

template <>
struct Schema<offeredPreset> {
  static constexpr Field<offeredPreset> fields[] = {
      {"id", readInto<&offeredPreset::ID>},
      {"label", readInto<&offeredPreset::Label>},
      {"selection", readInto<&offeredPreset::Selection>},
  };
};

template <>
struct Schema<offeredTitles> {
  static constexpr Field<offeredTitles> fields[] = {
      {"preset", readInto<&offeredTitles::Preset>},
      {"sections", readInto<&offeredTitles::Sections>},
      {"configs", readInto<&offeredTitles::Configs>},
      {"kernel", readInto<&offeredTitles::Kernel>},
      {"flatpaks", readInto<&offeredTitles::Flatpaks>},
  };
};

template <>
struct Schema<offeredChoice> {
  static constexpr Field<offeredChoice> fields[] = {
      {"id", readInto<&offeredChoice::ID>},
      {"label", readInto<&offeredChoice::Label>},
  };
};

template <>
struct Schema<backupChoice> {
  static constexpr Field<backupChoice> fields[] = {
      {"id", readInto<&backupChoice::ID>},
      {"count", readInto<&backupChoice::Count>},
  };
};

template <>
struct Schema<proposalChoice> {
  static constexpr Field<proposalChoice> fields[] = {
      {"id", readInto<&proposalChoice::ID>},
      {"target", readInto<&proposalChoice::Target>},
      {"status", readInto<&proposalChoice::Status>},
  };
};

template <>
struct Schema<runStep> {
  static constexpr Field<runStep> fields[] = {
      {"option", readInto<&runStep::Option>},
      {"sudo", readInto<&runStep::Sudo>},
      {"extra", readInto<&runStep::Extra>},
      {"outcome", readInto<&runStep::Outcome>},
      {"error", readInto<&runStep::Error>},
      {"seconds", readInto<&runStep::Seconds>},
  };
};

template <>
struct Schema<run> {
  static constexpr Field<run> fields[] = {
      {"id", readInto<&run::ID>},
      {"action", readInto<&run::Action>},
      {"workflow", readInto<&run::Workflow>},
      {"started", readInto<&run::Started>},
      {"seconds", readInto<&run::Seconds>},
      {"outcome", readInto<&run::Outcome>},
      {"steps", readInto<&run::Steps>},
      {"selection", readInto<&run::Selection>},
  };
};

// The field that a member key names: the exact key first, then one that
// differs only in case under simple case folding.
template <class R>
const Field<R>* fieldOf(std::string_view key) {
  const std::span<const Field<R>> fields(Schema<R>::fields);
  for (const Field<R>& f : fields) {
    if (f.key == key) return &f;
  }
  bool ascii = true;
  for (char c : key) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    for (const Field<R>& f : fields) {
      if (base::equalsIgnoringAsciiCase(f.key, key)) return &f;
    }
    return nullptr;
  }
  // Some letters outside ASCII fold into it (the Kelvin sign, the long s).
  const std::string folded = text::foldCase(key);
  for (const Field<R>& f : fields) {
    if (f.key == folded) return &f;
  }
  return nullptr;
}

bool Decoder::read(std::string& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  valueStart_ = r_.offset();
  if (kind == Kind::string) {
    const std::size_t replaced = r_.replacements();
    if (!r_.readString(out)) return false;
    if (r_.replacements() != replaced) note(Note::Kind::invalidUtf8, path, valueStart_);
    return true;
  }
  if (kind == Kind::null) return r_.readNull();
  return wrongKind(path, "a string", kind);
}

bool Decoder::read(bool& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  valueStart_ = r_.offset();
  if (kind == Kind::boolean) return r_.readBoolean(out);
  if (kind == Kind::null) return r_.readNull();
  return wrongKind(path, "true or false", kind);
}

bool Decoder::read(std::int64_t& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  valueStart_ = r_.offset();
  if (kind == Kind::null) return r_.readNull();
  if (kind != Kind::number) return wrongKind(path, "a whole number", kind);
  json::Number n;
  if (!r_.readNumber(n)) return false;
  if (n.fraction) {
    mismatch(path, "a whole number", "a number with a fraction");
  } else if (n.exponent) {
    mismatch(path, "a whole number", "a number with an exponent");
  } else {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), value);
    if (ec == std::errc() && end == n.text.data() + n.text.size()) {
      out = value;
    } else {
      mismatch(path, "a whole number", "a number too large for 64 bits");
    }
  }
  return true;
}

template <class T>
bool Decoder::read(std::optional<T>& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  if (kind == Kind::null) {
    valueStart_ = r_.offset();
    out.reset();
    return r_.readNull();
  }
  T value = out.value_or(T{});
  if (!read(value, path)) return false;
  out = std::move(value);
  return true;
}

// `List` is a vector of `T` or an optional one: null makes it `List{}`, empty
// or absent, and is noted; an array replaces it whole.
template <class T, class List>
bool Decoder::readList(List& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  valueStart_ = r_.offset();
  if (kind == Kind::null) {
    note(Note::Kind::nullList, path, valueStart_);
    out = List{};
    return r_.readNull();
  }
  if (kind != Kind::array) return wrongKind(path, "an array", kind);
  std::vector<T> fresh;
  bool more;
  if (!r_.beginArray(more)) return false;
  for (std::size_t i = 0; more; ++i) {
    fresh.emplace_back();
    Path element{path, {}, i, true};
    if (!read(fresh.back(), &element)) return failed(&element);
    if (!r_.endElement(more)) return failed(path);
  }
  out = std::move(fresh);
  return true;
}

template <class V>
bool Decoder::read(Map<V>& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  valueStart_ = r_.offset();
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
    const std::size_t keyStart = r_.offset();
    const std::size_t replaced = r_.replacements();
    if (!r_.memberKey(key)) return failed(path);
    V value{};
    Path entry{path, key};
    if (r_.replacements() != replaced) note(Note::Kind::invalidUtf8, &entry, keyStart);
    if (!read(value, &entry)) return failed(&entry);
    // Keys often come sorted, which makes the end the right hint.
    fresh.insert_or_assign(fresh.end(), std::move(key), std::move(value));
    if (!r_.endMember(more)) return failed(path);
  }
  out = std::move(fresh);
  return true;
}

void Decoder::mismatch(const Path* path, std::string_view expected, std::string_view found) {
  if (mismatch_) return;
  mismatchOffset_ = valueStart_;
  std::string text = describe(path);
  if (!text.empty()) text += ": ";
  text += "expected ";
  text += expected;
  text += ", found ";
  text += found;
  mismatch_ = std::move(text);
}

// The known key that an unknown one most likely misspells, if any.
template <class R>
std::string_view nearestKey(std::string_view key) {
  text::NearestWord nearest(key);
  for (const Field<R>& f : Schema<R>::fields) nearest.consider(f.key);
  return nearest.best();
}

// An unknown member key, or one that matched `field` only by case.
template <class R>
void Decoder::noteKey(const Field<R>* field, const Path* path, std::size_t offset) {
  if (field != nullptr) {
    note(Note::Kind::keyMatchedByCase, path, offset, key_, std::string(field->key));
  } else {
    note(Note::Kind::unknownKey, path, offset, key_, std::string(nearestKey<R>(key_)));
  }
}

template <class R>
bool Decoder::read(R& out, const Path* path) {
  Kind kind;
  if (!r_.peek(kind)) return false;
  valueStart_ = r_.offset();
  if (kind == Kind::null) return r_.readNull();
  if (kind != Kind::object) return wrongKind(path, "an object", kind);
  R fresh{};
  bool more;
  if (!r_.beginObject(more)) return false;
  while (more) {
    const std::size_t keyStart = r_.offset();
    if (!r_.memberKey(key_)) return failed(path);
    const Field<R>* field = fieldOf<R>(key_);
    if (field == nullptr || field->key != key_) noteKey(field, path, keyStart);
    if (field == nullptr) {
      if (!r_.skipValue()) return failed(path);
    } else {
      Path member{path, field->key};
      if (!field->read(*this, fresh, &member)) return failed(&member);
    }
    if (!r_.endMember(more)) return failed(path);
  }
  out = std::move(fresh);
  return true;
}

// Offsets taken before a member key may stand on the white space before it.
std::size_t skipSpace(std::string_view input, std::size_t offset) {
  while (offset < input.size() &&
         (input[offset] == ' ' || input[offset] == '\n' || input[offset] == '\r' || input[offset] == '\t')) {
    ++offset;
  }
  return offset;
}

template <class T>
Decoded<T> decodeDocument(std::string_view input) {
  Reader reader(input);
  Decoder decoder(reader);
  Decoded<T> out;
  if (!decoder.read(out.value, nullptr) || !reader.finish()) {
    const json::SyntaxError& syntax = *reader.syntaxError();
    Decoded<T> failed;
    failed.error = base::Error{json::describe(syntax)};
    failed.errorOffset = syntax.offset;
    failed.errorPath = decoder.failedPath().value_or("");
    failed.syntaxError = true;
    failed.syntax = syntax;
    return failed;
  }
  if (decoder.firstMismatch()) {
    out.error = base::Error{*decoder.firstMismatch()};
    out.errorOffset = decoder.mismatchOffset();
  }
  out.notes = std::move(decoder.notes());
  for (Note& n : out.notes) n.offset = skipSpace(input, n.offset);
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

Decoded<run> decodeRun(std::string_view json) { return decodeDocument<run>(json); }

}  // namespace records
