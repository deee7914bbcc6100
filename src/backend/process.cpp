#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend/backend.hpp"
#include "backend/wait_status.hpp"

extern char** environ;

namespace backend {
namespace {

// Owns one file descriptor.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Keeps our descriptors off 0, 1 and 2: when one of the standard streams is
// closed, a new pipe may land there, and the child's dup2 onto the standard
// numbers would then clobber it.
bool moveAboveStandard(Descriptor& d) {
  if (d.get() > 2) return true;
  const int moved = ::fcntl(d.get(), F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return false;
  d.reset(moved);
  return true;
}

struct Pipe {
  Descriptor read, write;
};

// Both ends close-on-exec from birth, so a child spawned by another thread at
// the same moment cannot inherit them.
std::optional<int> makePipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  p.read.reset(fds[0]);
  p.write.reset(fds[1]);
  if (!moveAboveStandard(p.read) || !moveAboveStandard(p.write)) return errno;
  return std::nullopt;
}

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  // glibc's dup2 action clears close-on-exec on the target only: the source
  // stays close-on-exec and vanishes at exec.
  void dup2(int from, int to) { ::posix_spawn_file_actions_adddup2(&actions_, from, to); }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

enum class Group { own, ours };

// Spawns `command` through PATH with default signal dispositions and an empty
// signal mask. Returns the child's pid, or fills `error`.
pid_t spawn(const CommandLine& command, const FileActions* actions, Group group, int& error) {
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (group == Group::own) {
    flags |= POSIX_SPAWN_SETPGROUP;
    ::posix_spawnattr_setpgroup(&attributes, 0);
  }
  ::posix_spawnattr_setflags(&attributes, flags);
  // What we ignore or block (SIGINT while a step runs, SIGPIPE for the
  // terminal, signals a job thread masks) is none of the child's business.
  // SIGHUP stays as inherited, so running under nohup keeps its meaning.
  sigset_t defaults;
  ::sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH,
                     SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ})
    ::sigaddset(&defaults, signal);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t empty;
  ::sigemptyset(&empty);
  ::posix_spawnattr_setsigmask(&attributes, &empty);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const std::string& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  error = ::posix_spawnp(&pid, command.program.c_str(), actions ? actions->get() : nullptr, &attributes,
                         argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  return error == 0 ? pid : -1;
}

// The process groups of the captured children that are still running. A group
// stays here until its leader has ended but is not yet reaped, so its number
// cannot have been handed to an unrelated process when we signal it.
struct Registry {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<pid_t> groups;
};

Registry& registry() {
  // Never destroyed: a detached job thread may still be in capture() while
  // the program exits.
  static Registry* instance = new Registry;
  return *instance;
}

// Reads both pipes until each reports its end; poll keeps a child that fills
// one pipe while we block on the other from deadlocking us.
constexpr std::size_t kBigOutput = std::size_t{8} << 20;

void drain(Descriptor& output, Descriptor& errors, std::string& kept) {
  char buffer[65536];
  pollfd fds[2] = {{output.get(), POLLIN, 0}, {errors.get(), POLLIN, 0}};
  int open = errors.valid() ? 2 : 1;
  if (!errors.valid()) fds[1].fd = -1;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
        continue;
      }
      if (i == 0) {
        // Once the output is past one buffer, room for several megabytes is
        // taken at once: the pages are only backed once written, and the
        // output is not copied again and again into ever larger blocks, each
        // copy touching fresh memory.
        const std::size_t size = kept.size() + static_cast<std::size_t>(n);
        if (size > sizeof buffer && kept.capacity() < kBigOutput) kept.reserve(kBigOutput);
        kept.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
}

// Waits for `pid`, retrying on EINTR. Returns the wait status, or fills `error`.
int reap(pid_t pid, int& error) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = errno;
      return 0;
    }
  }
  error = 0;
  return status;
}

std::optional<ProcessError> waitFailure(int error) {
  return ProcessError{std::string("wait: ") + std::strerror(error), {}};
}

}  // namespace

Captured capture(const CommandLine& command, Capture how) {
  Captured result;
  Descriptor null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!null.valid() || !moveAboveStandard(null)) {
    result.error = ProcessError{std::string("open /dev/null: ") + std::strerror(errno), {}};
    return result;
  }
  Pipe output, errors;
  if (auto error = makePipe(output)) {
    result.error = ProcessError{std::string("pipe: ") + std::strerror(*error), {}};
    return result;
  }
  if (how == Capture::standardOutput) {
    if (auto error = makePipe(errors)) {
      result.error = ProcessError{std::string("pipe: ") + std::strerror(*error), {}};
      return result;
    }
  }
  FileActions actions;
  actions.dup2(null.get(), 0);
  actions.dup2(output.write.get(), 1);
  // One pipe for both streams keeps them in the order the child wrote them.
  actions.dup2(how == Capture::combined ? output.write.get() : errors.write.get(), 2);

  Registry& reg = registry();
  pid_t pid;
  int spawnError = 0;
  {
    // Registered under the same lock as the spawn, so endCapturedChildren
    // never misses a child that has already started.
    std::lock_guard lock(reg.mutex);
    pid = spawn(command, &actions, Group::own, spawnError);
    if (pid > 0) reg.groups.insert(pid);
  }
  if (pid <= 0) {
    result.error = startFailure(command.program, spawnError);
    return result;
  }
  null.reset();
  output.write.reset();
  errors.write.reset();

  drain(output.read, errors.read, result.output);

  // Wait without reaping, so the group number stays ours until it leaves the
  // registry.
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(reg.mutex);
    reg.groups.erase(pid);
  }
  reg.changed.notify_all();

  int waitError = 0;
  const int status = reap(pid, waitError);
  result.error = waitError != 0 ? waitFailure(waitError) : failureOf(status);
  return result;
}

void endCapturedChildren() {
  Registry& reg = registry();
  std::unique_lock lock(reg.mutex);
  const std::set<pid_t> signalled = reg.groups;
  for (pid_t group : signalled) ::kill(-group, SIGTERM);
  // A short grace to let the backend script clean up, then no more asking.
  const auto gone = [&] {
    for (pid_t group : signalled)
      if (reg.groups.count(group) != 0) return false;
    return true;
  };
  if (reg.changed.wait_for(lock, std::chrono::milliseconds(500), gone)) return;
  for (pid_t group : signalled)
    if (reg.groups.count(group) != 0) ::kill(-group, SIGKILL);
}

std::optional<ProcessError> runAttached(const CommandLine& command) {
  // One step at a time: the saved dispositions belong to one run.
  static std::mutex attached;
  std::lock_guard lock(attached);
  // Our own lines must reach the terminal before the step's.
  std::fflush(stdout);

  // As system(3) does: a Ctrl+C at the terminal is meant for the step, and we
  // still have its outcome to report.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  struct sigaction oldInterrupt {}, oldQuit {};
  ::sigaction(SIGINT, &ignore, &oldInterrupt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);

  int error = 0;
  const pid_t pid = spawn(command, nullptr, Group::ours, error);
  std::optional<ProcessError> failure;
  if (pid <= 0) {
    failure = startFailure(command.program, error);
  } else {
    const int status = reap(pid, error);
    failure = error != 0 ? waitFailure(error) : failureOf(status);
  }

  ::sigaction(SIGINT, &oldInterrupt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  return failure;
}

}  // namespace backend
