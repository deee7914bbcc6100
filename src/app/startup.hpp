#pragma once
// Start-up before the wizard: the repository root, the catalogue and a saved
// selection become the first model.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shared/selection_file.hpp"
#include "wizard/model.hpp"

namespace app {

// The one line under an answer of the backend that the wizard cannot use (a
// catalogue or a list that does not decode, a failed listing): the checker
// says where, and lists every problem.
inline constexpr std::string_view kCheckHint = "\n  ombrel --check lists the details";

// `local/selection.json` under the repository root.
std::string selectionPathOf(std::string_view repo);

// The largest saved selection read at start.
inline constexpr std::size_t kSavedSelectionLimit = shared::kSavedSelectionLimit;


// Loads the catalogue through the backend script, restores a saved selection and
// prepares the first stage. The error text is what start-up prints. `cancel`
// is the backend run's cancel descriptor (see backend::capture); `glyphs`, how
// the wizard draws its own characters.
base::Result<wizard::model> loadStartModel(std::string_view repo, int cancel = -1,
                                           wizard::Glyphs glyphs = wizard::Glyphs::unicode);

}  // namespace app
