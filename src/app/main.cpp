#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/glyph_choice.hpp"
#include "app/commands.hpp"
#include "app/output.hpp"
#include "app/repo_owner.hpp"
#include "app/screen_choice.hpp"
#include "app/startup.hpp"
#include "app/stop_signals.hpp"
#include "app/unattended.hpp"
#include "app/wait_notice.hpp"
#include "app/workflow.hpp"
#include "backend/backend.hpp"
#include "base/errno_text.hpp"
#include "check/check.hpp"
#include "tui/relay_modes.hpp"
#include "tui/runtime.hpp"

namespace app {
namespace {

base::Result<std::string> workingDirectory() {
  std::string dir(4096, '\0');
  while (::getcwd(dir.data(), dir.size()) == nullptr) {
    if (errno != ERANGE) return base::Error{std::string("getcwd: ") + base::errnoText(errno)};
    dir.resize(dir.size() * 2);
  }
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

// Standard input, output or error closed at start (as some service managers
// and scripts leave them) would be handed to the first descriptors we open:
// a signal pipe would become our standard output. Each closed one is opened
// on /dev/null instead, lowest first, so each lands on its own number.
// Returns whether standard output was one of them.
bool openClosedStandardStreams() {
  bool outputClosed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) outputClosed = true;
    const int opened = ::open("/dev/null", O_RDWR);
    // Another number means a lower one was closed meanwhile: nothing to do but go on.
    if (opened > 2) ::close(opened);
  }
  return outputClosed;
}

// The modes whose output is their purpose: with nowhere to print it they fail.
bool printsItsPurpose(Request request) {
  return request == Request::help || request == Request::version || request == Request::check ||
         request == Request::plan;
}

int fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

// The status of a mode that printed on standard output, unless what it
// printed did not all arrive: then that is said, and the status is 1. A reader
// that went away has ended us by SIGPIPE before this.
int printed(int status) {
  if (std::optional<std::string> failed = outputFailure(stdout)) return fail(*failed);
  return status;
}

// How long the catalogue may take before a line says what we wait for.
constexpr std::chrono::milliseconds kCatalogueNoticeDelay{400};

// Start-up's catalogue run, ended with everything it started when a signal
// asks the program to end; then we end by that signal. A slow run is named on
// the terminal meanwhile; the line is gone before the wizard opens, the error
// takes its place, or a signal ends us.
base::Result<wizard::model> loadCatalogue(const std::string& repo, wizard::Glyphs glyphs) {
  base::Result<base::Result<wizard::model>> start = runStoppable([&repo, glyphs](int cancel) {
    const WaitNotice notice(
        wizard::ownText("Waiting for the installer catalogue: " + backend::shownQuery(backend::option::catalog) + "…",
                        glyphs),
        kCatalogueNoticeDelay);
    return loadStartModel(repo, cancel, glyphs);
  });
  if (!start) return start.error();
  return std::move(start).value();
}

// The signals a workflow run catches: a termination or hang-up is passed on
// to the running step; a window's new size and a continue are news for the
// relay; a fatal one puts the terminal's settings back first.
base::Result<std::unique_ptr<StopSignals>> installRunSignals() {
  base::CaughtSignals::Plan plan;
  plan.passed = {SIGTERM, SIGHUP};
  plan.noticed = {SIGWINCH, SIGCONT};
  plan.fatal = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
  plan.beforeFatal = tui::restoreRelayModes;
  return StopSignals::install(plan);
}

// A workflow run (`run(stop)`), after the wizard, without it, or resumed. A
// termination or hang-up meanwhile is passed on to the running step; then we
// end by that signal, with the terminal's settings as they were before the
// step.
template <class Run>
int runStoppableWorkflow(Run run) {
  base::Result<std::unique_ptr<StopSignals>> stop = installRunSignals();
  termios settings{};
  const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &settings) == 0;
  const int status = run(stop ? stop.value().get() : nullptr);
  if (const int signal = stop ? stop.value()->received() : 0) {
    flushOutput(stdout);
    std::fflush(stderr);
    // A step may have left the terminal in any mode. If it cannot be put back,
    // say so: the caught signal ends us next, and the user has a shell to fix.
    if (terminal && ::tcsetattr(STDIN_FILENO, TCSADRAIN, &settings) != 0) {
      std::fprintf(stderr, "Cannot restore the terminal settings: %s\n", base::errnoText(errno).c_str());
    }
    StopSignals::endBy(signal);
  }
  return status;
}

// After the wizard: saving and the chosen workflow.
int saveAndRunStoppable(const wizard::model& final, const std::optional<Owner>& owner) {
  return runStoppableWorkflow([&](const StopSignals* stop) {
    return saveAndRunWorkflow(final, final.catalog, stdout, stderr, owner, stop, backend::rootByHere());
  });
}

