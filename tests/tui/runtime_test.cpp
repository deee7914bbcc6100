// The runtime end to end: a small program on it runs in a pseudo-terminal and
// an emulated terminal reads its screen.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/pty_process.hpp"

// The process environment, declared by hand as POSIX asks; the tests copy it into the demo's
// environment and pass it to posix_spawn.
extern char** environ;

namespace {

using testsupport::Colour;
using testsupport::LaunchOptions;
using testsupport::PtyProcess;
using testsupport::VirtualScreen;
namespace keys = testsupport::keys;
using namespace std::chrono_literals;

using testsupport::readFile;
using testsupport::ScratchDir;

// Launch options for the demo program named by TUI_DEMO, run in the scratch directory on a
// terminal of the given size. The default 80x24 matches the size text that waitReady looks for by
// default.
LaunchOptions demo(const ScratchDir& dir, int width = 80, int height = 24) {
  LaunchOptions options;
  options.argv = {TUI_DEMO};
  options.workingDirectory = dir.path();
  for (char** e = environ; *e != nullptr; ++e) options.environment.emplace_back(*e);
  // DEMO_STOP_FILE points the demo at "stopped" in the scratch directory. Tests read that file
  // back as "stopped" to see that the stop callback ran.
  options.environment.push_back("DEMO_STOP_FILE=" + dir / "stopped");
  options.width = width;
  options.height = height;
  return options;
}

// Gives a row of the given number of cells counting 0 to 9 over and over, so digits(12) is
// "012345678901". Row 3 of the demo must equal it at each width, which shows the long line was cut
// exactly at the terminal's edge.
std::string digits(int cells) {
  std::string s;
  for (int i = 0; i < cells; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

// Starts the demo and waits until it has drawn its first frame.
void waitReady(PtyProcess& term, const char* size = "size: 80x24") {
  // A fatal failure here returns from this helper only, and the test carries on past the call. The
  // screen text is printed to show what was drawn instead.
  ASSERT_TRUE(term.waitForText(size)) << term.screenText();
}

// Checks that the runtime handed the terminal back: main screen, cursor shown, and the settings
// the pseudo-terminal had at launch, with both printed on a mismatch. The bracketed paste search
// covers the whole output, so it shows the off sequence was written at some point, not that it
// came last.
void expectGivenBack(PtyProcess& term) {
  EXPECT_FALSE(term.altScreen());
  EXPECT_TRUE(term.screen().cursorVisible());
  EXPECT_TRUE(testsupport::sameSettings(term.settings(), term.initialSettings()))
      << "now " << testsupport::describe(term.settings()) << "\nwas " << testsupport::describe(term.initialSettings());
  EXPECT_NE(term.output().find("\x1b[?2004l"), std::string::npos) << "bracketed paste left on";
}

TEST(Runtime, TakesTheTerminalAndGivesItBackOnQuit) {
  ScratchDir dir;
  PtyProcess term(demo(dir));
  waitReady(term);
  EXPECT_TRUE(term.altScreen());
  EXPECT_FALSE(term.screen().cursorVisible());
  EXPECT_NE(term.output().find("\x1b[?2004h"), std::string::npos) << "bracketed paste not on";
  const termios raw = term.settings();
  // Raw input. ICANON off hands bytes over without waiting for a line, and ECHO off keeps keys off
  // the screen. ISIG off makes Ctrl+C a byte instead of SIGINT, and IEXTEN off ends the driver's
  // extra keys such as Ctrl+V.
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  // IXON off lets Ctrl+S and Ctrl+Q through instead of pausing output, and ICRNL off keeps Enter a
  // carriage return.
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);

  term.send("q");
  // The prompt comes after the loop has ended, so waiting for it is waiting for the quit to
  // finish.
  ASSERT_TRUE(term.waitForText("type a line:")) << term.screenText();
  expectGivenBack(term);
  EXPECT_EQ(readFile(dir / "stopped"), "stopped");

  // The line goes to the program's own read: no reader of ours is left
  // taking bytes from the terminal.
  term.send("hello\r");
  // Once the terminal's own settings are back, the carriage return ends the line, the program's
  // read returns and the program exits.
  const auto status = term.waitExit();
  ASSERT_TRUE(status) << term.screenText();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  const std::string after = term.normalScreenText();
  // The demo's final report on the main screen: the last key was q, and one key was counted.
  EXPECT_NE(after.find("final: q\nkeys: 1\n"), std::string::npos) << after;
  EXPECT_NE(after.find("read: hello"), std::string::npos) << after;
}

TEST(Runtime, KeysArriveWithTheirNames) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string row;
  };
  // Each case is sent into the same running demo in turn, and the test then waits for row 0 to
  // show the case's key. Neighbouring rows all differ, because a case whose row matched the one
  // before would pass before its bytes were handled. In the garbage case, the stray byte and the
  // unknown sequence leave row 0 at down. In the control bytes case, the paste's carriage return
  // and escape show as question marks.
  const std::vector<Case> cases = {
      {"letter", "a", "last: a"},
      {"arrow", std::string(keys::up), "last: up"},
      {"lone escape after a pause", std::string(keys::escape), "last: esc"},
      {"two letters in one read are two keys", "jk", "last: k"},
      {"paste", keys::paste("hi there"), "last: [hi there]"},
      {"alt chord", "\x1bk", "last: alt+k"},
      {"space", " ", "last:"},
      {"ctrl+c", std::string(keys::ctrlC), "last: ctrl+c"},
      {"delete", std::string(keys::del), "last: delete"},
      {"enter", std::string(keys::enter), "last: enter"},
      {"backspace", std::string(keys::backspace), "last: backspace"},
      {"garbage then a known key", "\xff\x1b[99~\x1b[B", "last: down"},
      {"paste holding control bytes", keys::paste("a\rb\x1b[Ac"), "last: [a?b?[Ac]"},
      {"multi-byte letter", "\xc3\xa9", "last: \xc3\xa9"},
  };
  ScratchDir dir;
  PtyProcess term(demo(dir));
  waitReady(term);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    term.send(c.bytes);
    EXPECT_TRUE(term.waitUntil([&](const VirtualScreen& s) { return s.row(0) == c.row; })) << term.screenText();
  }
}

