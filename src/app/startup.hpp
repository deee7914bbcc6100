#pragma once
// Start-up before the wizard: the repository root, the catalogue and a saved
// selection become the first model.
#include <string>
#include <string_view>

#include "backend/backend.hpp"
#include "base/result.hpp"
#include "wizard/model.hpp"

namespace app {

// `local/selection.json` under the repository root.
std::string selectionPathOf(std::string_view repo);

// How many of the last lines of the backend's standard error a failed
// catalogue run shows.
inline constexpr std::size_t kCatalogueErrorLines = 20;

// "Cannot load the installer catalogue: " and the failure's text, then the last
// lines of the backend's standard error, each behind two blanks, as plain text.
std::string catalogueFailure(const backend::ProcessError& error, std::string_view errors);

// Loads the catalogue through the backend script, restores a saved selection and
// prepares the first stage. The error text is what start-up prints. `cancel`
// is the backend run's cancel descriptor (see backend::capture).
base::Result<wizard::model> loadStartModel(std::string_view repo, int cancel = -1);

}  // namespace app
