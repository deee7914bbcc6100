/*
 * Runs a program on a fresh pseudo-terminal for end-to-end tests, keeping both a raw byte log and
 * a VirtualScreen of everything it writes. The constructor forks a child that becomes a session
 * leader whose controlling terminal and standard streams are the terminal's slave. Under job
 * control, that child forks again and waits on the program as a foreground job, sending its pid
 * back through a pipe. Every read from the master goes through pump, which appends to output_,
 * feeds screen_ and writes the emulator's replies back, and the waits and screen accessors call it
 * so that the screen is current. Once waitpid reports the child, status_ is set; after that,
 * signal and the destructor's kill do nothing.
 */
#include "support/pty_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

// errno is read when the exception is built, so this must be called right after the failing call,
// before anything else can change errno.
std::runtime_error failure(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// The pointers point into the strings' own buffers, with a trailing null as execve needs, so
// `strings` must outlive the result and must not change size.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Only async-signal-safe calls: the test process may have threads.
[[noreturn]] void childFails(const char* what) {
  // Writes the message, the reason and a CR LF to standard error, which is the terminal by now.
  // _exit with 127 skips the atexit handlers and stdio buffers copied from the test process.
  const char* reason = std::strerror(errno);
  [[maybe_unused]] ssize_t n = ::write(2, what, std::strlen(what));
  n = ::write(2, reason, std::strlen(reason));
  n = ::write(2, "\r\n", 2);
  ::_exit(127);
}

}  // namespace

PtyProcess::PtyProcess(const LaunchOptions& options) : screen_(options.width, options.height) {
  if (options.argv.empty()) throw std::runtime_error("PtyProcess: no program to run");
  // O_NOCTTY keeps the test process from taking the terminal as its own controlling terminal.
  // O_CLOEXEC closes the master in the child at execve.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) throw failure("posix_openpt");
  char name[128];
  // The slave cannot be opened before grantpt and unlockpt. ptsname_r gives the slave's path,
  // which the child opens after fork.
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    throw failure("preparing the pseudo-terminal");
  }
  // The size is set before fork so the program finds it at start. initial_ is read just after,
  // before the program can change any setting.
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(options.width);
  ws.ws_row = static_cast<unsigned short>(options.height);
  ::ioctl(master_, TIOCSWINSZ, &ws);
  ::tcgetattr(master_, &initial_);

  std::vector<std::string> argv = options.argv;
  std::vector<std::string> env = options.environment;
  std::vector<char*> argvPointers = pointers(argv);
  std::vector<char*> envPointers = pointers(env);
  char** envp = options.environment.empty() ? environ : envPointers.data();
  // Everything execve needs is built before fork, so the child does not have to allocate between
  // fork and execve.
  const char* directory = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();

  // Under job control the program's pid comes back through this pipe.
  int report[2] = {-1, -1};
  // The pipe exists only under job control. Its ends close at exec, so if the job never starts,
  // every write end closes and the parent's read gets 0 bytes.
  if (options.jobControl && ::pipe2(report, O_CLOEXEC) != 0) {
    ::close(master_);
    throw failure("pipe2");
  }

  child_ = ::fork();
  if (child_ < 0) {
    ::close(master_);
    throw failure("fork");
  }
  if (child_ == 0) {
    ::setsid();
    const int slave = ::open(name, O_RDWR);
    if (slave < 0) childFails("cannot open the pseudo-terminal: ");
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    // If the slave already got descriptor 0, 1 or 2, dup2 onto itself did nothing, and closing it
    // would lose that stream.
    if (slave > 2) ::close(slave);
    // Ignored dispositions and the signal mask survive execve, so both are reset, and the program
    // starts as it would from a plain shell.
    for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A program killed by a signal during a test then leaves no core file.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (options.jobControl) {
      // The program becomes a grandchild, while this process stays its parent in the same session,
      // so the program's process group is not orphaned.
      const pid_t job = ::fork();
      if (job < 0) childFails("cannot start the job: ");
      // SIGTTOU is ignored around tcsetpgrp because the new group is still in the background when
      // it calls it, and the call would otherwise stop the job. setpgid runs in both processes, so
      // the group exists whichever side runs first.
      if (job == 0) {
        // A group of its own in the foreground, as a shell starts a job.
        ::setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(0, ::getpid());
        ::signal(SIGTTOU, SIG_DFL);
      } else {
        ::signal(SIGHUP, SIG_IGN);  // a closed terminal is the job's to hear
        ::setpgid(job, job);
        // The pid the test process is blocked waiting for; once it is sent, this process only
        // waits on the job.
        [[maybe_unused]] ssize_t n = ::write(report[1], &job, sizeof job);
        int status = 0;
        while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        // If the job died of a signal, the same signal is raised here, so that waitExit, which
        // waits on this process, sees it. Otherwise this process exits with the job's exit code,
        // or 127.
        if (WIFSIGNALED(status)) ::kill(::getpid(), WTERMSIG(status));
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
      }
    }
    // Only the program's process gets here: under job control the middle process has already
    // exited above.
    if (directory != nullptr && ::chdir(directory) != 0) childFails("cannot change directory: ");
    ::execve(argvPointers[0], argvPointers.data(), envp);
    // execve returns only on failure, so reaching this line means the program could not run; the
    // child then exits with 127.
    childFails("cannot run the program: ");
  }
  pid_ = child_;
  if (options.jobControl) {
    ::close(report[1]);
    pid_t job = -1;
    ssize_t n;
    // Blocks until the middle process writes the pid, or until every write end is closed because
    // it failed, which gives 0 bytes.
    while ((n = ::read(report[0], &job, sizeof job)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // A short read means the job never started, so the middle process is killed and reaped before
    // throwing.
    if (n != sizeof job) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
      ::close(master_);
      throw std::runtime_error("PtyProcess: the job did not start");
    }
    pid_ = job;
  }
}

