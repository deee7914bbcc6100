// The checker runs each query as the wizard does, but sees standard output and
// standard error apart and ends a query that takes too long, so that a broken
// backend gets a report instead of a hung or blank wizard.
#include "check/check.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <type_traits>
#include <vector>

#include "backend/backend.hpp"
#include "base/errno_text.hpp"
#include "check/contract.hpp"
#include "records/json.hpp"
#include "records/offers.hpp"
#include "shared/selection_file.hpp"
#include "text/plain_lines.hpp"
#include "text/safe_line.hpp"

namespace check {
namespace {

using Clock = std::chrono::steady_clock;

// How many of the last lines of a failed query's standard error are shown.
constexpr std::size_t kErrorLines = 10;

bool readable(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

struct Run {
  backend::Captured captured;
  Clock::duration took{};
};

// The limit on what `option` may print, as the wizard has it.
std::size_t outputLimitOf(std::string_view option) {
  if (option == backend::option::catalog) return backend::kCatalogueOutputLimit;
  if (option == backend::option::listBackups || option == backend::option::listProposals) {
    return backend::kListOutputLimit;
  }
  return backend::kTextOutputLimit;
}

// The query, ended at the time limit or at a stop.
Run runQuery(const std::string& repo, std::vector<std::string> options, const Options& given) {
  const std::size_t limit = outputLimitOf(options.front());
  const Clock::time_point start = Clock::now();
  Run run{backend::capture(backend::query(repo, std::move(options)), backend::Capture::standardOutput, given.stop,
                           limit, given.timeout),
          {}};
  run.took = Clock::now() - start;
  return run;
}

std::string seconds(std::chrono::milliseconds d) {
  const long long ms = d.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + " s";
}

std::string indentedTail(std::string_view errors) { return text::indentedPlainLines(errors, kErrorLines, "| "); }

// Whether the query ran to a zero exit; if not, the error that says why.
std::optional<Finding> runFailure(const Run& run, std::string_view option, std::chrono::milliseconds timeout) {
  const backend::Captured& c = run.captured;
  if (c.timedOut) {
    return Finding{Severity::error, std::string(option) + " did not end within " + seconds(timeout) +
                                        " and was ended; a query must answer promptly"};
  }
  if (!c.error) return std::nullopt;
  std::string text = c.error->text;
  if (!c.errors.empty()) text += "; the last lines of its standard error:" + indentedTail(c.errors);
  return Finding{Severity::error, std::move(text)};
}

// What one command's section of the report holds.
struct Section {
  std::string heading;
  std::optional<Clock::duration> took;
  std::vector<Finding> findings;
  std::string remark;  // said when there is no finding, e.g. why it was not run
};

void append(std::vector<Finding>& to, std::vector<Finding> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

class Checker {
 public:
  Checker(std::string repo, const Options& options) : repo_(std::move(repo)), options_(options) {}

  // The sections of the commands run, in order; fewer when a stop came.
  std::vector<Section> run() {
    if (!scriptPresent()) return std::move(sections_);
    const std::optional<records::catalog> catalog = checkCatalogue();
    if (catalog) checkSaved(*catalog);
    if (!stopAsked()) checkPlans(catalog);
    std::vector<records::backupChoice> backups;
    if (!stopAsked()) {
      backups = checkList<records::backupChoice>(
          backend::option::listBackups, [](std::string_view json) { return records::decodeBackups(json); });
    }
    std::vector<records::proposalChoice> proposals;
    if (!stopAsked()) {
      proposals = checkList<records::proposalChoice>(
          backend::option::listProposals, [](std::string_view json) { return records::decodeProposals(json); });
    }
    if (!stopAsked()) checkBackupPlan(backups);
    if (!stopAsked()) checkDiff(proposals);
    return std::move(sections_);
  }

 private:
  bool scriptPresent() {
    const std::string script = backend::scriptPath(repo_);
    struct stat st {};
    const bool found = ::stat(script.c_str(), &st) == 0;
    if (found && S_ISREG(st.st_mode)) return true;
    const std::string why = found ? "not a regular file" : base::errnoText(errno);
    sections_.push_back(Section{std::string(backend::kScript), std::nullopt,
                                {Finding{Severity::error, "no backend script at " + script + ": " + why}},
                                {}});
    return false;
  }

  Section& start(std::string_view arguments) {
    sections_.push_back(Section{backend::shownQuery(arguments), std::nullopt, {}, {}});
    return sections_.back();
  }

  // Runs a query into `section`; its output when it ended with status 0.
  std::optional<Run> query(Section& section, std::vector<std::string> options) {
    const std::string option = options.front();
    if (stopped(section)) return std::nullopt;
    Run run = runQuery(repo_, std::move(options), options_);
    section.took = run.took;
    // The run took the stop's byte: the stop is ours to remember from here.
    if (run.captured.cancelledBy != 0) stopTaken_ = true;
    if (stopped(section)) return std::nullopt;
    if (std::optional<Finding> failure = runFailure(run, option, options_.timeout)) {
      section.findings.push_back(std::move(*failure));
      return std::nullopt;
    }
    return run;
  }

  // Whether the program was asked to end.
  bool stopAsked() const { return stopTaken_ || readable(options_.stop); }

  bool stopped(Section& section) const {
    if (!stopAsked()) return false;
    section.remark = "not finished: the program was asked to end";
    return true;
  }

  std::optional<records::catalog> checkCatalogue() {
    Section& section = start(backend::option::catalog);
    std::optional<Run> run = query(section, {std::string(backend::option::catalog)});
    if (!run) return std::nullopt;
    // Standard error is never shown for the catalogue, so it is not a fault.
    records::Decoded<records::catalog> decoded = records::decodeCatalog(run->captured.output);
    append(section.findings, readingFindings(run->captured.output, decoded));
    if (decoded.syntaxError) return std::nullopt;
    append(section.findings, catalogFindings(decoded.value));
    return std::move(decoded.value);
  }

  // Each preset row and each device preset, planned as choosing it gives it:
  // a plan that fails for one of them fails for whoever chooses it.
  void checkPlans(const std::optional<records::catalog>& catalog) {
    const std::string planWith = std::string(backend::option::plan) + " " + std::string(backend::option::selection);
    if (!catalog) {
      start(planWith + " <each preset in a temporary file>").remark = "not run: it needs the catalogue's presets";
      return;
    }
    const records::offerTable offers = records::offersOf(*catalog);
    for (const records::presetOffer& p : offers.presets) {
      if (p.id.empty() || stopAsked()) continue;  // an error of the declaration already
      checkPlan(planWith + " <the preset " + quotedId(p.id) + " in a temporary file>",
                records::presetNamed(*catalog, p.id).value_or(records::selection{}));
    }
    if (catalog->Devices) {
      for (const auto& [name, preset] : *catalog->Devices) {
        if (stopAsked()) return;
        checkPlan(planWith + " <the device preset " + quotedId(name) + " in a temporary file>",
                  records::devicePreset(*catalog, name).value_or(records::selection{}));
      }
    }
  }

  void checkPlan(const std::string& arguments, const records::selection& selection) {
    Section& section = start(arguments);
    base::Result<shared::TemporarySelection> file = shared::writeTemporarySelection(selection);
    if (!file) {
      section.findings.push_back(Finding{Severity::error, file.error().text});
      return;
    }
    std::optional<Run> run =
        query(section, {std::string(backend::option::plan), std::string(backend::option::selection), file.value().path()});
    // The wizard shows both streams as one text.
    if (run) append(section.findings, planFindings(run->captured.output + run->captured.errors));
  }

  // A saved selection that start-up would pass over, and `--run` with it.
  // Only a regular file is read, as start-up reads it: a FIFO would hold
  // the checker for good.
  void checkSaved(const records::catalog& catalog) {
    const std::string path = shared::savedSelectionPath(repo_);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) > shared::kSavedSelectionLimit) {
      return;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) return;
    sections_.push_back(Section{std::string(shared::kSavedSelection), std::nullopt,
                                savedSelectionFindings(catalog, text.str()), {}});
  }

  template <class Choice, class Decode>
  std::vector<Choice> checkList(std::string_view option, Decode decode) {
    Section& section = start(option);
    std::optional<Run> run = query(section, {std::string(option)});
    if (!run) return {};
    // The wizard reads both streams as one text, so anything on standard
    // error breaks the list there.
    if (!run->captured.errors.empty()) {
      section.findings.push_back(Finding{
          Severity::error, "printed on standard error as well, which the wizard reads together with the JSON:" +
                               indentedTail(run->captured.errors)});
    }
    auto decoded = decode(run->captured.output);
    append(section.findings, readingFindings(run->captured.output, decoded));
    if constexpr (std::is_same_v<Choice, records::proposalChoice>) {
      append(section.findings, proposalFindings(decoded.value));
    }
    return std::move(decoded.value);
  }

  // The query `option` about the first `entry` a listing gave, when it gave
  // one; `judge` adds what the answer shows.
  template <class Choice, class Judge>
  void checkFirst(std::string_view option, std::string_view entry, const std::vector<Choice>& listed, Judge judge) {
    const std::string name(option);
    Section& section = start(name + " <the first " + std::string(entry) + "'s id>");
    if (listed.empty()) {
      section.remark = "not run: no " + std::string(entry) + " is listed";
      return;
    }
    const std::string& id = listed.front().ID;
    section.heading = backend::shownQuery(name + " " + quotedId(id));
    if (std::optional<Run> run = query(section, {name, id})) judge(section, *run);
  }

  void checkBackupPlan(const std::vector<records::backupChoice>& backups) {
    checkFirst(backend::option::backupPlan, "backup", backups, [](Section&, const Run&) {});
  }

  void checkDiff(const std::vector<records::proposalChoice>& proposals) {
    checkFirst(backend::option::proposalPlan, "proposal", proposals, [](Section& section, const Run& run) {
      append(section.findings, diffFindings(run.captured.output));
    });
  }

  // An id from the backend, safe to print and unmistakable when blank.
  static std::string quotedId(std::string_view id) { return "'" + text::safeLine(id, text::Colours::drop) + "'"; }

  std::string repo_;
  Options options_;
  std::vector<Section> sections_;
  bool stopTaken_ = false;
};

std::string duration(Clock::duration d) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  if (ms < 10000) return std::to_string(ms) + " ms";
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

std::string counted(std::size_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

template <class Paint>
std::string severityMark(Severity severity, const Paint& paint) {
  switch (severity) {
    case Severity::error: return paint("31", "error");
    case Severity::warning: return paint("33", "warning");
    case Severity::note: return paint("36", "note");
  }
  return {};
}

void print(std::FILE* out, const std::vector<Section>& sections, const std::string& repo, bool colour) {
  const auto paint = [colour](std::string_view code, std::string_view text) {
    if (!colour) return std::string(text);
    return "\x1b[" + std::string(code) + "m" + std::string(text) + "\x1b[0m";
  };
  std::fprintf(out, "Checking the backend of %s\n", repo.c_str());
  std::size_t errors = 0, warnings = 0;
  for (const Section& section : sections) {
    std::string heading = "\n" + paint("1", section.heading);
    if (section.took) heading += " (" + duration(*section.took) + ")";
    std::fprintf(out, "%s\n", heading.c_str());
    if (section.findings.empty()) {
      std::fprintf(out, "  %s\n", section.remark.empty() ? "ok" : section.remark.c_str());
    }
    for (const Finding& finding : section.findings) {
      if (finding.severity == Severity::error) ++errors;
      if (finding.severity == Severity::warning) ++warnings;
      std::string text = finding.text;
      for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        text.insert(at + 1, "    ");
      }
      std::fprintf(out, "  %s: %s\n", severityMark(finding.severity, paint).c_str(), text.c_str());
    }
  }
  const std::string summary = counted(errors, "error") + ", " + counted(warnings, "warning");
  std::fprintf(out, "\n%s\n", paint(errors != 0 ? "1;31" : "1", summary).c_str());
}

}  // namespace

Options optionsFor(std::FILE* out, bool colourRefused) {
  Options options;
  if (const char* value = std::getenv("OMBREL_CHECK_TIMEOUT"); value != nullptr && *value != '\0') {
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    if (*end == '\0' && seconds > 0 && seconds < 86400) {
      options.timeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    }
  }
  options.colour = ::isatty(::fileno(out)) && !colourRefused;
  return options;
}

int run(const std::string& repo, std::FILE* out, const Options& options) {
  const std::vector<Section> sections = Checker(repo, options).run();
  print(out, sections, repo, options.colour);
  for (const Section& section : sections) {
    for (const Finding& finding : section.findings) {
      if (finding.severity == Severity::error) return 1;
    }
  }
  return 0;
}

}  // namespace check
