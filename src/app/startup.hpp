#pragma once
// Start-up before the wizard: the repository root, the catalogue and a saved
// selection become the first model.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "wizard/model.hpp"

namespace app {

// `local/selection.json` under the repository root.
std::string selectionPathOf(std::string_view repo);

// The largest saved selection read at start: far above any real one (a few
// KiB). A larger file counts as one that cannot be read.
inline constexpr std::size_t kSavedSelectionLimit = std::size_t{64} << 20;


// Loads the catalogue through the backend script, restores a saved selection and
// prepares the first stage. The error text is what start-up prints. `cancel`
// is the backend run's cancel descriptor (see backend::capture); `glyphs`, how
// the wizard draws its own characters.
base::Result<wizard::model> loadStartModel(std::string_view repo, int cancel = -1,
                                           wizard::Glyphs glyphs = wizard::Glyphs::unicode);

}  // namespace app
