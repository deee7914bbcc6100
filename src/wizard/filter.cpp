// Narrowing the rows of a list stage to those whose label or id holds every
// typed word, without regard to case.
#include "wizard/filter.hpp"

#include <algorithm>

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
  for (char c : s) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string> foldedWords(std::string_view typed) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < typed.size()) {
    while (at < typed.size() && isSpace(typed[at])) ++at;
    std::size_t end = at;
    while (end < typed.size() && !isSpace(typed[end])) ++end;
    if (end > at) words.push_back(text::foldCase(typed.substr(at, end - at)));
    at = end;
  }
  return words;
}

bool holdsEvery(std::string_view haystack, const std::vector<std::string>& words) {
  return std::all_of(words.begin(), words.end(),
                     [&](const std::string& w) { return haystack.find(w) != std::string_view::npos; });
}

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
  // Rows that hold the longer text hold the shorter one too.
  const bool narrows = filtering(f) && typed.starts_with(f.text);
  f.text = std::move(typed);
  if (!filtering(f)) {
    f.shown.clear();
    return;
  }
  if (!f.folded || f.folded->starts.size() != rows.size() + 1) f.folded = foldRows(rows);
  const foldedRows& folded = *f.folded;
  const std::string_view all = folded.text;
  const std::vector<std::string> words = foldedWords(f.text);
  auto matches = [&](int i) {
    const auto at = static_cast<std::size_t>(i);
    return holdsEvery(all.substr(folded.starts[at], folded.starts[at + 1] - folded.starts[at]), words);
  };
  if (narrows) {
    // In place: a long list is not copied for every key.
    std::erase_if(f.shown, [&](int i) { return !matches(i); });
    return;
  }
  f.shown.clear();
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    if (matches(i)) f.shown.push_back(i);
}

}  // namespace wizard