// Under job control the program is not our child, so both processes are killed; only child_ can be
// reaped here.
PtyProcess::~PtyProcess() {
  if (!status_) {
    ::kill(pid_, SIGKILL);
    if (child_ != pid_) ::kill(child_, SIGKILL);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // master_ is -1 after hangUp.
  if (master_ >= 0) ::close(master_);
}

void PtyProcess::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pump(10ms);  // the program is not reading: let its output drain
      continue;
    }
    // A result of 0 is treated as a failure too, so the loop cannot spin without progress.
    if (n <= 0) throw failure("writing to the pseudo-terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// poll only reports readiness here, so the bytes stay in the kernel's buffer for a later pump.
bool PtyProcess::waitUnread(std::chrono::milliseconds timeout) {
  pollfd p{master_, POLLIN, 0};
  int ready;
  while ((ready = ::poll(&p, 1, static_cast<int>(timeout.count()))) < 0 && errno == EINTR) {
  }
  // A hang-up reported without POLLIN counts as nothing unread.
  return ready > 0 && (p.revents & POLLIN);
}

void PtyProcess::pump(std::chrono::milliseconds wait) {
  // Only the first poll waits `wait`; after the first read the timeout drops to 0, so the loop
  // drains what is pending and returns as soon as the buffer is empty.
  int timeout = static_cast<int>(wait.count());
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(p.revents & POLLIN)) return;
    char buffer[8192];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return;  // EIO once the program and its children closed the terminal
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    output_.append(bytes);
    screen_.feed(bytes);
    // Replies the screen queued in answer to these bytes go back to the program as terminal input.
    const std::string replies = screen_.takeReplies();
    if (!replies.empty()) [[maybe_unused]] ssize_t w = ::write(master_, replies.data(), replies.size());
    timeout = 0;
  }
}

// The condition is checked after every pump and before the deadline, so it gets one last check
// even when the timeout has already passed.
bool PtyProcess::waitUntil(const std::function<bool(const VirtualScreen&)>& condition,
                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pump(20ms);
    if (condition(screen_)) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
}

bool PtyProcess::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return waitUntil([text](const VirtualScreen& s) { return s.contains(text); }, timeout);
}

const VirtualScreen& PtyProcess::screen() {
  // With its default of 0ms, pump only takes what is already pending and does not wait.
  pump();
  return screen_;
}

std::vector<std::string> PtyProcess::rows() { return screen().rows(); }

std::string PtyProcess::screenText() { return screen().text(); }

