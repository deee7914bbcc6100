/*
 * Turns the argument words into an Invocation or an error. Reader walks the words once: long
 * options, which may be shortened to an unambiguous prefix and take a value after `=` or as the
 * next word, and bundles of short options, setting flags and fields and keeping only the first
 * error. After the walk, --help and then --version win over any error. Only when no error was met
 * does checkCombination check how the unattended options combine and choose the request. The
 * remaining functions return the fixed texts for --help, --version and the hint line.
 */
#include "app/command_line.hpp"

#include <optional>

#include "app/unattended.hpp"
#include "app/version.hpp"

namespace app {
namespace {

using namespace std::string_literals;

// Long options may be shortened to any prefix, as with getopt_long: the whole
// name, or a prefix that only one option has.
enum class Option { help, version, repo, run, plan, device, preset, check, accessible, resume };
struct LongOption {
  std::string_view name;
  Option option;
};
// The order of this table is the order in which an ambiguous prefix lists its possibilities, e.g.
// "--re" gives '--repo' and '--resume', and "--p" gives '--plan' and '--preset'.
constexpr LongOption longOptions[] = {
    {"help", Option::help}, {"version", Option::version}, {"repo", Option::repo},
    {"run", Option::run},   {"plan", Option::plan},       {"device", Option::device},
    {"preset", Option::preset}, {"check", Option::check}, {"accessible", Option::accessible},
    {"resume", Option::resume}};

// --resume is left out because its run id is optional; readLong handles it before this test.
bool takesValue(Option option) {
  return option == Option::repo || option == Option::run || option == Option::device || option == Option::preset;
}

// The options that `name` may stand for: one, none, or several when it is ambiguous.
std::vector<const LongOption*> findLong(std::string_view name) {
  // An empty name matches nothing rather than every option, so "--" followed by "=x" is reported
  // as unrecognized.
  std::vector<const LongOption*> found;
  if (name.empty()) return found;
  for (const LongOption& option : longOptions) {
    // An exact name returns at once, even if it is also the prefix of a later option.
    if (option.name == name) return {&option};
    if (option.name.substr(0, name.size()) == name) found.push_back(&option);
  }
  return found;
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// Walks the arguments once; keeps the first error but reads on, since a
// later --help or --version still wins over it.
class Reader {
 public:
  explicit Reader(std::span<const std::string_view> arguments) : arguments_(arguments) {}

  base::Result<Invocation> read() {
    bool optionsEnded = false;
    while (next_ < arguments_.size()) {
      const std::string_view argument = arguments_[next_++];
      // No positional arguments exist, so a lone "-", an empty word, a word without a leading
      // dash, and every word after "--" are all errors.
      if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
        fail("ombrel: unexpected argument " + quoted(argument));
      } else if (argument == "--") {
        optionsEnded = true;
      } else if (argument.substr(0, 2) == "--") {
        readLong(argument);
      } else {
        readShorts(argument);
      }
    }
    // Checked before error_, so "ombrel --bogus --help" still prints the help. Help is checked
    // before version when both are given.
    if (help_) return Invocation{Request::help, {}};
    if (version_) return Invocation{Request::version, {}};
    // Skipped when parsing already failed, so the message reported is the first problem met in the
    // words.
    if (!error_) checkCombination();
    if (error_) return base::Error{*error_};
    return invocation_;
  }

 private:
  // `--name`, `--name=value` or `--name value`.
  void readLong(std::string_view argument) {
    const std::string_view body = argument.substr(2);
    const std::size_t equals = body.find('=');
    // With no '=', substr(0, npos) keeps the whole body: "--repo=x" looks up "repo", and "--rep"
    // looks up "rep".
    const std::vector<const LongOption*> found = findLong(body.substr(0, equals));
    if (found.empty()) return fail("ombrel: unrecognized option " + quoted(argument));
    if (found.size() > 1) {
      std::string text = "ombrel: option " + quoted(argument) + " is ambiguous; possibilities:";
      for (const LongOption* option : found) text += " " + quoted("--"s + std::string(option->name));
      return fail(std::move(text));
    }
    const LongOption* option = found.front();
    // The option's full name, used in every message, so "--rep" with no value is reported as
    // '--repo'.
    const std::string spelled = "--"s + std::string(option->name);
    // A run id may follow as the next word: the newest run without one.
    if (option->option == Option::resume) {
      resume_ = true;
      if (equals != std::string_view::npos) return runID(spelled, body.substr(equals + 1));
      // The next word counts as a run id only if it is non-empty and has no leading dash, so
      // "--resume --plan" leaves --plan to be read as an option, which checkCombination then
      // rejects.
      if (next_ < arguments_.size() && !arguments_[next_].empty() && arguments_[next_][0] != '-')
        return runID(spelled, arguments_[next_++]);
      return;
    }
    // Every option that reaches flag() takes no value: help, version, plan, check and accessible.
    if (!takesValue(option->option)) {
      if (equals != std::string_view::npos) {
        return fail("ombrel: option " + quoted(spelled) + " doesn't allow an argument");
      }
      return flag(option->option);
    }
    if (equals != std::string_view::npos) return value(*option, spelled, body.substr(equals + 1));
    if (next_ == arguments_.size()) {
      return fail("ombrel: option " + quoted(spelled) + " requires an argument");
    }
    // The next word is taken as the value even when it starts with a dash, so "--repo -x" names
    // the folder "-x".
    value(*option, spelled, arguments_[next_++]);
  }

  // `-h`, `-C DIR`, `-CDIR`, and bundles such as `-hC DIR`.
  void readShorts(std::string_view argument) {
    // In "-hCDIR" the loop sets help and then stops at C, taking "DIR" as the value. An unknown
    // letter records an error but the loop reads on, so a later h is still seen.
    for (std::size_t i = 1; i < argument.size(); ++i) {
      const char c = argument[i];
      if (c == 'h') {
        flag(Option::help);
      } else if (c == 'C') {
        // The rest of the word is the folder, and the return ends the bundle there.
        if (i + 1 < argument.size()) return folder("-C", argument.substr(i + 1));
        if (next_ == arguments_.size()) return fail("ombrel: option requires an argument -- 'C'");
        return folder("-C", arguments_[next_++]);
      } else {
        fail("ombrel: invalid option -- " + quoted(std::string_view(&argument[i], 1)));
      }
    }
  }

  // Version is the final else, so any option not named here sets version_; only value-less options
  // are passed in.
  void flag(Option option) {
    if (option == Option::help) help_ = true;
    else if (option == Option::plan) plan_ = true;
    else if (option == Option::check) check_ = true;
    else if (option == Option::accessible) invocation_.accessible = true;
    else version_ = true;
  }

  // Run is the option that falls through to the end; its workflow must be one that
  // actionOfWorkflow accepts.
  void value(const LongOption& option, const std::string& spelled, std::string_view value) {
    if (option.option == Option::repo) return folder(spelled, value);
    if (option.option == Option::device) {
      if (value.empty()) {
        return fail("ombrel: option " + quoted(spelled) + " needs a device preset's name, not an empty name");
      }
      invocation_.device = value;
      return;
    }
    if (option.option == Option::preset) {
      if (value.empty()) return fail("ombrel: option " + quoted(spelled) + " needs a preset's id, not an empty id");
      invocation_.preset = value;
      return;
    }
    if (!actionOfWorkflow(value)) {
      return fail("ombrel: unknown workflow " + quoted(value) + " for " + quoted(spelled) +
                  "; the workflows are " + workflowList());
    }
    // Set only for a known workflow, so an unknown one never makes the request a run.
    run_ = true;
    invocation_.workflow = value;
  }

  void runID(const std::string& spelled, std::string_view value) {
    if (value.empty()) return fail("ombrel: option " + quoted(spelled) + " needs a run id, not an empty one");
    invocation_.runID = std::string(value);
  }

  // The unattended options stand together only as one request.
  void checkCombination() {
    // --resume excludes the other unattended options. The message names the first conflict,
    // checked in the order run, plan, check, device.
    if (resume_ && (run_ || plan_ || check_ || !invocation_.device.empty())) {
      return fail("ombrel: option '--resume' cannot be used together with "s +
                  (run_ ? "'--run'" : plan_ ? "'--plan'" : check_ ? "'--check'" : "'--device'"));
    }
    if (resume_) {
      invocation_.request = Request::resume;
      return;
    }
    if (run_ && plan_) return fail("ombrel: options '--run' and '--plan' cannot be used together");
    if (check_ && (run_ || plan_)) {
      return fail("ombrel: option '--check' cannot be used together with "s + (run_ ? "'--run'" : "'--plan'"));
    }
    if (!invocation_.device.empty() && !invocation_.preset.empty()) {
      return fail("ombrel: options '--device' and '--preset' cannot be used together");
    }
    if (!invocation_.device.empty() && !run_ && !plan_) {
      return fail("ombrel: option '--device' needs '--run' or '--plan'");
    }
    if (!invocation_.preset.empty() && !run_ && !plan_) {
      return fail("ombrel: option '--preset' needs '--run' or '--plan'");
    }
    // The checks above let at most one of run, plan and check through, so the order of these lines
    // does not matter. With none of them set, invocation_ keeps its own request.
    if (run_) invocation_.request = Request::run;
    if (plan_) invocation_.request = Request::plan;
    if (check_) invocation_.request = Request::check;
  }

  // Folders are kept in command-line order; both -C and --repo add to the same list.
  void folder(const std::string& option, std::string_view value) {
    if (value.empty()) return fail("ombrel: option " + quoted(option) + " needs a folder, not an empty name");
    invocation_.folders.emplace_back(value);
  }

  // Later errors are dropped, so reading can continue and still honour --help or --version.
  void fail(std::string text) {
    if (!error_) error_ = std::move(text);
  }

  // A view of the caller's words; Reader only lives inside readCommandLine, so the words outlive
  // it.
  std::span<const std::string_view> arguments_;
  std::size_t next_ = 0;
  bool help_ = false, version_ = false, run_ = false, plan_ = false, check_ = false, resume_ = false;
  std::optional<std::string> error_;
  Invocation invocation_;
};

}  // namespace

base::Result<Invocation> readCommandLine(std::span<const std::string_view> arguments) {
  return Reader(arguments).read();
}

std::string_view helpHint() { return "Try 'ombrel --help' for more information."; }

// The option list and exit statuses here are hand-written, so they must be kept in line with
// longOptions, readShorts and checkCombination.
std::string usageText() {
  return R"(Usage: ombrel [-C DIR] [--accessible]
       ombrel [-C DIR] --run WORKFLOW [--device NAME | --preset ID]
       ombrel [-C DIR] --plan [--device NAME | --preset ID]
       ombrel [-C DIR] --resume [RUNID]
       ombrel [-C DIR] --check
       ombrel --help | --version

Ombrel is a full-screen terminal wizard in front of a repository of Linux
desktop configuration. You compose a selection, see the plan that the
repository's backend script lib/rice.py makes of it, save it to
local/selection.json and run the repository's installation workflows in the
same terminal. Start it in the repository's root, or name the root with -C.
With --run or --plan it works without the wizard, on the saved selection, on
a preset or on a device preset of the repository's catalogue.

Options:
  -C DIR, --repo DIR, --repo=DIR
                 start in DIR, the repository's root, as if started there;
                 several are entered in turn, as with git -C
      --run WORKFLOW
                 without the wizard: save the selection, print its plan and
                 run WORKFLOW as its key on the final preview would: restore,
                 configs, update-configs, packages, flatpaks, services or
                 bootloader
      --plan     print the plan of the selection and exit; nothing is saved
                 and no step runs
      --device NAME
                 with --run or --plan: the catalogue's device preset NAME is
                 the selection, in place of the saved local/selection.json
      --preset ID
                 with --run or --plan: the preset ID, as its row on the
                 wizard's first screen gives it, is the selection
      --resume [RUNID]
                 go on with the newest workflow run that failed or was
                 cancelled (or the run RUNID) from the step that did not
                 succeed, with that run's selection and run id; each run
                 leaves a transcript in local/ombrel/runs/
      --check    run the backend's read-only queries and report what the
                 wizard would fail on or quietly accept; for the
                 repository's authors (see docs/backend.md)
      --accessible
                 draw the wizard for a screen reader: the cursor shown on
                 the selected row, changed rows written whole, ASCII
                 characters; OMBREL_ACCESSIBLE=1 in the environment does
                 the same
  -h, --help     print this help and exit
      --version  print the version and exit

Exit status:
  0    done, or the wizard was left without a request; --help and --version
  1    a failure, told on standard error; with --check, an error found
  2    a wrong command line
  130  a workflow step was cancelled with Ctrl+C

The keys of every stage are listed in the manual page: man ombrel
)";
}

// Ends in a line feed, so it can be written out as it is.
std::string versionLine() { return "Ombrel TUI "s + std::string(version) + "\n"; }

}  // namespace app
