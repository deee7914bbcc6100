/*
 * Exercises how the backend starts, watches and ends child processes. capture collects a child's
 * output in standard-output or combined mode under cancel, size and time limits, and runStep runs
 * a step on pipes or on a terminal relay. endCapturedChildren and endDescendants sweep up what is
 * left. Children are small Python fixtures started through script, and many report what they see
 * as "key value" lines read back with field. Tests that wait on a child run it on another thread
 * and poll marker or pid files with eventually, so a hang turns into a failure. Signal
 * dispositions, masks, PATH and stdout are changed only around one call and restored afterwards.
 */
#include <dirent.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <cstring>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend/backend.hpp"
#include "backend/cancel.hpp"
#include "support/files.hpp"
#include "support/wait.hpp"

namespace backend {
namespace {

using testsupport::ended;
using testsupport::eventually;

// Path of a fixture in the backend folder under the fixtures directory.
std::string fixture(const std::string& name) { return std::string(OMBREL_FIXTURES) + "/backend/" + name; }

// The fixture becomes the first argument to python3, ahead of the given arguments.
CommandLine script(const std::string& name, std::vector<std::string> arguments = {}) {
  arguments.insert(arguments.begin(), fixture(name));
  return {"python3", arguments};
}

using testsupport::readFile;
using testsupport::ScratchDir;


// The "key value" lines of a report, first value per key.
std::string field(const std::string& report, const std::string& key) {
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
  return "<missing " + key + ">";
}

// In these masks bit n-1 stands for signal n, so SIGINT, which is 2, is bit 1.
bool hasSignal(unsigned long long mask, int signal) { return (mask >> (signal - 1)) & 1; }

// Each ending must map to the same ProcessError in capture's two modes and in runStep. An exit
// keeps its number, a signal is named with no exit status, and an exec failure gives its reason
// with no status.
TEST(Process, EndOfTheChildInEveryMode) {
  struct Case {
    const char* name;
    CommandLine command;
    std::optional<ProcessError> expected;
  };
  const Case cases[] = {
      {"success", script("exit_with.py", {"0"}), std::nullopt},
      {"exit 1", script("exit_with.py", {"1"}), ProcessError{"exit status 1", 1}},
      {"exit 130", script("exit_with.py", {"130"}), ProcessError{"exit status 130", 130}},
      {"exit 255", script("exit_with.py", {"255"}), ProcessError{"exit status 255", 255}},
      {"SIGKILL", script("kill_self.py", {"SIGKILL"}), ProcessError{"signal: killed", {}}},
      {"SIGTERM", script("kill_self.py", {"SIGTERM"}), ProcessError{"signal: terminated", {}}},
      {"SIGSEGV", script("kill_self.py", {"SIGSEGV"}), ProcessError{"signal: segmentation fault", {}}},
      {"SIGINT as a signal", script("kill_self.py", {"SIGHUP"}), ProcessError{"signal: hangup", {}}},
      {"missing program", {"ombrel-no-such-program", {"x"}},
       ProcessError{"exec: \"ombrel-no-such-program\": executable file not found in $PATH", {}}},
      {"missing path", {"/nonexistent/ombrel/python3", {}},
       ProcessError{"exec: \"/nonexistent/ombrel/python3\": no such file or directory", {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(capture(c.command, Capture::standardOutput).error, c.expected);
    EXPECT_EQ(capture(c.command, Capture::combined).error, c.expected);
    EXPECT_EQ(runStep(c.command, StepStreams{}), c.expected);
  }
}

TEST(Process, PythonMissingFromPath) {
  ScratchDir empty;
  ASSERT_FALSE(empty.path().empty());
  // With PATH set to an empty directory even python3 is not found, and the failure comes before
  // any output.
  testsupport::ScopedEnv path("PATH", empty.path());
  const std::string expected = "exec: \"python3\": executable file not found in $PATH";
  const Captured captured = capture(query("/nowhere", {"--catalog"}), Capture::standardOutput);
  EXPECT_EQ(captured.error, (ProcessError{expected, {}}));
  EXPECT_EQ(captured.output, "");
  EXPECT_EQ(runStep(query("/nowhere", {"--catalog"}), StepStreams{}), (ProcessError{expected, {}}));
}

TEST(Process, FileWithoutExecutePermissionGivesTheReason) {
  // Even root cannot execute a file without any execute bit.
  ScratchDir dir;
  const std::string path = dir.path() + "/not-executable";
  std::ofstream(path) << "#!/bin/sh\nexit 0\n";
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  EXPECT_EQ(capture({path, {}}, Capture::combined).error,
            (ProcessError{"exec: \"" + path + "\": permission denied", {}}));
}

TEST(Process, CombinedKeepsTheOrderOfWritesAndStandardOutputDropsErrors) {
  std::string combined, outputOnly;
  for (int i = 0; i < 200; ++i) {
    // interleave.py 200 writes out0, err1, out2 … alternately. Combined mode must keep that exact
    // order, while standard-output mode keeps only the even lines.
    const std::string line = (i % 2 == 0 ? "out" : "err") + std::to_string(i) + "\n";
    combined += line;
    if (i % 2 == 0) outputOnly += line;
  }
  const Captured both = capture(script("interleave.py", {"200"}), Capture::combined);
  EXPECT_EQ(both.error, std::nullopt);
  EXPECT_EQ(both.output, combined);
  const Captured out = capture(script("interleave.py", {"200"}), Capture::standardOutput);
  EXPECT_EQ(out.error, std::nullopt);
  EXPECT_EQ(out.output, outputOnly);
}

TEST(Process, OutputIsKeptWhenTheChildFails) {
  const Captured captured =
      capture({"python3", {"-c", "import sys; print('partial'); sys.exit(4)"}}, Capture::combined);
  EXPECT_EQ(captured.output, "partial\n");
  EXPECT_EQ(captured.error, (ProcessError{"exit status 4", 4}));
}

TEST(Process, LargeOutputsOnBothStreamsDoNotDeadlock) {
  const int chunks = 64;  // 4 MiB on each stream, far beyond a pipe's buffer
  const std::size_t perStream = static_cast<std::size_t>(chunks) * 65536;
  const Captured both = capture(script("flood.py", {std::to_string(chunks)}), Capture::combined);
  EXPECT_EQ(both.error, std::nullopt);
  EXPECT_EQ(both.output.size(), 2 * perStream);
  // Each stream carries 64 chunks of 65536 bytes, and on standard error one byte per chunk is not
  // an 'e'. Standard-output mode must contain no 'e' at all.
  EXPECT_EQ(static_cast<std::size_t>(std::count(both.output.begin(), both.output.end(), 'e')),
            perStream - chunks);
  const Captured out = capture(script("flood.py", {std::to_string(chunks)}), Capture::standardOutput);
  EXPECT_EQ(out.error, std::nullopt);
  EXPECT_EQ(out.output.size(), perStream);
  EXPECT_EQ(out.output.find('e'), std::string::npos);
}

TEST(Process, EveryArgumentArrivesAsOneWord) {
  // Shell-special text, an empty word, a line feed and non-ASCII text must each arrive untouched
  // as one argument. echo_args.py ends each argument with a NUL, so the empty one shows as a lone
  // NUL.
  const std::vector<std::string> arguments = {
      "two words", "\"double\"", "'single'", "a;b", "-leading", "--flag=x y", "$HOME", "`id`", "", "*",
      "back\\slash", "line\nfeed", "ünïcödé"};
  std::string expected;
  for (const std::string& a : arguments) expected += a + '\0';
  const Captured captured = capture(script("echo_args.py", arguments), Capture::standardOutput);
  EXPECT_EQ(captured.error, std::nullopt);
  EXPECT_EQ(captured.output, expected);
}

// A variable the command line sets reaches the child in place of ours, once;
// the rest of our environment reaches it unchanged.
TEST(Process, TheCommandsEnvironmentIsSetOverOurs) {
  testsupport::ScopedEnv replaced("OMBREL_TEST_SCOPE", "ours");
  testsupport::ScopedEnv kept("OMBREL_TEST_KEPT", "kept");
  // This name starts with the replaced variable's name, so only an exact name match may replace a
  // variable.
  testsupport::ScopedEnv prefix("OMBREL_TEST_SCOPED", "a longer name");
  const CommandLine command{"/bin/sh",
                            {"-c", "env | grep '^OMBREL_TEST_' | LC_ALL=C sort"},
                            {"OMBREL_TEST_SCOPE=system", "OMBREL_TEST_NEW=value=with=equals"}};
  const Captured captured = capture(command, Capture::standardOutput);
  EXPECT_EQ(captured.error, std::nullopt);
  EXPECT_EQ(captured.output,
            "OMBREL_TEST_KEPT=kept\nOMBREL_TEST_NEW=value=with=equals\nOMBREL_TEST_SCOPE=system\n"
            "OMBREL_TEST_SCOPED=a longer name\n");
}

// Descriptors this test process has open without close-on-exec: whatever the
// test runner handed us. A child may see those, and nothing else beyond 0-2.
std::set<int> inheritableDescriptors() {
  std::set<int> fds;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    // The descriptor of this directory listing is excluded, since it is open only for the scan.
    const int own = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const int fd = std::atoi(entry->d_name);
      const int flags = ::fcntl(fd, F_GETFD);
      // A negative flags value means the descriptor is no longer open, and it is skipped.
      if (fd != own && flags >= 0 && !(flags & FD_CLOEXEC)) fds.insert(fd);
    }
    ::closedir(dir);
  }
  return fds;
}

TEST(Process, CapturedChildGetsNullInputOwnGroupAndOnlyItsStreams) {
  const std::set<int> inheritable = inheritableDescriptors();
  ScratchDir dir;
  const std::string marker = dir.path() + "/started";

  // Another capture running meanwhile: its pipes must not reach our child.
  Captured other;
  // A neighbour capture keeps its own pipes open while ours starts. Its marker shows that its
  // child runs, waited for up to 6000 × 10 ms, that is 60 s.
  std::thread neighbour([&] { other = capture(script("sleep_until_ended.py", {marker}), Capture::combined); });
  for (int i = 0; i < 6000 && ::access(marker.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(::access(marker.c_str(), F_OK), 0);

  // A job thread may block or ignore signals; the child must start clean.
  sigset_t block, oldMask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  // SIGUSR1 is blocked and SIGQUIT ignored on this thread just for the capture, and both are put
  // back right after it.
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &oldMask), 0);
  struct sigaction ignore {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGQUIT, &ignore, &oldQuit);

  const Captured report = capture(script("inspect_self.py"), Capture::combined);

  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  // Ends the neighbour's sleeping child so its thread can be joined.
  endCapturedChildren();
  neighbour.join();

  ASSERT_EQ(report.error, std::nullopt) << report.output;
  EXPECT_EQ(field(report.output, "stdin-bytes"), "0");
  EXPECT_EQ(field(report.output, "stdin-target"), "/dev/null");
  EXPECT_EQ(field(report.output, "own-group"), "True");
  // No controlling terminal: nothing it does can reach the user's screen.
  EXPECT_EQ(field(report.output, "own-session"), "True");
  EXPECT_NE(field(report.output, "tty"), "opened");
  EXPECT_EQ(field(report.output, "SigBlk"), "0");
  const unsigned long long ignored = std::stoull(field(report.output, "SigIgn"));
  EXPECT_FALSE(hasSignal(ignored, SIGQUIT));

  std::istringstream lines(report.output);
  std::string stdoutTarget, stderrTarget;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("fd ", 0) != 0) continue;
    std::istringstream words(line.substr(3));
    int fd = -1;
    std::string target;
    words >> fd >> target;
    if (fd == 1) stdoutTarget = target;
    if (fd == 2) stderrTarget = target;
    // Any descriptor above 2 in the child must be one this test process already left inheritable.
    if (fd > 2) {
      EXPECT_TRUE(inheritable.count(fd)) << "leaked descriptor: " << line;
    }
  }
  // Descriptor targets of the form "pipe:…" mean stdout is a pipe, and in combined mode stderr
  // names the very same pipe.
  EXPECT_EQ(stdoutTarget.rfind("pipe:", 0), 0u);
  EXPECT_EQ(stdoutTarget, stderrTarget) << "combined mode shares one pipe";
}

TEST(Process, StandardOutputModeUsesSeparatePipes) {
  const Captured report = capture(script("inspect_self.py"), Capture::standardOutput);
  ASSERT_EQ(report.error, std::nullopt);
  // The child writes stderr elsewhere; our captured stdout has only stdout.
  std::istringstream lines(report.output);
  std::string out, err;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("fd 1 ", 0) == 0) out = line.substr(5);
    if (line.rfind("fd 2 ", 0) == 0) err = line.substr(5);
  }
  EXPECT_EQ(out.rfind("pipe:", 0), 0u);
  EXPECT_EQ(err.rfind("pipe:", 0), 0u);
  // Two distinct pipe names, one per stream.
  EXPECT_NE(out, err);
}

