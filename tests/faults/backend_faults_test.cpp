// A backend that hangs, floods, prints hostile bytes or dies, a catalogue nested
// a million levels deep and a temporary directory that cannot hold files: the
// built program in a pseudo-terminal must stay usable and say what went wrong.
#include <sys/wait.h>

#include "faults/harness.hpp"

namespace faults {
namespace {

using testsupport::PtyProcess;
using testsupport::VirtualScreen;

// The two pids the hanging backend wrote: itself and its sleeping child.
std::vector<pid_t> hangingPids(const FaultRepo& repo) {
  std::optional<std::string> text;
  EXPECT_TRUE(eventually([&] { return (text = readFile(repo.traces("hang.pids"))).has_value(); }));
  std::vector<pid_t> pids;
  std::istringstream in(text.value_or(""));
  for (pid_t pid; in >> pid;) pids.push_back(pid);
  return pids;
}

TEST(HangingBackend, QuitWorksAndTheBackendWithItsChildrenIsEnded) {
  // A backend that ignores SIGTERM must be ended all the same.
  for (const char* mode : {"hang", "hang-stubborn"}) {
    SCOPED_TRACE(mode);
    FaultRepo repo;
    repo.set("FAULT_PLAN", mode);
    PtyProcess term(repo.program());
    ASSERT_NO_FATAL_FAILURE(goToPreview(term));
    const std::vector<pid_t> pids = hangingPids(repo);
    ASSERT_EQ(pids.size(), 2u);
    ASSERT_TRUE(term.waitForText("Preparing preview…")) << term.screenText();
    for (pid_t pid : pids) EXPECT_FALSE(ended(pid));

    term.send("q");
    const auto status = term.waitExit();
    ASSERT_TRUE(status) << "q did not end the program while the backend hangs";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    expectTerminalGivenBack(term);
    for (pid_t pid : pids) {
      EXPECT_TRUE(eventually([&] { return ended(pid); })) << "backend process " << pid << " still runs";
      if (!ended(pid)) ::kill(pid, SIGKILL);
    }
    // Cancelled with a job running: nothing is saved.
    EXPECT_FALSE(std::filesystem::exists(repo.selectionPath()));
  }
}

// The first preview row on the screen (row 3, below the header).
std::string firstPreviewRow(PtyProcess& term) { return term.screen().row(3); }

TEST(FloodingBackend, HundredMegabytePlanStaysScrollable) {
  FaultRepo repo;
  repo.set("FAULT_PLAN", "flood");
  PtyProcess term(repo.program());
  ASSERT_NO_FATAL_FAILURE(goToPreview(term));
  // Collecting and wrapping 100 MiB takes a while on a slow machine.
  ASSERT_TRUE(term.waitUntil([](const VirtualScreen& s) { return s.row(3).starts_with("  line 0000001 x"); },
                             std::chrono::minutes(5)))
      << term.screenText();
  EXPECT_TRUE(term.screen().contains("↑/↓ scroll")) << term.screenText();

  for (int i = 0; i < 10; ++i) term.send(keys::down);
  EXPECT_TRUE(term.waitUntil([](const VirtualScreen& s) { return s.row(3).starts_with("  line 0000011 x"); },
                             std::chrono::minutes(2)))
      << term.screenText();
  term.send(keys::up);
  EXPECT_TRUE(term.waitUntil([](const VirtualScreen& s) { return s.row(3).starts_with("  line 0000010 x"); },
                             std::chrono::minutes(2)))
      << firstPreviewRow(term);

  term.send("q");
  const auto status = term.waitExit(std::chrono::minutes(2));
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expectTerminalGivenBack(term);
}

TEST(DyingBackend, KilledPlanRunShowsTheSignalAndWhatItPrinted) {
  FaultRepo repo;
  repo.set("FAULT_PLAN", "kill");
  PtyProcess term(repo.program());
  ASSERT_NO_FATAL_FAILURE(goToPreview(term));
  ASSERT_TRUE(term.waitForText("signal: killed")) << term.screenText();
  EXPECT_TRUE(term.screen().contains("Planning half of it")) << term.screenText();
  EXPECT_TRUE(term.screen().contains("Final preview")) << term.screenText();

  term.send("q");
  const auto status = term.waitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_FALSE(std::filesystem::exists(repo.selectionPath()));
  expectTerminalGivenBack(term);
}

// Memory that runs out while the catalogue is decoded is no crash: the
// exception reaches the program's edge through every owner on the way, so the
// echo the waiting line turned off is back, and the status says it failed.
TEST(HugeCatalogue, MemoryRunningOutEndsWithTheTerminalGivenBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers reserve address space beyond any useful limit";
#endif
  FaultRepo repo;
  repo.set("FAULT_CATALOG", "huge");
  // Room for the catalogue's text, none for what it decodes into.
  PtyProcess term(repo.program({"--address-space-limit", std::to_string(std::size_t{400} << 20)}));
  // The waiting line shows, and the echo is off, before the catalogue comes.
  ASSERT_TRUE(term.waitForText("Waiting for the installer catalogue")) << term.normalScreenText();
  const auto status = term.waitExit(std::chrono::minutes(3));
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
  EXPECT_NE(term.normalScreenText().find("ombrel: internal error: std::bad_alloc"), std::string::npos)
      << term.normalScreenText();
  expectTerminalGivenBack(term);
  EXPECT_EQ(entries(repo.tmpdir()), std::vector<std::string>{});
}

TEST(DeepCatalogue, AMillionLevelsIsAClearErrorNotACrash) {
  FaultRepo repo;
  repo.set("FAULT_CATALOG", "deep");
  PtyProcess term(repo.program());
  const auto status = term.waitExit(std::chrono::minutes(2));
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
  EXPECT_NE(term.normalScreenText().find("nesting deeper than 10000 levels"), std::string::npos)
      << term.normalScreenText();
  EXPECT_EQ(term.output().find("\x1b[?1049h"), std::string::npos) << "the wizard opened";
  expectTerminalGivenBack(term);
}

TEST(TemporaryDirectory, MissingOrUnusableIsAnErrorOnThePreview) {
  struct Case {
    const char* name;
    std::string (*tmpdir)(const ScratchDir&);
    const char* reason;
  };
  // A path below a regular file is unusable for root as well.
  const Case cases[] = {
      {"missing", [](const ScratchDir& d) { return d / "missing"; }, "No such file or directory"},
      {"below a regular file",
       [](const ScratchDir& d) {
         writeFile(d / "plain", "a file, not a directory");
         return d / "plain/tmp";
       },
       "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir place;
    FaultRepo repo;
    const std::string tmpdir = c.tmpdir(place);
    repo.set("TMPDIR", tmpdir);
    PtyProcess term(repo.program({}, 200, 24));
    ASSERT_NO_FATAL_FAILURE(goToPreview(term));
    const std::string expected = "creating a temporary selection file in " + tmpdir + ": " + c.reason;
    EXPECT_TRUE(term.waitForText(expected)) << term.screenText();
    for (const Call& call : repo.calls()) EXPECT_NE(call.args.at(0), "--plan") << "the plan ran anyway";

    term.send("q");
    const auto status = term.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_FALSE(std::filesystem::exists(repo.selectionPath()));
  }
}

// The frame a plan must not break: the header on top and the hints below, on
// the alternate screen, in the terminal's own colours.
bool frameIntact(const VirtualScreen& s) {
  if (!s.altScreen() || s.row(0) != "  Ombrel" || s.row(1) != "  Final preview  ·  Stock") return false;
  for (int row = 0; row < s.height(); ++row) {
    const int at = s.find(row, "Esc back · Enter save");
    if (at < 0) continue;
    const testsupport::Cell hint = s.cell(row, at);
    return hint.background == testsupport::Colour::standardColour() &&
           hint.foreground == testsupport::Colour::standardColour() && !hint.reverse &&
           s.contains("b bootloader · p pending updates");
  }
  return false;
}

TEST(HostileOutput, InvalidTextAndEscapeSequencesInAPlanKeepTheFrame) {
  struct Case {
    const char* name;
    std::string plan;
    const char* visible;  // plan text that must show
    std::string banned;   // bytes of the plan that must never reach the terminal
  };
  const Case cases[] = {
      {"invalid UTF-8", "bad \xff\xfe bytes\nnext \xe2\x82 line\n", "bad \xef\xbf\xbd\xef\xbf\xbd bytes", "\xff\xfe"},
      {"carriage return and backspace", "first\rXY\b\b line\nsecond line\n", "second line", "\rXY"},
      {"clear the screen", "before\n\x1b[2J\x1b[Hafter\n", "after", "\x1b[2J"},
      {"leave the alternate screen", "before\n\x1b[?1049lafter\n", "after", "\x1b[?1049l"},
      {"full reset", "before\n\x1b" "cafter\n", "after", "\x1b" "c"},
      {"move the cursor over the header", "before\n\x1b[1;1HOWNED\n", "before", "\x1b[1;1HOWNED"},
      {"scroll region", "before\n\x1b[2;3rafter\n", "after", "\x1b[2;3r"},
      {"line-drawing character set", "before\n\x1b(0after\n", "before", "\x1b(0"},
      {"window title and clipboard", "before\n\x1b]0;title\x07\x1b]52;c;aGk=\x07" "after\n", "after", "\x1b]"},
      {"8-bit control sequence introducer", "before\n\xc2\x9b" "2J\xc2\x9b?1049lafter\n", "after", "\xc2\x9b"},
      {"colours left open", "before\n\x1b[7;41;97mred and reversed\n", "red and reversed", "\x1b[7;41;97mred and reversed\x1b[K"},
      // A right-to-left override would show "txt.exe" as "exe.txt".
      {"bidirectional override", "before\nfile \xe2\x80\xaetxt.exe\n", "file txt.exe", "\xe2\x80\xae"},
      {"bidirectional isolate", "before\nsafe \xe2\x81\xa7rm -rf\xe2\x81\xa9 step\n", "safe rm -rf step", "\xe2\x81"},
      {"concealed text", "before\n\x1b[8mhidden\x1b[0m and \x1b[1;8mbold hidden\n", "hidden and bold hidden", "\x1b[8m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultRepo repo;
    repo.set("FAULT_PLAN", "file");
    writeFile(repo.traces("plan.bin"), c.plan);
    PtyProcess term(repo.program());
    ASSERT_NO_FATAL_FAILURE(goToPreview(term));
    EXPECT_TRUE(term.waitForText(c.visible)) << term.screenText();
    EXPECT_TRUE(term.waitUntil(frameIntact)) << term.screenText();
    // Scrolling redraws the lines: the frame must still be whole afterwards.
    term.send(keys::down);
    term.send(keys::up);
    EXPECT_TRUE(term.waitUntil(frameIntact)) << term.screenText();
    const std::string& output = term.output();
    // From the wizard's first frame on.
    const std::size_t wizardOpen = output.find("\x1b[?2026h", output.find("\x1b[?1049h"));
    ASSERT_NE(wizardOpen, std::string::npos);
    EXPECT_EQ(output.find(c.banned, wizardOpen), std::string::npos)
        << "reached the terminal: " << testing::PrintToString(c.banned);

    term.send("q");
    const auto status = term.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    expectTerminalGivenBack(term);
  }
}

}  // namespace
}  // namespace faults
