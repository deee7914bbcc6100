#include "app/command_line.hpp"

#include <optional>

#include "app/version.hpp"

namespace app {
namespace {

using namespace std::string_literals;

// Long options may be shortened to any prefix, as with getopt_long; their
// first letters differ, so no prefix is ambiguous.
enum class Option { help, version, repo };
struct LongOption {
  std::string_view name;
  Option option;
};
constexpr LongOption longOptions[] = {
    {"help", Option::help}, {"version", Option::version}, {"repo", Option::repo}};

const LongOption* findLong(std::string_view name) {
  if (name.empty()) return nullptr;
  for (const LongOption& option : longOptions) {
    if (option.name.substr(0, name.size()) == name) return &option;
  }
  return nullptr;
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
    if (help_) return Invocation{Request::help, {}};
    if (version_) return Invocation{Request::version, {}};
    if (error_) return base::Error{*error_};
    return invocation_;
  }

 private:
  // `--name`, `--name=value` or `--name value`.
  void readLong(std::string_view argument) {
    const std::string_view body = argument.substr(2);
    const std::size_t equals = body.find('=');
    const LongOption* option = findLong(body.substr(0, equals));
    if (option == nullptr) return fail("ombrel: unrecognized option " + quoted(argument));
    const std::string spelled = "--"s + std::string(option->name);
    if (option->option != Option::repo) {
      if (equals != std::string_view::npos) {
        return fail("ombrel: option " + quoted(spelled) + " doesn't allow an argument");
      }
      return flag(option->option);
    }
    if (equals != std::string_view::npos) return folder(spelled, body.substr(equals + 1));
    if (next_ == arguments_.size()) {
      return fail("ombrel: option " + quoted(spelled) + " requires an argument");
    }
    folder(spelled, arguments_[next_++]);
  }

  // `-h`, `-C DIR`, `-CDIR`, and bundles such as `-hC DIR`.
  void readShorts(std::string_view argument) {
    for (std::size_t i = 1; i < argument.size(); ++i) {
      const char c = argument[i];
      if (c == 'h') {
        flag(Option::help);
      } else if (c == 'C') {
        if (i + 1 < argument.size()) return folder("-C", argument.substr(i + 1));
        if (next_ == arguments_.size()) return fail("ombrel: option requires an argument -- 'C'");
        return folder("-C", arguments_[next_++]);
      } else {
        fail("ombrel: invalid option -- " + quoted(std::string_view(&argument[i], 1)));
      }
    }
  }

  void flag(Option option) {
    if (option == Option::help) help_ = true;
    else version_ = true;
  }

  void folder(const std::string& option, std::string_view value) {
    if (value.empty()) return fail("ombrel: option " + quoted(option) + " needs a folder, not an empty name");
    invocation_.folders.emplace_back(value);
  }

  void fail(std::string text) {
    if (!error_) error_ = std::move(text);
  }

  std::span<const std::string_view> arguments_;
  std::size_t next_ = 0;
  bool help_ = false, version_ = false;
  std::optional<std::string> error_;
  Invocation invocation_;
};

}  // namespace

base::Result<Invocation> readCommandLine(std::span<const std::string_view> arguments) {
  return Reader(arguments).read();
}

std::string_view helpHint() { return "Try 'ombrel --help' for more information."; }

std::string usageText() {
  return R"(Usage: ombrel [-C DIR]
       ombrel --help | --version

Ombrel is a full-screen terminal wizard in front of a repository of Linux
desktop configuration. You compose a selection, see the plan that the
repository's backend script lib/rice.py makes of it, save it to
local/selection.json and run the repository's installation workflows in the
same terminal. Start it in the repository's root, or name the root with -C.

Options:
  -C DIR, --repo DIR, --repo=DIR
                 start in DIR, the repository's root, as if started there;
                 several are entered in turn, as with git -C
  -h, --help     print this help and exit
      --version  print the version and exit

Exit status:
  0    done, or the wizard was left without a request; --help and --version
  1    a failure, told on standard error
  2    a wrong command line
  130  a workflow step was cancelled with Ctrl+C

The keys of every stage are listed in the manual page: man ombrel
)";
}

std::string versionLine() { return "Ombrel TUI "s + std::string(version) + "\n"; }

}  // namespace app
