#pragma once
// What a backend's answers break, or what the lenient reading took from them
// without a word: the findings of `ombrel --check`, as values. Pure: no I/O.
#include <string>
#include <string_view>
#include <vector>

#include "records/json.hpp"
#include "records/records.hpp"

namespace check {

enum class Severity { error, warning, note };

// One line of the report: an error stops the wizard or a workflow, or breaks
// what a user chooses; a warning is something it accepts that is likely a
// mistake; a note says what to do
// about the warnings before it and is not counted.
struct Finding {
  Severity severity;
  std::string text;
  bool operator==(const Finding&) const = default;
};

// "line L of its output, column C" of byte `offset` in `text`, the output
// of a query: an author looks for the line in what the script printed, not
// in the script. Columns count characters.
std::string lineAndColumn(std::string_view text, std::size_t offset);

// What reading `output` gave beyond the value: its failure as an error, and
// each note as a warning, placed by line and column.
struct Reading {
  const std::optional<base::Error>& error;
  // With a syntax error, `error` as a value; else `error` is a mismatch at `errorOffset`.
  const std::optional<records::json::SyntaxError>& syntax;
  std::size_t errorOffset;
  std::string_view errorPath;
  const std::vector<records::Note>& notes;
};
std::vector<Finding> readingFindings(std::string_view output, const Reading& reading);

template <class T>
std::vector<Finding> readingFindings(std::string_view output, const records::Decoded<T>& decoded) {
  return readingFindings(output, Reading{decoded.error, decoded.syntax, decoded.errorOffset,
                                         decoded.errorPath, decoded.notes});
}

// What the wizard offers from this catalogue. Declared offers: the errors that
// stop start-up, then what shows blank or is never ticked. Default offers: the
// rows that show blank, offer a preset the catalogue lacks or leave something
// of it without a row, and a note naming the declaration. Both: the kernel and
// bootloader values of every preset, the names of device presets that the
// catalogue lacks, and the services' scopes.
std::vector<Finding> catalogFindings(const records::catalog& catalog);

// A plan that printed nothing but blanks: the final preview would be empty.
std::vector<Finding> planFindings(std::string_view plan);

// A saved selection (the text of local/selection.json) that start-up would
// pass over without a word, and `--run` refuse: one that does not decode, or
// whose profile no preset of `catalog` has.
std::vector<Finding> savedSelectionFindings(const records::catalog& catalog, std::string_view saved);

// Proposal statuses that the wizard does not act on.
std::vector<Finding> proposalFindings(const std::vector<records::proposalChoice>& proposals);

// A diff whose third line is not "Status: " and the status.
std::vector<Finding> diffFindings(std::string_view diff);

}  // namespace check