bool PtyProcess::altScreen() { return screen().altScreen(); }

void PtyProcess::resize(int width, int height) {
  // Pending bytes are read first so they are drawn at the old size. The emulator is resized before
  // the ioctl, so the program's redraw after SIGWINCH lands on a screen of the new size.
  pump();
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(width);
  ws.ws_row = static_cast<unsigned short>(height);
  screen_.resize(width, height);
  if (::ioctl(master_, TIOCSWINSZ, &ws) != 0) throw failure("TIOCSWINSZ");
}

void PtyProcess::signal(int signal) {
  // After the child has been reaped the call does nothing, so no signal goes to a pid that may
  // have been reused.
  if (!status_ && ::kill(pid_, signal) != 0) throw failure("kill");
}

void PtyProcess::hangUp() {
  pump();
  ::close(master_);
  // poll ignores a negative descriptor, so pump then simply waits out its timeout and reads
  // nothing.
  master_ = -1;  // polls on it now wait and read nothing
}

void PtyProcess::reap(int status) {
  status_ = status;
  // Read what is left; it ends when the program's side is closed.
  for (;;) {
    const std::size_t before = output_.size();
    pump(100ms);
    if (output_.size() == before) return;
  }
}

std::optional<int> PtyProcess::waitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    // child_ is the middle process under job control, and its status mirrors the program's.
    // Pumping between checks keeps the program from blocking on a full terminal.
    const pid_t done = ::waitpid(child_, &status, WNOHANG);
    if (done == child_) {
      reap(status);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    pump(20ms);
  }
  return status_;
}

std::optional<int> PtyProcess::waitExitUnread(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    if (::waitpid(child_, &status, WNOHANG) == child_) {
      status_ = status;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    // The program can fill the terminal's buffer and block, since nothing reads it here.
    std::this_thread::sleep_for(20ms);
  }
  return status_;
}

bool PtyProcess::waitStopped(std::chrono::milliseconds timeout) {
  // The state letter after the command's closing parenthesis: T when stopped.
  auto state = [this] {
    // The line looks like "1234 (name) T ...". rfind finds the last ')', which works even when the
    // command name holds ')' or spaces, and the state is two bytes after it. A missing file gives
    // '?'.
    const std::string stat = readFile("/proc/" + std::to_string(pid_) + "/stat").value_or("");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
  };
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    const char now = state();
    if (now == 'T') return true;
    // '?' means the process is gone; 'Z' means it ended but is not yet reaped. Neither can be
    // stopped.
    if (now == '?' || now == 'Z') return false;
    if (std::chrono::steady_clock::now() > deadline) return false;
    pump(20ms);
  }
  return false;
}

termios PtyProcess::settings() const {
  // On Linux the master reports the settings of the terminal's program side.
  termios t{};
  // This throws after hangUp, when master_ is -1.
  if (::tcgetattr(master_, &t) != 0) throw failure("tcgetattr");
  return t;
}

std::string PtyProcess::normalScreenOutput() const {
  constexpr std::string_view leave = "\x1b[?1049l";
  const std::size_t at = output_.rfind(leave);
  // Only the bytes after the last ESC[?1049l are kept. If the alternate screen was entered and
  // never left, the result is empty.
  if (at != std::string::npos) return output_.substr(at + leave.size());
  if (output_.find("\x1b[?1049h") != std::string::npos) return {};
  return output_;
}

bool sameSettings(const termios& a, const termios& b) {
  // Compares the named fields one by one rather than the whole struct, so padding and other
  // members do not count. Speeds are read through cfget*.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describe(const termios& t) {
  char text[160];
  // VMIN and VTIME are shown because they decide when read returns in non-canonical mode. snprintf
  // cuts the text short rather than overflow `text`.
  std::snprintf(text, sizeof text, "iflag=%#x oflag=%#x cflag=%#x lflag=%#x vmin=%d vtime=%d",
                static_cast<unsigned>(t.c_iflag), static_cast<unsigned>(t.c_oflag), static_cast<unsigned>(t.c_cflag),
                static_cast<unsigned>(t.c_lflag), t.c_cc[VMIN], t.c_cc[VTIME]);
  return text;
}

}  // namespace testsupport
