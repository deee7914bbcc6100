/*
 * Turns the ways a child process can fail into the fixed failure texts the backend reports.
 * failureOf reads a waitpid status as either an exit code or a terminating signal, and names the
 * signal through signalName's own table. startFailure phrases the error number from a program that
 * could not be started. Each ProcessError carries its text, and an exit status only when the child
 * actually exited with one.
 */
#include "backend/wait_status.hpp"

#include <sys/wait.h>

#include <csignal>

#include "base/errno_text.hpp"
#include "base/strings.hpp"

namespace backend {

std::string signalName(int signal) {
  // Our own table rather than strsignal(): the texts reach the backend script
  // and must not change with the C library or the locale.
  switch (signal) {
    case SIGHUP: return "hangup";
    case SIGINT: return "interrupt";
    case SIGQUIT: return "quit";
    case SIGILL: return "illegal instruction";
    case SIGTRAP: return "trace/breakpoint trap";
    case SIGABRT: return "aborted";
    case SIGBUS: return "bus error";
    case SIGFPE: return "floating point exception";
    case SIGKILL: return "killed";
    case SIGUSR1: return "user defined signal 1";
    case SIGSEGV: return "segmentation fault";
    case SIGUSR2: return "user defined signal 2";
    case SIGPIPE: return "broken pipe";
    case SIGALRM: return "alarm clock";
    case SIGTERM: return "terminated";
#ifdef SIGSTKFLT
    case SIGSTKFLT: return "stack fault";
#endif
    case SIGCHLD: return "child exited";
    case SIGCONT: return "continued";
    case SIGSTOP: return "stopped (signal)";
    case SIGTSTP: return "stopped";
    case SIGTTIN: return "stopped (tty input)";
    case SIGTTOU: return "stopped (tty output)";
    case SIGURG: return "urgent I/O condition";
    case SIGXCPU: return "CPU time limit exceeded";
    case SIGXFSZ: return "file size limit exceeded";
    case SIGVTALRM: return "virtual timer expired";
    case SIGPROF: return "profiling timer expired";
    case SIGWINCH: return "window changed";
    case SIGIO: return "I/O possible";
#ifdef SIGPWR
    case SIGPWR: return "power failure";
#endif
    case SIGSYS: return "bad system call";
    // Any number without a case here, including SIGSTKFLT or SIGPWR where the platform lacks them,
    // gets a generic text: 99 gives "signal 99".
    default: return "signal " + std::to_string(signal);
  }
}

std::optional<ProcessError> failureOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    const int status = WEXITSTATUS(waitStatus);
    // Exit status 0 counts as success, so callers read an empty optional as "no failure".
    if (status == 0) return std::nullopt;
    // Exit 3 gives "exit status 3", with 3 kept as the status.
    return ProcessError{"exit status " + std::to_string(status), status};
  }
  // A child killed by SIGKILL gives "signal: killed" and no status, since it never exited.
  if (WIFSIGNALED(waitStatus)) return ProcessError{"signal: " + signalName(WTERMSIG(waitStatus)), {}};
  // A status that is neither an exit nor a termination, such as a stop, keeps only its raw number
  // in the text.
  return ProcessError{"unexpected wait status " + std::to_string(waitStatus), {}};
}

ProcessError startFailure(const std::string& program, int error) {
  const std::string quoted = "exec: \"" + program + "\": ";
  // The PATH search reports a name that no PATH entry holds as ENOENT.
  if (error == ENOENT && program.find('/') == std::string::npos)
    return {quoted + "executable file not found in $PATH", {}};
  // Any other error takes the system's reason with its first letter lowered, so "Permission
  // denied" reads "permission denied" after the quoted program.
  std::string reason = base::errnoText(error);
  // Guards an empty reason, where index 0 would not exist.
  if (!reason.empty()) reason[0] = base::lowerAscii(reason[0]);
  return {quoted + reason, {}};
}

}  // namespace backend
