/*
 * Turns what the checker saw into report findings, and does no I/O of its own. readingFindings is
 * the shared path for any decode: a syntax error or the first wrong-kind value becomes one error,
 * and each reader note becomes a warning. Both are placed by lineAndColumn, so an author can find
 * the spot in the script's printed output. The plan, saved-selection, proposal and diff checks
 * each judge one answer against what the wizard does with it. An empty vector means nothing to
 * report.
 */
#include "check/contract.hpp"

#include <algorithm>

#include "records/offers.hpp"
#include "records/quote.hpp"
#include "wizard/model.hpp"

namespace check {

using records::json::quoted;

namespace {

// `path` for a sentence: the quoted keys, or the document itself.
std::string place(std::string_view path) { return path.empty() ? "the top-level value" : std::string(path); }

Finding warning(std::string text) { return Finding{Severity::warning, std::move(text)}; }

// The line of `text` that holds byte `offset`, cut to a readable length.
std::string lineAt(std::string_view text, std::size_t offset) {
  constexpr std::size_t kShown = 60;
  // Searching from offset - 1 makes an offset just past a newline start its own line. For example,
  // in "ab\ncd" offset 3 finds the newline at 2, so the line shown is "cd".
  const std::size_t start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  const std::size_t first = offset == 0 || start == std::string_view::npos ? 0 : start + 1;
  std::string_view line = text.substr(first);
  line = line.substr(0, line.find('\n'));
  // The cut is by bytes; the ellipsis shows that the line went on.
  if (line.size() > kShown) return quoted(line.substr(0, kShown)) + "…";
  return quoted(line);
}

std::string syntaxFinding(std::string_view output, const records::json::SyntaxError& error, std::string_view path) {
  // A person looks for a line and a column, not the reader's byte offset.
  std::string text = records::json::describeUnplaced(error);
  // Blank output has no line worth pointing at, so the reader's description stands alone.
  if (output.find_first_not_of(" \t\r\n") == std::string_view::npos) return text;
  const std::size_t offset = error.offset;
  std::string out = lineAndColumn(output, offset);
  if (!path.empty()) out += " (in " + std::string(path) + ")";
  out += ": " + text;
  // Text before or after the document: most often a stray print.
  if (path.empty() && offset < output.size()) {
    out += "; the line there reads " + lineAt(output, offset) + ", and nothing but the JSON may be printed";
  }
  return out;
}

std::string noteText(std::string_view output, const records::Note& note) {
  std::string text = lineAndColumn(output, note.offset) + ": ";
  switch (note.kind) {
    case records::Note::Kind::unknownKey:
      text += "unknown key " + quoted(note.key) + " in " + place(note.path) + ", ignored";
      if (!note.field.empty()) text += "; did you mean " + quoted(note.field) + "?";
      break;
    case records::Note::Kind::keyMatchedByCase:
      text += "key " + quoted(note.key) + " in " + place(note.path) + " matches " + quoted(note.field) +
              " only without regard to case";
      break;
    case records::Note::Kind::invalidUtf8:
      text += place(note.path) + ": invalid UTF-8 or a lone surrogate escape, replaced by U+FFFD";
      break;
    case records::Note::Kind::nullList:
      text += place(note.path) + ": null where a list belongs, read as an empty list";
      break;
  }
  return text;
}

}  // namespace

std::string lineAndColumn(std::string_view text, std::size_t offset) {
  // An offset past the end is clamped, so it names the position just after the last character.
  offset = std::min(offset, text.size());
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + " of its output, column " + std::to_string(column);
}

std::vector<Finding> readingFindings(std::string_view output, const Reading& reading) {
  std::vector<Finding> out;
  // decodeDocument sets `error` both for a syntax failure and for the first mismatch, and only the
  // former also carries `syntax`. That decides which of the two texts is built.
  if (const std::optional<base::Error>& error = reading.error) {
    // A mismatch text begins with its path already.
    out.push_back(Finding{Severity::error,
                          reading.syntax
                              ? syntaxFinding(output, *reading.syntax, reading.errorPath)
                              : lineAndColumn(output, reading.errorOffset) + ": " + error->text});
  }
  for (const records::Note& note : reading.notes) out.push_back(warning(noteText(output, note)));
  return out;
}

std::vector<Finding> planFindings(std::string_view plan) {
  // Any character other than space, tab, CR or LF means the plan printed something, so nothing is
  // reported.
  if (plan.find_first_not_of(" \t\r\n") != std::string_view::npos) return {};
  return {warning("the plan is empty: it ended with status 0 and printed nothing, so the final preview shows a "
                  "blank page")};
}

std::vector<Finding> savedSelectionFindings(const records::catalog& catalog, std::string_view saved) {
  const records::Decoded<records::selection> decoded = records::decodeSelection(saved);
  // A mismatched value also sets the decode error, so a wrong-kind field counts as not decoding
  // here, just like broken JSON.
  if (decoded.error) {
    return {warning("it does not decode (" + decoded.error->text +
                    "), so the wizard starts from the first preset and ombrel --run refuses; saving a selection "
                    "from the wizard writes it anew")};
  }
  const std::string& profile = decoded.value.Profile;
  // restoresProfile decides whether start-up would restore this profile; only when it would not is
  // the list of known ids built.
  if (records::restoresProfile(catalog, profile)) return {};
  std::string ids;
  const records::offerTable offers = records::offersOf(catalog);
  for (std::size_t i = 0; i < offers.presets.size(); ++i) {
    // Joins the ids as an English list. For example, three ids give "a, b and c", two give "a and
    // b", and one gives just "a".
    if (i > 0) ids += i + 1 == offers.presets.size() ? " and " : ", ";
    ids += quoted(offers.presets[i].id);
  }
  return {warning("its \"profile\" is " + quoted(profile) + ", which no preset has (" +
                  (ids.empty() ? std::string("there are none") : "the presets are " + ids) +
                  "), so the wizard starts from the first preset instead of restoring it, and ombrel --run refuses "
                  "it; a preset renamed since keeps the old id out of reach: give a preset that id again, or "
                  "choose a preset in the wizard and save")};
}

std::vector<Finding> proposalFindings(const std::vector<records::proposalChoice>& proposals) {
  std::vector<Finding> out;
  for (std::size_t i = 0; i < proposals.size(); ++i) {
    const std::string& status = proposals[i].Status;
    // Statuses the wizard accepts, and "stale", pass. Any other status is reported by its index in
    // the list, as in [2]."status".
    if (!wizard::acceptsProposal(status) && status != "stale") {
      out.push_back(warning("[" + std::to_string(i) + "].\"status\" is " + quoted(status) +
                            "; Ombrel knows \"ready\", \"unchanged\" and \"stale\", and Enter does nothing on "
                            "its diff"));
    }
  }
  return out;
}

std::vector<Finding> diffFindings(std::string_view diff) {
  // Read as the wizard reads it.
  const std::optional<std::string_view> line = wizard::diffStatusLine(diff);
  if (!line) return {warning("the diff has no third line; it must be \"Status: \" and the proposal's status")};
  const std::string_view third = *line;
  // Only the prefix is checked; whatever follows it is taken as the status.
  if (third.starts_with("Status: ")) return {};
  return {warning("the diff's third line is " + quoted(third) +
                  ", not \"Status: \" and the proposal's status; the wizard takes it whole as the status")};
}

}  // namespace check
