// Narrowing the rows of a list stage to those whose label or id holds every
// typed word, without regard to case.
#include "wizard/filter.hpp"

#include <algorithm>
#include <cstdint>

#include "base/strings.hpp"
#include "text/text.hpp"
#include "wizard/model.hpp"

namespace wizard {
namespace {

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Folding is the costly part of a long list: plain ASCII, most labels, takes
// the short way, which gives what the full folding gives.
void appendFolded(std::string& out, std::string_view s) {
  if (!isAscii(s)) {
    out += text::foldCase(s);
    return;
  }
  for (char c : s) out += base::lowerAscii(c);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

constexpr std::uint16_t excluded = 0xFFFF;

// Starts from no text: every row shown, each holding the empty word.
void restart(rowFilter& f) {
  const foldedRows& folded = *f.folded;
  const std::size_t count = folded.starts.size() - 1;
  f.held.assign(count, 0);
  f.at.resize(count);
  f.shown.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    f.at[i] = static_cast<std::uint32_t>(folded.starts[i]);
    f.shown[i] = static_cast<int>(i);
  }
  f.last.clear();
}

// A blank ends the last word: the rows that lack it are out for good.
void endWord(rowFilter& f) {
  if (f.last.empty()) return;
  const auto whole = static_cast<std::uint16_t>(f.last.size());
  for (std::size_t i = 0; i < f.held.size(); ++i) {
    if (f.held[i] != whole) {
      f.held[i] = excluded;
    } else {
      f.held[i] = 0;
      f.at[i] = static_cast<std::uint32_t>(f.folded->starts[i]);
    }
  }
  f.last.clear();
}

// One more byte of the last word. Only the rows shown hold the word so far;
// most hold the longer one where they held the shorter, and the others are
// searched again.
void extendWord(rowFilter& f, char byte) {
  const foldedRows& folded = *f.folded;
  const std::string_view all = folded.text;
  const std::size_t before = f.last.size();
  f.last += byte;
  const auto longer = static_cast<std::uint16_t>(f.last.size());
  std::erase_if(f.shown, [&](int index) {
    const auto i = static_cast<std::size_t>(index);
    const std::size_t end = folded.starts[i + 1];
    const std::size_t found = f.at[i];
    if (found + before < end && all[found + before] == byte) {
      f.held[i] = longer;
      return false;
    }
    const std::string_view row = all.substr(folded.starts[i], end - folded.starts[i]);
    const std::size_t again = row.find(f.last);
    if (again == std::string_view::npos) return true;
    f.at[i] = static_cast<std::uint32_t>(folded.starts[i] + again);
    f.held[i] = longer;
    return false;
  });
}

void append(rowFilter& f, std::string_view bytes) {
  for (char c : bytes) {
    if (isSpace(c)) {
      endWord(f);
    } else {
      extendWord(f, c);
    }
  }
}

// Backspace within the last word: a row holds the shorter word as far as it
// held the longer one.
void shortenWord(rowFilter& f, std::size_t length) {
  f.last.resize(length);
  const auto whole = static_cast<std::uint16_t>(length);
  f.shown.clear();
  for (std::size_t i = 0; i < f.held.size(); ++i) {
    if (f.held[i] == excluded) continue;
    f.held[i] = std::min(f.held[i], whole);
    if (f.held[i] == whole) f.shown.push_back(static_cast<int>(i));
  }
}

bool hasSpace(std::string_view s) { return std::any_of(s.begin(), s.end(), isSpace); }

}  // namespace

std::shared_ptr<const foldedRows> foldRows(const std::vector<row>& rows) {
  auto folded = std::make_shared<foldedRows>();
  std::size_t size = 0;
  for (const row& r : rows) size += r.label.size() + r.id.size() + 2;
  folded->text.reserve(size);
  folded->starts.reserve(rows.size() + 1);
  for (const row& r : rows) {
    folded->starts.push_back(folded->text.size());
    appendFolded(folded->text, r.label);
    folded->text += '\x1f';
    appendFolded(folded->text, r.id);
    folded->text += '\n';
  }
  folded->starts.push_back(folded->text.size());
  return folded;
}

void setFilterText(rowFilter& f, const std::vector<row>& rows, std::string typed) {
  if (!f.folded || f.folded->starts.size() != rows.size() + 1) {
    f.folded = foldRows(rows);
    f.held.clear();
  }
  // Folding maps each character on its own, so the folded text of a longer
  // text begins with that of the shorter one.
  const std::string was = f.held.size() == rows.size() ? text::foldCase(f.text) : std::string();
  const std::string now = text::foldCase(typed);
  const bool valid = f.held.size() == rows.size();
  f.text = std::move(typed);
  if (!valid) {
    restart(f);
    append(f, now);
  } else if (now.starts_with(was)) {
    append(f, std::string_view(now).substr(was.size()));
  } else if (was.starts_with(now) && !hasSpace(std::string_view(was).substr(now.size())) &&
             f.last.size() >= was.size() - now.size()) {
    shortenWord(f, f.last.size() - (was.size() - now.size()));
  } else {
    restart(f);
    append(f, now);
  }
}

}  // namespace wizard