TEST(Runtime, TerminationSignalsGiveTheTerminalBackAndEndWithThatSignal) {
  // Each signal gets a fresh demo and scratch directory. The status must report death by that same
  // signal rather than an exit code, yet the terminal is still handed back and the stop file still
  // written.
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDir dir;
    PtyProcess term(demo(dir));
    waitReady(term);
    term.signal(signal);
    const auto status = term.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << *status;
    expectGivenBack(term);
    EXPECT_EQ(readFile(dir / "stopped"), "stopped") << "the stop callback did not run";
  }
}

TEST(Runtime, CrashesAndFailuresGiveTheTerminalBack) {
  struct Case {
    const char* name;
    std::string key;  // typed, when not empty
    int signal;       // sent from outside, when not 0
    int endSignal;    // the signal that ends the program, or 0
    int exitStatus;   // the exit status otherwise
  };
  // Keys z, x and t make the demo abort, throw in update or throw in a job thread, and SIGSEGV is
  // sent from outside. Whether the program dies by a signal or exits with status 1, the terminal
  // must come back the same.
  const std::vector<Case> cases = {
      {"abort inside the program", "z", 0, SIGABRT, 0},
      {"segmentation fault signal", "", SIGSEGV, SIGSEGV, 0},
      {"exception in update", "x", 0, 0, 1},
      // Caught on its thread: the loop ends with its text, as for update.
      {"exception in a job thread", "t", 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    PtyProcess term(demo(dir));
    waitReady(term);
    // A case types its key or sends its signal; none of these cases does both.
    if (!c.key.empty()) term.send(c.key);
    if (c.signal != 0) term.signal(c.signal);
    const auto status = term.waitExit();
    ASSERT_TRUE(status);
    if (c.endSignal != 0) {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.endSignal) << *status;
    } else {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.exitStatus) << *status;
    }
    expectGivenBack(term);
  }
}

TEST(Runtime, ExceptionBecomesTheErrorText) {
  ScratchDir dir;
  PtyProcess term(demo(dir));
  waitReady(term);
  term.send("x");
  ASSERT_TRUE(term.waitExit());
  // The exception's text reaches the main screen after the exit, with the prefix "terminal UI: ",
  // and the stop callback still runs on this path.
  EXPECT_NE(term.normalScreenText().find("terminal UI: boom"), std::string::npos) << term.normalScreenText();
  EXPECT_EQ(readFile(dir / "stopped"), "stopped");
}

