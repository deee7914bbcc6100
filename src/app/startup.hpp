#pragma once
// Start-up before the wizard: the repository root, the catalogue and a saved
// selection become the first model.
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "wizard/model.hpp"

namespace app {

// `local/selection.json` under the repository root.
std::string selectionPathOf(std::string_view repo);

// `text`'s lines, or its last `last` lines, each after a line break and two
// blanks, as plain text that cannot act on a terminal: the backend's own words
// under one of our failure lines.
std::string indentedPlainLines(std::string_view text, std::size_t last = std::string_view::npos);

// Loads the catalogue through the backend script, restores a saved selection and
// prepares the first stage. The error text is what start-up prints. `cancel`
// is the backend run's cancel descriptor (see backend::capture).
base::Result<wizard::model> loadStartModel(std::string_view repo, int cancel = -1);

}  // namespace app
