// The wizard's backend queries. Each runs the script once, captured, with no
// terminal, and turns what it printed into an answer.
#include "app/queries.hpp"

#include <string_view>

#include "app/startup.hpp"
#include "backend/backend.hpp"
#include "records/json.hpp"
#include "shared/selection_file.hpp"

namespace app {
namespace {

// Returns the text without surrounding blanks, or an empty string when it is all blanks. For
// example "  failed\n" gives "failed".
std::string trimmed(std::string_view s) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  std::size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = s.find_last_not_of(blanks);
  return std::string(s.substr(first, last - first + 1));
}

// Runs the script with the single listing option, capturing standard output and error together up
// to kListOutputLimit, then decodes the output as JSON.
template <class Choice, class Decode>
ListAnswer<Choice> listOf(const std::string& repo, std::string_view option, Decode decode, int cancel) {
  backend::Captured run = backend::capture(backend::query(repo, {std::string(option)}), backend::Capture::combined, cancel,
                                           backend::kListOutputLimit);
  ListAnswer<Choice> answer;
  if (run.error) {
    // The script's own words come first; the process error text is used only when the script
    // printed nothing but blanks.
    std::string text = trimmed(run.output);
    if (text.empty()) text = run.error->text;
    // A backend that failed on its own (not one that could not start or was
    // ended) is the author's to mend, and the checker says more.
    if (run.error->exitStatus) text += kCheckHint;
    answer.err = base::Error{std::move(text)};
    return answer;
  }
  // Whatever the decoder returned is kept even when it also reports an error, and a decode failure
  // always gets the checker hint.
  auto decoded = decode(run.output);
  answer.choices = std::move(decoded.value);
  if (decoded.error) answer.err = base::Error{decoded.error->text + std::string(kCheckHint)};
  return answer;
}

}  // namespace

TextAnswer textOf(const std::string& repo, std::vector<std::string> options, int cancel) {
  backend::Captured run =
      backend::capture(backend::query(repo, std::move(options)), backend::Capture::combined, cancel,
                       backend::kTextOutputLimit);
  // The output is kept even when the run failed, so the caller can show both the text and the
  // error.
  TextAnswer answer{std::move(run.output), std::nullopt};
  if (run.error) answer.err = base::Error{run.error->text};
  return answer;
}

TextAnswer planOf(const std::string& repo, const records::selection& selection, int cancel) {
  base::Result<shared::TemporarySelection> file = shared::writeTemporarySelection(selection);
  // When the temporary file cannot be written, the script is never run and the text is empty.
  if (!file) return {"", file.error()};
  // `file` stays in scope until textOf returns, so its path is held while the script reads it.
  return textOf(repo, {std::string(backend::option::plan), std::string(backend::option::selection), file.value().path()}, cancel);
}

ListAnswer<records::backupChoice> backupsOf(const std::string& repo, int cancel) {
  // The lambda adapts the decoder to listOf's `decode` parameter, which is called with the
  // captured output.
  return listOf<records::backupChoice>(
      repo, backend::option::listBackups, [](std::string_view json) { return records::decodeBackups(json); }, cancel);
}

ListAnswer<records::proposalChoice> proposalsOf(const std::string& repo, int cancel) {
  return listOf<records::proposalChoice>(
      repo, backend::option::listProposals, [](std::string_view json) { return records::decodeProposals(json); }, cancel);
}

}  // namespace app
