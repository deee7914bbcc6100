// The command line read as values: what each argument list asks for, and the
// exact line that names a wrong argument.
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app::Invocation;
using app::Request;

// Each case goes through readCommandLine once and must give either a whole Invocation or the exact
// error line, so a change to any option's spelling, precedence or wording shows up in this table.
TEST(CommandLine, Reading) {
  // One argument list and what reading it must give; when error is set, wanted stays at its
  // default and is never compared.
  struct Case {
    // Only the arguments themselves: the program's own name is not in front, so the empty list
    // reads as the plain wizard and {"-h"} alone asks for help.
    std::vector<std::string_view> arguments;
    Invocation wanted;   // when `error` is empty
    std::string error;   // the whole error line
  };
  // Requests that carry nothing else: the fields after the folder list keep their defaults, so a
  // case compared with one of these also checks that no workflow, device, preset, resume id or
  // --accessible flag slipped in.
  const Invocation wizard{Request::wizard, {}};
  const Invocation help{Request::help, {}};
  const Invocation version{Request::version, {}};
  // Help wins wherever -h or a prefix of --help stands as an option (not as -C's value or after
  // --), even after bad arguments; the version likewise wins over all but help; otherwise the
  // first error met is told. A long option may be cut to any unique prefix (--ru, --pl), while a
  // shared one such as --r or --p is an error naming the candidates. -C takes the rest of its
  // cluster or the next argument, even one that looks like an option. Folders pile up in order,
  // and a repeated --run keeps the last workflow.
  const Case cases[] = {
      {{}, wizard, ""},
      {{"--"}, wizard, ""},
      // Help wins over everything; the version over everything else.
      {{"-h"}, help, ""},
      {{"--help"}, help, ""},
      {{"--he"}, help, ""},
      {{"--version", "--help"}, help, ""},
      {{"--bogus", "-C", "/nowhere", "-h"}, help, ""},
      {{"stray", "--help"}, help, ""},
      {{"-Ch"}, Invocation{Request::wizard, {"h"}}, ""},  // `h` is the folder
      {{"-hC", "dir"}, help, ""},
      {{"-xh"}, help, ""},
      {{"--version"}, version, ""},
      {{"--v"}, version, ""},
      {{"--version", "x"}, version, ""},
      {{"x", "--version"}, version, ""},
      {{"--version", "-C"}, version, ""},
      {{"--version", "--bogus"}, version, ""},
      // Folders, in every spelling, entered in turn.
      {{"-C", "repo"}, Invocation{Request::wizard, {"repo"}}, ""},
      {{"-Crepo"}, Invocation{Request::wizard, {"repo"}}, ""},
      {{"--repo", "repo"}, Invocation{Request::wizard, {"repo"}}, ""},
      {{"--repo=repo"}, Invocation{Request::wizard, {"repo"}}, ""},
      {{"--rep=a=b"}, Invocation{Request::wizard, {"a=b"}}, ""},
      {{"-C", "--help"}, Invocation{Request::wizard, {"--help"}}, ""},  // a value, as getopt takes it
      {{"-C", "/a", "--repo", "b"}, Invocation{Request::wizard, {"/a", "b"}}, ""},
      // Without the wizard: a workflow to run, or the plan; a device preset for either.
      {{"--run", "restore"}, Invocation{Request::run, {}, "restore", ""}, ""},
      {{"--run=update-configs", "-C", "r"}, Invocation{Request::run, {"r"}, "update-configs", ""}, ""},
      {{"--ru", "bootloader"}, Invocation{Request::run, {}, "bootloader", ""}, ""},
      {{"--run", "configs", "--run", "services"}, Invocation{Request::run, {}, "services", ""}, ""},
      {{"--run", "packages", "--device=lap top"}, Invocation{Request::run, {}, "packages", "lap top"}, ""},
      {{"--de", "x", "--run", "flatpaks"}, Invocation{Request::run, {}, "flatpaks", "x"}, ""},
      {{"--plan"}, Invocation{Request::plan, {}, "", ""}, ""},
      {{"--pl", "-C", "r"}, Invocation{Request::plan, {"r"}, "", ""}, ""},
      // Or one of the catalogue's presets, by its id.
      {{"--plan", "--preset", "desk"}, Invocation{Request::plan, {}, "", "", "desk"}, ""},
      {{"--pre=lap top", "--run", "restore"}, Invocation{Request::run, {}, "restore", "", "lap top"}, ""},
      {{"--run", "configs", "--preset", "--plan"}, Invocation{Request::run, {}, "configs", "", "--plan"}, ""},
      {{"--plan", "--device", "--run"}, Invocation{Request::plan, {}, "", "--run"}, ""},  // a value
      {{"--run", "bogus", "--help"}, help, ""},
      {{"--run", "restore", "--plan", "--version"}, version, ""},
      {{"--device", "x", "-h"}, help, ""},
      // The screen for a screen reader, with the wizard or without it (where it changes nothing).
      {{"--accessible"}, Invocation{Request::wizard, {}, "", "", "", true}, ""},
      {{"--acc", "-C", "r"}, Invocation{Request::wizard, {"r"}, "", "", "", true}, ""},
      {{"--plan", "--accessible"}, Invocation{Request::plan, {}, "", "", "", true}, ""},
      // The checker, also in another repository; help and the version still win.
      {{"--check"}, Invocation{Request::check, {}}, ""},
      {{"--ch"}, Invocation{Request::check, {}}, ""},
      {{"-C", "repo", "--check"}, Invocation{Request::check, {"repo"}}, ""},
      {{"--check", "--repo=repo"}, Invocation{Request::check, {"repo"}}, ""},
      {{"--check", "--help"}, help, ""},
      {{"--check", "--version"}, version, ""},
      // Going on with a run: the newest, or one named by its id.
      {{"--resume"}, Invocation{Request::resume, {}, "", "", "", false, std::nullopt}, ""},
      {{"--res", "-C", "r"}, Invocation{Request::resume, {"r"}, "", "", "", false, std::nullopt}, ""},
      {{"--resume", "20250301T081502.004317000Z-917"},
       Invocation{Request::resume, {}, "", "", "", false, "20250301T081502.004317000Z-917"}, ""},
      {{"--resume=x", "--repo", "r"}, Invocation{Request::resume, {"r"}, "", "", "", false, "x"}, ""},
      {{"--resume", "--help"}, help, ""},
      {{"--resume="}, {}, "ombrel: option '--resume' needs a run id, not an empty one"},
      {{"--resume", "--run", "configs"}, {}, "ombrel: option '--resume' cannot be used together with '--run'"},
      {{"--plan", "--resume"}, {}, "ombrel: option '--resume' cannot be used together with '--plan'"},
      {{"--resume", "a", "b"}, {}, "ombrel: unexpected argument 'b'"},
      // Errors: the first one is told.
      {{"--bogus"}, {}, "ombrel: unrecognized option '--bogus'"},
      {{"--", "--help"}, {}, "ombrel: unexpected argument '--help'"},
      {{"--=x"}, {}, "ombrel: unrecognized option '--=x'"},
      {{"--repos"}, {}, "ombrel: unrecognized option '--repos'"},
      {{"-x"}, {}, "ombrel: invalid option -- 'x'"},
      {{"-v"}, {}, "ombrel: invalid option -- 'v'"},
      {{"stray"}, {}, "ombrel: unexpected argument 'stray'"},
      {{"-"}, {}, "ombrel: unexpected argument '-'"},
      {{""}, {}, "ombrel: unexpected argument ''"},
      {{"-C", "repo", "stray"}, {}, "ombrel: unexpected argument 'stray'"},
      {{"-x", "--bogus"}, {}, "ombrel: invalid option -- 'x'"},
      {{"-xy"}, {}, "ombrel: invalid option -- 'x'"},
      {{"-C"}, {}, "ombrel: option requires an argument -- 'C'"},
      {{"--repo"}, {}, "ombrel: option '--repo' requires an argument"},
      {{"--repo="}, {}, "ombrel: option '--repo' needs a folder, not an empty name"},
      {{"-C", ""}, {}, "ombrel: option '-C' needs a folder, not an empty name"},
      {{"--help=yes"}, {}, "ombrel: option '--help' doesn't allow an argument"},
      {{"--version=1"}, {}, "ombrel: option '--version' doesn't allow an argument"},
      {{"--r", "x"}, {}, "ombrel: option '--r' is ambiguous; possibilities: '--repo' '--run' '--resume'"},
      {{"--r=x"}, {}, "ombrel: option '--r=x' is ambiguous; possibilities: '--repo' '--run' '--resume'"},
      {{"--run"}, {}, "ombrel: option '--run' requires an argument"},
      {{"--run", "bogus"}, {},
       "ombrel: unknown workflow 'bogus' for '--run'; the workflows are restore, configs, update-configs, "
       "packages, flatpaks, services, bootloader"},
      {{"--run", "Restore"}, {},
       "ombrel: unknown workflow 'Restore' for '--run'; the workflows are restore, configs, update-configs, "
       "packages, flatpaks, services, bootloader"},
      {{"--ru="}, {},
       "ombrel: unknown workflow '' for '--run'; the workflows are restore, configs, update-configs, "
       "packages, flatpaks, services, bootloader"},
      {{"--plan=yes"}, {}, "ombrel: option '--plan' doesn't allow an argument"},
      {{"--device", "x"}, {}, "ombrel: option '--device' needs '--run' or '--plan'"},
      {{"-C", "r", "--device=x"}, {}, "ombrel: option '--device' needs '--run' or '--plan'"},
      {{"--plan", "--device"}, {}, "ombrel: option '--device' requires an argument"},
      {{"--plan", "--device="}, {}, "ombrel: option '--device' needs a device preset's name, not an empty name"},
      {{"--run", "restore", "--plan"}, {}, "ombrel: options '--run' and '--plan' cannot be used together"},
      {{"--plan", "--run", "configs", "--device", "x"}, {},
       "ombrel: options '--run' and '--plan' cannot be used together"},
      {{"--device", "x", "--bogus"}, {}, "ombrel: unrecognized option '--bogus'"},  // the first error
      {{"--check=yes"}, {}, "ombrel: option '--check' doesn't allow an argument"},
      {{"--accessible=1"}, {}, "ombrel: option '--accessible' doesn't allow an argument"},
      {{"--check", "stray"}, {}, "ombrel: unexpected argument 'stray'"},
      {{"--check", "--run", "restore"}, {}, "ombrel: option '--check' cannot be used together with '--run'"},
      {{"--plan", "--check"}, {}, "ombrel: option '--check' cannot be used together with '--plan'"},
      {{"--check", "--device", "x"}, {}, "ombrel: option '--device' needs '--run' or '--plan'"},
      {{"--p"}, {}, "ombrel: option '--p' is ambiguous; possibilities: '--plan' '--preset'"},
      {{"--preset", "desk"}, {}, "ombrel: option '--preset' needs '--run' or '--plan'"},
      {{"--plan", "--preset"}, {}, "ombrel: option '--preset' requires an argument"},
      {{"--plan", "--preset="}, {}, "ombrel: option '--preset' needs a preset's id, not an empty id"},
      {{"--plan", "--preset", "desk", "--device", "desk"}, {},
       "ombrel: options '--device' and '--preset' cannot be used together"},
  };
  // Each case is traced by its arguments in brackets, so empty arguments and spaces stay visible:
  // {"-C", ""} shows as [-C][].
  for (const Case& c : cases) {
    std::string name;
    for (std::string_view a : c.arguments) name += "[" + std::string(a) + "]";
    SCOPED_TRACE(name);
    const base::Result<Invocation> read = app::readCommandLine(c.arguments);
    // ASSERT_FALSE and ASSERT_TRUE return from the whole test body, so the first case read the
    // wrong way also stops the cases after it; the EXPECT lines let the loop go on.
    if (!c.error.empty()) {
      // error() is read only after this has confirmed a failure.
      ASSERT_FALSE(read);
      // The whole line is compared, program name and quotes included: {"-x", "--bogus"} must name
      // -x alone, the first error met.
      EXPECT_EQ(read.error().text, c.error);
    } else {
      // The streamed text shows why a reading that should have worked was refused.
      ASSERT_TRUE(read) << read.error().text;
      // Compared whole, so a stray folder or a leftover workflow fails the case as surely as a
      // wrong request.
      EXPECT_EQ(read.value(), c.wanted);
    }
  }
}

}  // namespace
