#include "backend/spawn.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

extern char** environ;

namespace backend::detail {

namespace {

// Everything the child needs, prepared by the parent: between vfork and exec
// the child shares our memory and may only make async-signal-safe calls.
struct ChildPlan {
  const std::vector<const char*>* candidates;
  char* const* argv;
  char* const* envp;
  const SpawnSetup* setup;
  const sigset_t* resetToDefault;
  pid_t parent;
  int errorPipe;
};

[[noreturn]] void reportAndExit(int errorPipe, int error) {
  [[maybe_unused]] const ssize_t n = ::write(errorPipe, &error, sizeof error);
  ::_exit(127);
}

[[noreturn]] void runChild(const ChildPlan& plan) {
  // Our handlers must not run in the child (it shares our memory), and what we
  // ignore or block is none of its business. SIGHUP keeps an inherited
  // SIG_IGN, so running under nohup keeps its meaning.
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    struct sigaction current;
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    const bool handled = (current.sa_flags & SA_SIGINFO) != 0 ||
                         (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
    if (handled || ::sigismember(plan.resetToDefault, signal) == 1) {
      struct sigaction byDefault;
      byDefault.sa_handler = SIG_DFL;
      byDefault.sa_flags = 0;
      ::sigemptyset(&byDefault.sa_mask);
      ::sigaction(signal, &byDefault, nullptr);
    }
  }
  const SpawnSetup& setup = *plan.setup;
  if (setup.ownSession && ::setsid() < 0) reportAndExit(plan.errorPipe, errno);
  if (setup.dieWithParent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) reportAndExit(plan.errorPipe, errno);
    // The parent may have died before the line above took effect.
    if (::getppid() != plan.parent) ::_exit(127);
  }
  for (const auto& [from, to] : setup.redirect) {
    // dup2 onto itself would keep close-on-exec set.
    const int done = from == to ? ::fcntl(to, F_SETFD, 0) : ::dup2(from, to);
    if (done < 0) reportAndExit(plan.errorPipe, errno);
  }
  if (setup.controllingTerminal && ::ioctl(0, TIOCSCTTY, 0) < 0) reportAndExit(plan.errorPipe, errno);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  // As a PATH search does: a candidate that is missing or not allowed is
  // skipped; any other failure ends the search.
  int error = ENOENT;
  bool denied = false;
  for (const char* candidate : *plan.candidates) {
    ::execve(candidate, plan.argv, plan.envp);
    error = errno;
    if (error == EACCES) {
      denied = true;
      continue;
    }
    if (error == ENOENT || error == ENOTDIR || error == ESTALE || error == ENODEV || error == ETIMEDOUT) continue;
    reportAndExit(plan.errorPipe, error);
  }
  reportAndExit(plan.errorPipe, denied ? EACCES : error);
}

// vfork rather than fork: no copy of our page tables, however much the wizard
// holds in memory. Only the returned pid is used after the call.
__attribute__((noinline)) pid_t startChild(const ChildPlan& plan) {
  const pid_t pid = ::vfork();
  if (pid == 0) runChild(plan);
  return pid;
}

}  // namespace

std::vector<std::string> candidatesFor(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/bin:/usr/bin";
  std::vector<std::string> candidates;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty entry is the working directory.
    candidates.push_back((dir.empty() ? std::string(".") : dir) + "/" + program);
    if (end == std::string::npos) return candidates;
    start = end + 1;
  }
}

std::optional<int> openNull(base::Descriptor& null) {
  null.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!null.valid() || !base::moveAboveStandard(null)) return errno;
  return std::nullopt;
}

std::pair<pid_t, int> spawn(const CommandLine& command, const SpawnSetup& setup) {
  const std::vector<std::string> candidates = candidatesFor(command.program);
  std::vector<const char*> candidatePointers;
  for (const std::string& candidate : candidates) candidatePointers.push_back(candidate.c_str());
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const std::string& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Our environment, each variable the command sets put in its place.
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const bool replaced = std::any_of(command.environment.begin(), command.environment.end(),
                                      [&](const std::string& set) {
                                        const std::size_t name = set.find('=');
                                        return name != std::string::npos && entry.starts_with(set.substr(0, name + 1));
                                      });
    if (!replaced) envp.push_back(*e);
  }
  for (const std::string& set : command.environment) envp.push_back(const_cast<char*>(set.c_str()));
  envp.push_back(nullptr);

  sigset_t resetToDefault;
  ::sigemptyset(&resetToDefault);
  for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH,
                     SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ})
    ::sigaddset(&resetToDefault, signal);

  // The child tells why its exec failed through this pipe; a successful exec
  // closes it.
  base::Result<base::Pipe> madePipe = makePipe();
  if (!madePipe) return {-1, madePipe.error().number};
  base::Pipe errors = std::move(madePipe).value();

  const ChildPlan plan{&candidatePointers, argv.data(), envp.data(), &setup, &resetToDefault, ::getpid(),
                       errors.write.get()};
  // No handler of ours may run in the child before it has reset them.
  sigset_t all, previous;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = startChild(plan);
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errors.write.reset();
  if (pid < 0) return {-1, forkError};

  int childError = 0;
  ssize_t n;
  while ((n = ::read(errors.read.get(), &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof childError)) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {-1, childError};
  }
  return {pid, 0};
}

}  // namespace backend::detail