TEST(Runtime, ResizeRedrawsAtTheNewWidth) {
  ScratchDir dir;
  PtyProcess term(demo(dir));
  waitReady(term);
  EXPECT_EQ(term.screen().row(3), digits(80));

  // Narrower, wider and a very small terminal. At 20x6, row 3 must read "01234567890123456789"
  // with its last cell, column 19, still in palette colour 2. Row 4 must be "end" in the default
  // colour, so the cut line neither wrapped nor carried its colour onto the next row.
  for (auto [width, height] : {std::pair{50, 20}, std::pair{100, 30}, std::pair{20, 6}}) {
    const std::string size = "size: " + std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(size);
    term.resize(width, height);
    ASSERT_TRUE(term.waitForText(size)) << term.screenText();
    const VirtualScreen& screen = term.screen();
    EXPECT_EQ(screen.row(3), digits(width)) << "long line not cut at the new width";
    EXPECT_EQ(screen.row(4), "end") << "long line wrapped";
    EXPECT_EQ(screen.cell(3, width - 1).foreground, Colour::palette(2));
    EXPECT_EQ(screen.cell(4, 0).foreground, Colour::standardColour());
  }

  // A burst of resizes ends at the last size.
  term.resize(70, 20);
  term.resize(40, 12);
  term.resize(60, 15);
  ASSERT_TRUE(term.waitForText("size: 60x15")) << term.screenText();
  EXPECT_EQ(term.screen().row(3), digits(60));
}

TEST(Runtime, JobsRunBesideTheLoopAndDoNotHoldUpQuitting) {
  ScratchDir dir;
  PtyProcess term(demo(dir));
  waitReady(term);
  // f starts a job that finishes and reports so on the screen.
  term.send("f");
  ASSERT_TRUE(term.waitForText("job: fast done")) << term.screenText();

  term.send("s");  // a job that never ends
  ASSERT_TRUE(term.waitForText("job: running")) << term.screenText();
  // A key typed while the endless job runs is still handled.
  term.send("a");
  ASSERT_TRUE(term.waitForText("last: a")) << "keys wait for the job";
  term.send("q");
  ASSERT_TRUE(term.waitForText("type a line:")) << "quitting waits for the job";
  expectGivenBack(term);
  // An empty line answers the demo's read after the loop, so the demo exits with status 0 while
  // its job still runs.
  term.send("\r");
  const auto status = term.waitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST(Runtime, JobEndingAfterTheLoopIsHarmless) {
  ScratchDir dir;
  PtyProcess term(demo(dir));
  waitReady(term);
  // d starts a job that the test lets go on by writing the file "release", which it does only
  // after quitting.
  term.send("d");
  ASSERT_TRUE(term.waitForText("job: running")) << term.screenText();
  term.send("q");
  ASSERT_TRUE(term.waitForText("type a line:")) << term.screenText();
  std::ofstream((dir / "release")) << "go";
  // The predicate ignores the screen and polls for "finished", the job's sign that it has ended.
  // Its message "released" must not reach the screen, because the loop had already gone.
  ASSERT_TRUE(term.waitUntil([&](const VirtualScreen&) { return std::filesystem::exists((dir / "finished")); }));
  term.send("done\r");
  const auto status = term.waitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_NE(term.normalScreenText().find("read: done"), std::string::npos) << term.normalScreenText();
  EXPECT_EQ(term.normalScreenText().find("released"), std::string::npos) << "a message drawn after the loop ended";
}

TEST(Runtime, SuspendGivesTheTerminalBackAndContinueRepaints) {
  ScratchDir dir;
  PtyProcess term(demo(dir));
  waitReady(term);
  term.send("a");
  ASSERT_TRUE(term.waitForText("last: a"));
  // The searches below start at this offset, so only output written after the signal counts.
  const std::size_t before = term.output().size();

  term.signal(SIGTSTP);
  // The test's child has no job-control shell, so the kernel does not stop it;
  // what counts is that the terminal was handed back on the way.
  ASSERT_TRUE(term.waitUntil([&](const VirtualScreen&) {
    return term.output().find("\x1b[?1049l", before) != std::string::npos;
  }));
  term.signal(SIGCONT);
  ASSERT_TRUE(term.waitUntil([&](const VirtualScreen& s) {
    // The leave sequence is looked up again on each poll because the output keeps growing. "last:
    // a" must be written after it, which shows a repaint rather than text left over from before.
    const std::size_t left = term.output().find("\x1b[?1049l", before);
    return s.altScreen() && left != std::string::npos && term.output().find("last: a", left) != std::string::npos;
  })) << "not repainted after continuing";
  EXPECT_TRUE(term.screen().contains("size: 80x24")) << term.screenText();
  EXPECT_EQ(term.settings().c_lflag & (ICANON | ECHO), 0u) << "raw mode not back";

  term.send("q");
  ASSERT_TRUE(term.waitForText("type a line:"));
  expectGivenBack(term);
}

// A frame of 400x300 cells is more than a terminal holds unread, so while
// nobody reads the terminal (a stalled connection, a paused window) writing
// it cannot finish.
constexpr int kHugeWidth = 400, kHugeHeight = 300;

TEST(Runtime, TerminationSignalsEndTheProgramWhileTheTerminalIsNotRead) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDir dir;
    PtyProcess term(demo(dir, kHugeWidth, kHugeHeight));
    waitReady(term, "size: 400x300");
    // h asks for a new frame, which the test then leaves unread.
    term.send("h");
    ASSERT_TRUE(term.waitUnread()) << "nothing drawn";
    term.signal(signal);
    // Several seconds: a stall must not hold the signal up, however long it lasts.
    const auto status = term.waitExitUnread(10s);
    ASSERT_TRUE(status) << "still running while the terminal is not read";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << *status;
    // The screen checks of expectGivenBack are left out here; only the settings and the stop file
    // show that the terminal was handed back.
    EXPECT_TRUE(testsupport::sameSettings(term.settings(), term.initialSettings()))
        << "now " << testsupport::describe(term.settings());
    EXPECT_EQ(readFile(dir / "stopped"), "stopped") << "the stop callback did not run";
  }
}

