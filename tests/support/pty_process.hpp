#pragma once
// Runs a program in a pseudo-terminal and reads its screen through an
// in-memory terminal emulator, for end-to-end tests.
//
//   testsupport::PtyProcess term({.argv = {OMBREL_BINARY}, .workingDirectory = repo});
//   ASSERT_TRUE(term.waitForText("Preset"));
//   term.send(testsupport::keys::down);
//   term.send("q");
//   auto status = term.waitExit();
//   ASSERT_TRUE(status && WIFEXITED(*status));
//
// Waits poll the terminal until the condition holds or a generous timeout
// passes; never compare how long something took. Failures to set up throw
// std::runtime_error, which the test framework reports.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/screen.hpp"
#include "support/wait.hpp"

namespace testsupport {

using namespace std::chrono_literals;


// Byte strings of keys as a terminal sends them.
namespace keys {
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view escape = "\x1b";
inline constexpr std::string_view space = " ";
inline constexpr std::string_view backspace = "\x7f";
inline constexpr std::string_view del = "\x1b[3~";
inline constexpr std::string_view tab = "\t";
inline constexpr std::string_view ctrlC = "\x03";
inline constexpr std::string_view up = "\x1b[A";
inline constexpr std::string_view down = "\x1b[B";
inline constexpr std::string_view right = "\x1b[C";
inline constexpr std::string_view left = "\x1b[D";
// `text` as a bracketed paste.
inline std::string paste(std::string_view text) { return "\x1b[200~" + std::string(text) + "\x1b[201~"; }
}  // namespace keys

struct LaunchOptions {
  std::vector<std::string> argv;         // argv[0] is the program's path
  std::string workingDirectory;          // empty: the test's own
  std::vector<std::string> environment;  // "NAME=value" entries; empty: the test's own environment
  int width = 80;
  int height = 24;
  // Runs the program as a job of a small parent in the same session, as a
  // shell runs it: its process group is in the terminal's foreground and not
  // orphaned, so that SIGTSTP really stops it. pid() is the program's; the
  // parent ends the way the program did, which waitExit reports.
  bool jobControl = false;
};

class PtyProcess {
 public:
  // Starts the program on a new pseudo-terminal of the given size, as the
  // leader of its own session with the terminal as its controlling terminal and
  // standard input, output and error. Core dumps are off in the child.
  explicit PtyProcess(const LaunchOptions& options);
  // Kills the program (SIGKILL) if it still runs, and reaps it.
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Types `bytes` as if on the keyboard (see `keys`).
  void send(std::string_view bytes);

  // Whether the program has written bytes that are not read yet, waiting at
  // most `timeout` for them; reads nothing.
  bool waitUnread(std::chrono::milliseconds timeout = kPatience);

  // Reads whatever the program wrote so far into the screen, waiting at most
  // `wait` for the first bytes.
  void pump(std::chrono::milliseconds wait = 0ms);

  // Polls until the screen shows `text` somewhere; false after `timeout`.
  bool waitForText(std::string_view text, std::chrono::milliseconds timeout = kPatience);
  // Polls until `condition` holds for the screen; false after `timeout`.
  bool waitUntil(const std::function<bool(const VirtualScreen&)>& condition,
                 std::chrono::milliseconds timeout = kPatience);

  // The screen, after reading what is pending.
  const VirtualScreen& screen();
  // The screen's rows as text (trailing blanks removed), after reading what is pending.
  std::vector<std::string> rows();
  // All rows joined with line feeds; handy in failure messages.
  std::string screenText();
  // Whether the alternate screen is shown now.
  bool altScreen();

  // Resizes the terminal: the kernel sends SIGWINCH to the program.
  void resize(int width, int height);
  // Sends `signal` to the program.
  void signal(int signal);
  // Closes the terminal, as closing its window does: the kernel hangs up the
  // program's session. Only waitExit and output() make sense afterwards.
  void hangUp();

  // Waits for the program to end, reading its output meanwhile; the raw wait
  // status (use WIFEXITED, WEXITSTATUS, WIFSIGNALED, WTERMSIG), or nothing
  // after `timeout`.
  std::optional<int> waitExit(std::chrono::milliseconds timeout = kPatience);
  // The same without reading the terminal, as a terminal that has stopped
  // reading would: what the program writes meanwhile stays unread.
  std::optional<int> waitExitUnread(std::chrono::milliseconds timeout = kPatience);
  // Waits until the program is stopped (SIGTSTP, SIGSTOP), reading its output
  // meanwhile; false after `timeout` or when it ended.
  bool waitStopped(std::chrono::milliseconds timeout = kPatience);

  // The terminal settings the program found at start.
  const termios& initialSettings() const { return initial_; }
  // The terminal settings now.
  termios settings() const;

  // Every byte the program wrote so far.
  const std::string& output() const { return output_; }
  // Bytes written after the alternate screen was last left: all of the output
  // when it was never entered, nothing while it is still shown.
  std::string normalScreenOutput() const;
  // The same as plain text: escape sequences and carriage returns removed.
  std::string normalScreenText() const { return plainText(normalScreenOutput()); }

 private:
  void reap(int status);

  int master_ = -1;
  pid_t pid_ = -1;     // the program
  pid_t child_ = -1;   // our child: the program, or its parent under job control
  std::optional<int> status_;
  termios initial_{};
  std::string output_;
  VirtualScreen screen_;
};

// Whether two terminal settings are the same in every flag, control
// character and speed.
bool sameSettings(const termios& a, const termios& b);
// A readable summary of `t` for failure messages.
std::string describe(const termios& t);

}  // namespace testsupport
