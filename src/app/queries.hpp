#pragma once
// The backend's read-only queries as the wizard asks them: a plan of a
// selection, a restore plan or a diff as text, and the two listings.
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "records/records.hpp"

namespace app {

// What a text query printed (standard output and error, in the order written)
// and its failure, if any. The text is kept either way.
struct TextAnswer {
  std::string text;
  std::optional<base::Error> err;
};

// python3 lib/rice.py --plan --selection <temporary file>. `cancel` is the
// run's cancel descriptor (see backend::capture).
TextAnswer planOf(const std::string& repo, const records::selection& selection, int cancel = -1);
// python3 lib/rice.py <options...>, for the restore plan and the diff.
TextAnswer textOf(const std::string& repo, std::vector<std::string> options, int cancel = -1);

// A listing's decoded entries, or what went wrong. A failed run reports what
// the script printed; when it printed nothing, the process error says what
// happened, so a crash never reads as an empty list.
template <class Choice>
struct ListAnswer {
  std::vector<Choice> choices;
  std::optional<base::Error> err;
};

ListAnswer<records::backupChoice> backupsOf(const std::string& repo, int cancel = -1);
ListAnswer<records::proposalChoice> proposalsOf(const std::string& repo, int cancel = -1);

}  // namespace app