TEST(Process, EndCapturedChildrenEndsTheWholeGroup) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    const char* expected;
  };
  const Case cases[] = {
      {"default dispositions", {}, "signal: terminated"},
      {"SIGTERM ignored", {"ignore-term"}, "signal: killed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string marker = dir.path() + "/started";
    std::vector<std::string> arguments = {marker};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    Captured captured;
    // The grandchild holds the pipe too: capture returns only if it ends as well.
    std::thread job([&] { captured = capture(script("sleep_until_ended.py", arguments), Capture::combined); });
    for (int i = 0; i < 6000 && ::access(marker.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Read before the sweep so that endCapturedChildren and the join run even when the marker
    // never appeared, leaving no joinable thread behind when ASSERT returns.
    const bool started = ::access(marker.c_str(), F_OK) == 0;
    endCapturedChildren();
    job.join();
    ASSERT_TRUE(started);
    EXPECT_EQ(captured.output, "started\n");
    ASSERT_TRUE(captured.error.has_value());
    EXPECT_EQ(captured.error->text, c.expected);
    // An ending by signal has no exit status.
    EXPECT_EQ(captured.error->exitStatus, std::nullopt);
  }
}

pid_t pidFrom(const std::string& path) {
  std::string text;
  // Waits until the pid file has content. It returns -1 when it never does, which the callers'
  // ASSERT_GT rejects.
  eventually([&] { return !(text = readFile(path).value_or("")).empty(); });
  return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

// Runs `capture` on a thread of its own; empty when it has not returned
// after a generous wait (it would hang the test otherwise).
std::optional<Captured> captureWithPatience(const CommandLine& command, Capture how, int cancel = -1,
                                           std::size_t limit = kTextOutputLimit,
                                           std::optional<std::chrono::milliseconds> timeLimit = std::nullopt) {
  // Result and flag are shared pointers copied into the detached thread, so a capture still
  // running after the test gave up writes into memory it keeps alive itself.
  auto result = std::make_shared<std::optional<Captured>>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([=] {
    *result = capture(command, how, cancel, limit, timeLimit);
    *done = true;
  }).detach();
  if (!eventually([&] { return done->load(); })) return std::nullopt;
  return *result;
}

TEST(Capture, EndsWhenTheBackendEndsWhateverItLeftBehind) {
  struct Case {
    const char* mode;
    bool leftInGroup;  // ended with the run; otherwise only by endDescendants
  };
  // Three modes leave a process in the backend's group, which must end with the run. session
  // leaves the group and must survive until endDescendants.
  const Case cases[] = {{"group", true}, {"quiet", true}, {"stubborn", true}, {"session", false}};
  adoptOrphans(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ScratchDir dir;
    const std::string pidfile = dir.path() + "/child";
    // More than a pipe holds: what the backend wrote before it exited is all kept.
    const std::size_t size = 1 << 20;
    const std::optional<Captured> run =
        captureWithPatience(script("leave_behind.py", {c.mode, pidfile, std::to_string(size)}), Capture::standardOutput);
    const pid_t child = pidFrom(pidfile);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(run.has_value()) << "capture still waits for the process the backend left behind";
    EXPECT_EQ(run->error, std::nullopt);
    EXPECT_EQ(run->output, std::string(size, 'x') + "\n");
    EXPECT_EQ(run->errors, std::string("left ") + c.mode + " behind\n");
    if (c.leftInGroup) {
      EXPECT_TRUE(ended(child)) << "left in the backend's group and still running";
    } else {
      EXPECT_FALSE(ended(child)) << "left the group; only the final sweep may end it";
      endDescendants();
      EXPECT_TRUE(eventually([&] { return ended(child); })) << "survived the final sweep";
    }
    // Kills any leftover so that no process outlives the test.
    if (!ended(child)) ::kill(child, SIGKILL);
  }
  adoptOrphans(false);
}

TEST(Capture, CancelEndsTheWholeRunAndSaysWhy) {
  for (const char* mode : {"", "ignore-term"}) {
    SCOPED_TRACE(*mode ? mode : "default dispositions");
    ScratchDir dir;
    const std::string marker = dir.path() + "/started";
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::vector<std::string> arguments{marker};
    if (*mode) arguments.push_back(mode);
    auto run = std::make_shared<std::optional<Captured>>();
    std::thread job([&] { *run = capture(script("sleep_until_ended.py", arguments), Capture::combined, fds[0]); });
    const bool started = eventually([&] { return ::access(marker.c_str(), F_OK) == 0; });
    const unsigned char signal = SIGINT;
    // The byte written names the signal, and cancelledBy must report it. The child still ends as
    // terminated or as killed, whichever signal the byte named.
    EXPECT_EQ(::write(fds[1], &signal, 1), 1);
    job.join();
    ::close(fds[0]);
    ::close(fds[1]);
    ASSERT_TRUE(started);
    ASSERT_TRUE(run->has_value());
    EXPECT_EQ((*run)->cancelledBy, SIGINT);
    EXPECT_EQ((*run)->output, "started\n");
    ASSERT_TRUE((*run)->error.has_value());
    EXPECT_EQ((*run)->error->text, *mode ? "signal: killed" : "signal: terminated");
  }
}

// A run still going at its time limit is ended, the whole of it, and says so
// apart from a cancel; one that ends in time is untouched by its limit.
TEST(Capture, ATimeLimitEndsTheRunThatOutlivesIt) {
  for (const char* mode : {"", "ignore-term"}) {
    SCOPED_TRACE(*mode ? mode : "default dispositions");
    ScratchDir dir;
    std::vector<std::string> arguments{dir.path() + "/started"};
    if (*mode) arguments.push_back(mode);
    const std::optional<Captured> run = captureWithPatience(script("sleep_until_ended.py", arguments),
                                                            Capture::combined, -1, kTextOutputLimit,
                                                            std::chrono::milliseconds(200));
    ASSERT_TRUE(run.has_value());
    EXPECT_TRUE(run->timedOut);
    // cancelledBy stays 0, which tells a time limit apart from a cancel.
    EXPECT_EQ(run->cancelledBy, 0);
    ASSERT_TRUE(run->error.has_value());
    EXPECT_EQ(run->error->text, *mode ? "signal: killed" : "signal: terminated");
  }
  const std::optional<Captured> quick =
      captureWithPatience({"python3", {"-c", "print('done')"}}, Capture::standardOutput, -1, kTextOutputLimit,
                          std::chrono::minutes(5));
  ASSERT_TRUE(quick.has_value());
  EXPECT_FALSE(quick->timedOut);
  // The text after << is evaluated only when the check fails, that is when error holds a value.
  EXPECT_FALSE(quick->error.has_value()) << quick->error->text;
  EXPECT_EQ(quick->output, "done\n");
}

TEST(Capture, OutputPastItsLimitEndsTheWholeRunAndFails) {
  const std::size_t limit = 256 * 1024;  // four reads' worth: past it in any order of arrival
  struct Case {
    const char* name;
    const char* stream;
    std::string size;
    Capture how;
    bool fails;
  };
  // Exactly 256 KiB passes with every byte kept, and one byte more fails. Combined mode counts
  // standard error toward the same limit.
  const Case cases[] = {
      {"exactly the limit", "out", std::to_string(limit), Capture::standardOutput, false},
      {"exactly the limit as one text", "err", std::to_string(limit), Capture::combined, false},
      {"one byte past it", "out", std::to_string(limit + 1), Capture::standardOutput, true},
      {"one byte past it as one text", "err", std::to_string(limit + 1), Capture::combined, true},
      {"without end", "out", "endless", Capture::standardOutput, true},
      {"without end on standard error, read as one text", "err", "endless", Capture::combined, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string pidfile = dir.path() + "/child";
    const std::optional<Captured> run = captureWithPatience(
        script("print_without_end.py", {c.stream, c.size, pidfile}), c.how, -1, limit);
    const pid_t child = pidFrom(pidfile);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(run.has_value()) << "the run was not ended";
    if (c.fails) {
      // On failure the output is dropped, not cut to the limit.
      EXPECT_EQ(run->error, (ProcessError{"the output passed the limit of 256 KiB and the run was ended", {}}));
      EXPECT_EQ(run->output, "") << "a part of an answer is no answer";
    } else {
      EXPECT_EQ(run->error, std::nullopt);
      EXPECT_EQ(run->output, std::string(limit, 'x'));
    }
    // Its helper goes with it, as with any run that ends.
    EXPECT_TRUE(eventually([&] { return ended(child); })) << "left running";
    if (!ended(child)) ::kill(child, SIGKILL);
  }
}

// A switch pulled on another thread, as Escape pulls a job's, ends the run as
// SIGTERM would; pulling it again never blocks.
TEST(Capture, ACancelSwitchEndsTheRunItWasHanded) {
  ScratchDir dir;
  const std::string marker = dir.path() + "/started";
  // The switch's descriptor is handed to capture just like a raw cancel pipe.
  const CancelSwitch cancel;
  ASSERT_GE(cancel.fd(), 0);
  std::optional<Captured> run;
  std::thread job([&] { run = capture(script("sleep_until_ended.py", {marker}), Capture::combined, cancel.fd()); });
  const bool started = eventually([&] { return ::access(marker.c_str(), F_OK) == 0; });
  // Pulled twice, and the second pull must return at once.
  cancel.pull();
  cancel.pull();
  job.join();
  ASSERT_TRUE(started);
  ASSERT_TRUE(run.has_value());
  // A pulled switch counts as SIGTERM.
  EXPECT_EQ(run->cancelledBy, SIGTERM);
  EXPECT_EQ(run->output, "started\n");
  ASSERT_TRUE(run->error.has_value());
  EXPECT_EQ(run->error->text, "signal: terminated");
}

TEST(Capture, StandardErrorKeepsOnlyItsTail) {
  const Captured run = capture(
      {"python3", {"-c", "import sys\nfor n in range(200000): print('line %06d' % n, file=sys.stderr)\nsys.exit(3)"}},
      Capture::standardOutput);
  EXPECT_EQ(run.error, (ProcessError{"exit status 3", 3}));
  EXPECT_EQ(run.output, "");
  ASSERT_FALSE(run.errors.empty());
  // At most the last 64 KiB are kept, and they must end with the last line written.
  EXPECT_LE(run.errors.size(), std::size_t{64 * 1024});
  EXPECT_EQ(run.errors.substr(run.errors.size() - 12), "line 199999\n");
}

// volatile sig_atomic_t lets the handler's writes be seen by the test after a signal.
volatile std::sig_atomic_t caught = 0;
void countSignal(int) { caught = caught + 1; }

// Handlers are installed for SIGINT and SIGQUIT. The step's SIGINT, sent in our own group, must
// not reach them, while the step itself starts with both signals unblocked and at their defaults.
// Afterwards our handlers must be back in place.
TEST(Process, AStepOnPipesIgnoresInterruptsWhileItRuns) {
  ScratchDir dir;
  const std::string report = dir.path() + "/report";
  struct sigaction handler {}, oldInterrupt {}, oldQuit {};
  handler.sa_handler = countSignal;
  sigemptyset(&handler.sa_mask);
  ::sigaction(SIGINT, &handler, &oldInterrupt);
  ::sigaction(SIGQUIT, &handler, &oldQuit);
  caught = 0;

  const std::optional<ProcessError> failure = runStep(script("interrupt_parent.py", {report}), StepStreams{});

  struct sigaction afterInterrupt {}, afterQuit {};
  ::sigaction(SIGINT, nullptr, &afterInterrupt);
  ::sigaction(SIGQUIT, nullptr, &afterQuit);
  ::sigaction(SIGINT, &oldInterrupt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);

  EXPECT_EQ(failure, (ProcessError{"exit status 130", 130}));
  EXPECT_EQ(caught, 0) << "the step's SIGINT reached us";
  EXPECT_EQ(afterInterrupt.sa_handler, &countSignal) << "SIGINT disposition not restored";
  EXPECT_EQ(afterQuit.sa_handler, &countSignal) << "SIGQUIT disposition not restored";

  const std::string text = readFile(report).value_or("");
  EXPECT_EQ(field(text, "SigBlk"), "0");
  const unsigned long long ignored = std::stoull(field(text, "SigIgn"));
  EXPECT_FALSE(hasSignal(ignored, SIGINT)) << "step started with SIGINT ignored";
  EXPECT_FALSE(hasSignal(ignored, SIGQUIT)) << "step started with SIGQUIT ignored";
  // A step on pipes shares our process group.
  EXPECT_EQ(field(text, "group"), std::to_string(::getpgrp())) << "step must run in our process group";
}

TEST(Process, AStepGetsACancelPassedOnWithWhatItStarted) {
  struct Case {
    const char* mode;
    int signal;
    const char* failure;
    bool cleanedUp;
  };
  // A polite step exits with 128 plus the signal's number, 143 for SIGTERM (15) and 129 for SIGHUP
  // (1), after cleaning up.
  const Case cases[] = {
      {"polite", SIGTERM, "exit status 143", true},
      {"polite", SIGHUP, "exit status 129", true},
      // Still running a few seconds later: killed.
      {"stubborn", SIGTERM, "signal: killed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + strsignal(c.signal));
    ScratchDir dir;
    const std::string report = dir.path() + "/report";
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::optional<ProcessError> failure;
    std::thread step([&] { failure = runStep(script("step_until_signalled.py", {report, c.mode}), StepStreams{}, fds[0]); });
    // Waits for the report's "ready " line, which also carries the pid of the step's own child.
    const bool ready = eventually([&] { return readFile(report).value_or("").rfind("ready ", 0) == 0; });
    const unsigned char signal = static_cast<unsigned char>(c.signal);
    EXPECT_EQ(::write(fds[1], &signal, 1), 1);
    step.join();
    ::close(fds[0]);
    ::close(fds[1]);
    ASSERT_TRUE(ready);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, c.failure);
    const std::string text = readFile(report).value_or("");
    EXPECT_NE(text.find(std::string("got ") + (c.signal == SIGTERM ? "SIGTERM" : "SIGHUP")), std::string::npos) << text;
    // runStep returned only once the step had ended.
    EXPECT_EQ(text.find("cleaned up") != std::string::npos, c.cleanedUp) << text;
    const pid_t child = static_cast<pid_t>(std::stol(field(text, "ready")));
    EXPECT_TRUE(eventually([&] { return ended(child); })) << "the step's own child still runs";
    if (!ended(child)) ::kill(child, SIGKILL);
  }
}

TEST(Process, AStepOnPipesComesAfterOurOutputOnOurStreams) {
  ScratchDir dir;
  const std::string path = dir.path() + "/stdout";
  // Flushing first keeps earlier buffered output out of the file swapped onto descriptor 1.
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 1);
  ::close(file);

  // Stays in stdio's buffer, so it reaches the file ahead of the step only if runStep flushes
  // before starting it.
  std::printf("ours:");  // no line feed: stays in the buffer until someone flushes
  const std::optional<ProcessError> failure = runStep(script("echo_args.py", {"step"}), StepStreams{});
  std::printf("after\n");

  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);

  EXPECT_EQ(failure, std::nullopt);
  // echo_args.py writes "step" followed by a NUL.
  EXPECT_EQ(readFile(path), std::string("ours:step") + '\0' + "after\n");
}


// A step on a relay: a terminal of its own of the window's size, in a
// session it leads; keys typed reach it; everything it wrote is drained
// before runStep returns, also past a child left holding its terminal.
class UserTerminal {
 public:
  UserTerminal() {
    // Opens a pseudo-terminal pair. The slave end is made raw while its original cooked settings
    // are kept for the relay, and the window is set to 91 columns by 33 rows.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::grantpt(master_);
    ::unlockpt(master_);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    ::tcgetattr(slave_, &cooked_);
    raw = cooked_;
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    winsize size{};
    size.ws_col = 91;
    size.ws_row = 33;
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  ~UserTerminal() {
    ::close(slave_);
    ::close(master_);
  }
  // The relay reads and writes the slave end and carries the cooked settings for the step's own
  // terminal.
  Relay relay() const { return Relay{slave_, slave_, cooked_, {}, {}}; }
  // Writing to the master end is the user typing.
  void type(std::string_view keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  // Reads what the screen got until `text` shows, or nothing more comes.
  std::string readUntil(std::string_view text) {
    for (;;) {
      if (seen_.find(text) != std::string::npos) return seen_;
      pollfd p{master_, POLLIN, 0};
      // Gives up after 10 s with no data, and returns what was seen so far.
      if (::poll(&p, 1, 10000) <= 0) return seen_;
      char buffer[65536];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return seen_;
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int master_ = -1, slave_ = -1;
  termios cooked_{};
  std::string seen_;
};

TEST(Relay, TheStepHasATerminalGetsTheKeysAndEveryByteIsDrained) {
  UserTerminal user;
  std::string seen;
  StepStreams streams;
  streams.relay = user.relay();
  // Everything on a relay is reported as ordinary output, never as errors.
  streams.seen = [&seen](std::string_view bytes, bool errors) {
    EXPECT_FALSE(errors);
    seen.append(bytes);
  };
  std::optional<ProcessError> failure = ProcessError{"not run", {}};
  std::thread step([&] { failure = runStep(script("terminal_step.py", {"3"}), streams); });
  // The whole first line, before typing: its line feed may come in a write of its own.
  EXPECT_NE(user.readUntil("x33\r\n").find("tty=True session-leader=True size=91x33\r\n"), std::string::npos);
  user.type("typed line\r");
  const std::string screen = user.readUntil("end\r\n");
  step.join();
  EXPECT_EQ(failure, std::nullopt);
  // The step's terminal echoed the line as the user's would have, and made
  // its line ends into the terminal's.
  EXPECT_NE(screen.find("typed line\r\ngot=typed line\r\n"), std::string::npos) << testing::PrintToString(screen.substr(0, 100));
  EXPECT_TRUE(seen.ends_with("end\r\n"));
  // Every x of the three megabytes, and the one of the window size.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 'x'), 3 * 1024 * 1023 + 1);
  // The observer got the same bytes as the screen, in the same order.
  EXPECT_EQ(seen, screen);
}

TEST(Relay, AChildHoldingTheTerminalDoesNotHoldTheStep) {
  ScratchDir dir;
  // Names the file where the lingering child writes its pid.
  testsupport::ScopedEnv pidFile("LINGER_PID", dir.path() + "/linger.pid");
  UserTerminal user;
  StepStreams streams;
  streams.relay = user.relay();
  std::optional<ProcessError> failure = ProcessError{"not run", {}};
  std::thread step([&] { failure = runStep(script("terminal_step.py", {"0", "linger"}), streams); });
  user.readUntil("x33\r\n");
  // The typed line feed lets the step finish while its child keeps the terminal open.
  user.type("\r");
  step.join();
  EXPECT_EQ(failure, std::nullopt);
  EXPECT_NE(user.readUntil("end\r\n").find("end\r\n"), std::string::npos);
  ASSERT_TRUE(eventually([&] { return readFile(dir.path() + "/linger.pid").has_value(); }));
  const pid_t child = static_cast<pid_t>(std::stol(readFile(dir.path() + "/linger.pid").value()));
  EXPECT_FALSE(ended(child)) << "the child was meant to outlive the step";
  ::kill(child, SIGKILL);
}

// On pipes, each stream goes to its own destination and the observer is
// told which stream each piece came on.
TEST(Relay, WithoutATerminalTheStreamsGoThroughPipes) {
  ScratchDir dir;
  const int out = ::open((dir.path() + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = ::open((dir.path() + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::string seenOut, seenErr;
  StepStreams streams;
  streams.output = out;
  streams.errors = err;
  streams.seen = [&](std::string_view bytes, bool errors) { (errors ? seenErr : seenOut).append(bytes); };
  // interleave.py 6 writes out0 to err5 alternately, even lines on stdout and odd lines on stderr.
  const std::optional<ProcessError> failure = runStep(script("interleave.py", {"6"}), streams);
  ::close(out);
  ::close(err);
  EXPECT_EQ(failure, std::nullopt);
  EXPECT_EQ(seenOut, "out0\nout2\nout4\n");
  EXPECT_EQ(seenErr, "err1\nerr3\nerr5\n");
  // Each destination file got exactly what the observer saw on its stream.
  EXPECT_EQ(readFile(dir.path() + "/out"), seenOut);
  EXPECT_EQ(readFile(dir.path() + "/err"), seenErr);
}

}  // namespace
}  // namespace backend