TEST(Runtime, AStalledTerminalCatchesUpWithTheLatestFrame) {
  ScratchDir dir;
  PtyProcess term(demo(dir, kHugeWidth, kHugeHeight));
  waitReady(term, "size: 400x300");
  term.send("h");
  ASSERT_TRUE(term.waitUnread());
  term.send("a");  // read while the frame of "h" still waits for the terminal
  const std::string cs(kHugeWidth, 'c');  // the rows' letter after the second key
  // Once reading resumes, the screen must settle on the frame of "a": row 0, row 5 and the last
  // row all come from it.
  ASSERT_TRUE(term.waitUntil([&](const VirtualScreen& s) {
    return s.row(0) == "last: a" && s.row(5) == cs && s.row(kHugeHeight - 1) == cs;
  })) << term.screen().row(0) << " / " << term.screen().row(5).substr(0, 10);
  term.send("q");
  ASSERT_TRUE(term.waitForText("type a line:")) << term.screenText();
  expectGivenBack(term);
}

TEST(Runtime, StopKeyOrSignalStopsTheProgramAndContinuingRedrawsTheScreen) {
  struct Case {
    const char* name;
    std::string key;  // typed, when not empty
    int signal;       // sent from outside otherwise
  };
  const Case cases[] = {
      {"Ctrl+Z typed", "\x1a", 0},
      {"SIGTSTP from outside", "", SIGTSTP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    LaunchOptions options = demo(dir);
    // With job control on, the kernel stops the demo for real, which waitStopped then sees.
    options.jobControl = true;
    PtyProcess term(options);
    waitReady(term);
    term.send("a");
    ASSERT_TRUE(term.waitForText("last: a"));

    if (!c.key.empty()) term.send(c.key);
    if (c.signal != 0) term.signal(c.signal);
    ASSERT_TRUE(term.waitStopped()) << "not stopped";
    // Stopped with the terminal as the shell left it.
    EXPECT_FALSE(term.altScreen());
    EXPECT_TRUE(term.screen().cursorVisible());
    EXPECT_TRUE(testsupport::sameSettings(term.settings(), term.initialSettings()))
        << "now " << testsupport::describe(term.settings());

    // The search for the enter sequence starts here, so the one written at launch does not count.
    const std::size_t continued = term.output().size();
    term.signal(SIGCONT);
    // The screen is entered cleared, so every row shown was drawn again.
    ASSERT_TRUE(term.waitUntil([&](const VirtualScreen& s) {
      return s.altScreen() && s.row(0) == "last: a" && s.row(1) == "size: 80x24" && s.row(2) == "job: idle" &&
             s.row(3) == digits(80) && s.row(4) == "end";
    })) << term.screenText();
    EXPECT_NE(term.output().find("\x1b[?1049h", continued), std::string::npos) << "the screen was not entered again";
    // ISIG is off again as well, so a second Ctrl+Z would reach the runtime as a byte once more.
    EXPECT_EQ(term.settings().c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw mode not back";

    // The stop key is the runtime's: the program never saw it.
    term.send("q");
    ASSERT_TRUE(term.waitForText("type a line:")) << term.screenText();
    expectGivenBack(term);
    term.send("\r");
    const auto status = term.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_NE(term.normalScreenText().find("final: q\nkeys: 2\n"), std::string::npos) << term.normalScreenText();
  }
}

// The demo gets standard input from /dev/null and both output streams on one pipe, so it has no
// terminal at all. It must exit with status 1, print the error and write no escape byte.
TEST(Runtime, StandardInputThatIsNoTerminalIsAnError) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  // The child closes the pipe's read end, since it only writes.
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  char program[] = TUI_DEMO;
  char* argv[] = {program, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // Everything the demo writes is gathered until end of file, and then the child is reaped.
  std::string output;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(output.find("standard input is not a terminal"), std::string::npos) << output;
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << "escape sequences written to a non-terminal";
}

}  // namespace