// `--check`: the queries only; what they leave behind is ended with them.
// A signal that asks us to end ends the running query first, then us by it.
int runCheck(const std::string& repo) {
  base::Result<std::unique_ptr<StopSignals>> stop = StopSignals::install({SIGINT, SIGTERM, SIGHUP, SIGQUIT});
  check::Options options = check::optionsFor(stdout, tui::colourRefused(std::getenv("NO_COLOR")));
  if (stop) options.stop = stop.value()->fd();
  backend::adoptOrphans(true);
  const int status = check::run(repo, stdout, options);
  flushOutput(stdout);
  backend::endDescendants();
  if (const int signal = stop ? stop.value()->received() : 0) StopSignals::endBy(signal);
  return status;
}

int run(int argc, char** argv, bool outputClosed) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const base::Result<Invocation> invocation = readCommandLine(arguments);
  if (!invocation) {
    std::fprintf(stderr, "%s\n%s\n", invocation.error().text.c_str(), std::string(helpHint()).c_str());
    return 2;
  }
  const Request request = invocation.value().request;
  // Printing into the null device that stands in for a closed standard
  // output would pass for success; it fails as a write there would.
  if (outputClosed && printsItsPurpose(request)) return fail("write error: " + base::errnoText(EBADF));
  if (request == Request::help || request == Request::version) {
    const std::string text = invocation.value().request == Request::help ? usageText() : versionLine();
    std::fputs(text.c_str(), stdout);
    return printed(0);
  }
  for (const std::string& folder : invocation.value().folders) {
    if (::chdir(folder.c_str()) != 0) {
      return fail("Cannot enter the folder '" + folder + "': " + base::errnoText(errno));
    }
  }

  base::Result<std::string> repo = workingDirectory();
  if (!repo) return fail(repo.error().text);
  // Before anything of the repository runs: root runs only its owner's code.
  const base::Result<std::optional<Owner>> owner = checkRepoOwner(repo.value());
  if (!owner) return fail(owner.error().text);

  if (request == Request::check) return printed(runCheck(repo.value()));
  if (request == Request::resume) {
    return printed(runStoppableWorkflow([&](const StopSignals* stop) {
      return resumeWorkflow(repo.value(), invocation.value().runID, stdout, stderr, owner.value(), stop,
                            backend::rootByHere());
    }));
  }

  // What a backend starts stays ours to end, also after it left its group or
  // session, until the wizard (or, without it, the plan) is over; the
  // workflow's steps may start what is meant to outlive us.
  backend::adoptOrphans(true);
  // Our own characters as the terminal and the locale can show them; for a
  // screen reader, the ASCII forms, which it reads as they stand.
  const bool accessible = accessibleScreen(invocation.value().accessible, std::getenv("OMBREL_ACCESSIBLE"));
  base::Result<wizard::model> start =
      loadCatalogue(repo.value(), accessible ? wizard::Glyphs::ascii : environmentGlyphs());
  if (!start) {
    backend::endDescendants();
    return fail(start.error().text);
  }
  if (request == Request::run || request == Request::plan) {
    return printed(runUnattended(std::move(start).value(), invocation.value(),
                                 [&owner](const wizard::model& final) { return saveAndRunStoppable(final, owner.value()); },
                                 stdout, stderr));
  }

  const tui::Program<wizard::model, wizard::Msg> program = wizardProgram(repo.value());
  tui::Options options;
  const char* term = std::getenv("TERM");
  options.colours = tui::colourDepth(term, std::getenv("COLORTERM"), std::getenv("NO_COLOR"));
  options.dumb = tui::dumbTerminal(term);
  options.alternateScreen = environmentAlternateScreen();
  options.accessible = accessible;
  // A job still running when the wizard ends must not outlive it, nor
  // anything a backend run left behind; also when a signal ends the wizard.
  options.onStop = [] {
    backend::endCapturedChildren();
    backend::endDescendants();
  };
  base::Result<wizard::model> final = tui::run(program, std::move(start).value(), options);
  backend::adoptOrphans(false);
  if (!final) {
    backend::endDescendants();  // the runtime may have failed before its loop
    return fail(final.error().text);
  }

  // The wizard never changes the catalogue, so the final model's is the one
  // read at start; keeping a copy of its own would double its memory.
  return printed(saveAndRunStoppable(final.value(), owner.value()));
}

}  // namespace

// Nothing escapes the program's edge: an exception that reached here (memory
// running out while a huge catalogue is decoded, say) has unwound the whole
// way, so every owner on the way has done its work: the terminal's modes are
// back, temporary files are gone, signal handlers are put back. What is left
// is to say so and fail.
int main(int argc, char** argv) {
  const bool outputClosed = openClosedStandardStreams();  // before anything else opens a descriptor
  try {
    return run(argc, argv, outputClosed);
  } catch (const std::exception& e) {
    // No allocation here: memory may be what ran out.
    std::fprintf(stderr, "ombrel: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "ombrel: internal error: an unknown exception\n");
  }
  return 1;
}

}  // namespace app
