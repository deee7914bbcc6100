#include "app/startup.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "app/files.hpp"
#include "backend/backend.hpp"
#include "records/json.hpp"
#include "records/offers.hpp"
#include "shared/selection_file.hpp"
#include "text/plain_lines.hpp"
#include "text/safe_line.hpp"

namespace app {

std::string selectionPathOf(std::string_view repo) { return shared::savedSelectionPath(repo); }

namespace {

// How many of the last lines of the backend's standard error a failed
// catalogue run shows.
constexpr std::size_t kCatalogueErrorLines = 20;

// "Cannot load the installer catalogue: " and the failure's text, then the last
// lines of the backend's standard error: its own words (a traceback, "can't
// open file") say why, and its tail is what matters.
std::string catalogueFailure(const backend::ProcessError& error, std::string_view errors) {
  return "Cannot load the installer catalogue: " + error.text + text::indentedPlainLines(errors, kCatalogueErrorLines);
}

// The first error of a declaration that does not fit its catalogue, and the
// checker, which lists every one.
std::string offersFailure(const std::vector<std::string>& errors) {
  std::string text = "Cannot load the installer catalogue: " + text::safeLine(errors.front(), text::Colours::drop);
  if (errors.size() == 1) return text + std::string(kCheckHint);
  const std::size_t more = errors.size() - 1;
  return text + "\n  and " + std::to_string(more) + " more " + (more == 1 ? "error" : "errors") +
         " in its offers; ombrel --check lists them all";
}

// Started outside a repository, python3 would only say that it cannot open a
// file; the folder and the way to name another say more.
base::Status missingScript(std::string_view repo) {
  const std::string script = backend::scriptPath(repo);
  struct stat st {};
  if (::stat(script.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return std::nullopt;
  return base::Error{"Cannot load the installer catalogue: the folder " + text::safeLine(std::string(repo), text::Colours::drop) +
                     " has no lib/rice.py; start Ombrel in a repository's root folder, or name one with -C FOLDER"};
}

}  // namespace

base::Result<wizard::model> loadStartModel(std::string_view repo, int cancel, wizard::Glyphs glyphs) {
  if (base::Status missing = missingScript(repo); !missing.ok()) return missing.error();
  backend::Captured run = backend::capture(backend::query(repo, {std::string(backend::option::catalog)}), backend::Capture::standardOutput,
                                           cancel, backend::kCatalogueOutputLimit);
  if (run.cancelledBy != 0) return base::Error{"Cannot load the installer catalogue: cancelled"};
  if (run.error) return base::Error{catalogueFailure(*run.error, run.errors)};

  records::Decoded<records::catalog> decoded = records::decodeCatalog(run.output);
  if (decoded.error) return base::Error{decoded.error->text + std::string(kCheckHint)};
  if (std::vector<std::string> errors = records::offerErrors(decoded.value); !errors.empty()) {
    return base::Error{offersFailure(errors)};
  }

  wizard::model m;
  m.repo = std::string(repo);
  m.catalog = std::move(decoded.value);
  m.selection = records::firstPreset(m.catalog);
  m.height = 28;
  m.glyphs = glyphs;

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
