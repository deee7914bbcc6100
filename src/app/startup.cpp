#include "app/startup.hpp"

#include "app/files.hpp"
#include "app/tail.hpp"
#include "backend/backend.hpp"
#include "records/json.hpp"
#include "records/offers.hpp"
#include "tui/safe_text.hpp"

namespace app {

std::string selectionPathOf(std::string_view repo) {
  std::string path(repo);
  if (path.empty() || path.back() != '/') path += '/';
  return path + "local/selection.json";
}

namespace {

// How many of the last lines of the backend's standard error a failed
// catalogue run shows.
constexpr std::size_t kCatalogueErrorLines = 20;

// "Cannot load the installer catalogue: " and the failure's text, then the last
// lines of the backend's standard error: its own words (a traceback, "can't
// open file") say why, and its tail is what matters.
std::string catalogueFailure(const backend::ProcessError& error, std::string_view errors) {
  return "Cannot load the installer catalogue: " + error.text + indentedPlainLines(errors, kCatalogueErrorLines);
}

// The first error of a declaration that does not fit its catalogue; the
// checker lists every one.
std::string offersFailure(const std::vector<std::string>& errors) {
  std::string text = "Cannot load the installer catalogue: " + tui::safeLine(errors.front(), tui::Colours::drop);
  if (errors.size() > 1) {
    const std::size_t more = errors.size() - 1;
    text += "\n  and " + std::to_string(more) + " more " + (more == 1 ? "error" : "errors") +
            " in its offers; ombrel --check lists them all";
  }
  return text;
}

}  // namespace

base::Result<wizard::model> loadStartModel(std::string_view repo, int cancel) {
  backend::Captured run = backend::capture(backend::query(repo, {"--catalog"}), backend::Capture::standardOutput,
                                           cancel, backend::kCatalogueOutputLimit);
  if (run.cancelledBy != 0) return base::Error{"Cannot load the installer catalogue: cancelled"};
  if (run.error) return base::Error{catalogueFailure(*run.error, run.errors)};

  records::Decoded<records::catalog> decoded = records::decodeCatalog(run.output);
  if (decoded.error) return *decoded.error;
  if (std::vector<std::string> errors = records::offerErrors(decoded.value); !errors.empty()) {
    return base::Error{offersFailure(errors)};
  }

  wizard::model m;
  m.repo = std::string(repo);
  m.catalog = std::move(decoded.value);
  m.selection = records::firstPreset(m.catalog);
  m.height = 28;

  // A saved selection is a convenience: anything wrong with it means starting
  // over from the first preset, without a word. Only a regular file of
  // reasonable size is read: a FIFO would hold start-up for good, a device
  // or a huge file would take all memory.
  if (base::Result<std::string> saved = readFile(selectionPathOf(repo), kSavedSelectionLimit)) {
    records::Decoded<records::selection> restored = records::decodeSelection(saved.value());
    if (!restored.error && records::restoresProfile(m.catalog, restored.value.Profile)) {
      m.selection = std::move(restored.value);
      m.stage = wizard::stageSections;
    }
  }

  wizard::prepare(m);
  return m;
}

}  // namespace app
