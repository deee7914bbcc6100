// Workflow steps: on a pseudo-terminal relayed to the user's, or on pipes
// copied to our own streams; either way we see every byte they write.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "backend/backend.hpp"
#include "backend/child_wait.hpp"
#include "backend/processes.hpp"
#include "backend/relay.hpp"
#include "backend/spawn.hpp"
#include "backend/wait_status.hpp"
#include "base/caught_signals.hpp"
#include "base/errno_text.hpp"
#include "base/write_all.hpp"

namespace backend {
namespace {

using detail::Clock;

// How long a workflow step has to end after we passed a termination on.
constexpr std::chrono::seconds kStepGrace{3};
constexpr std::size_t kChunk = 65536;

// Writes all of `bytes` to `fd`, waiting for room when it is non-blocking. A
// destination that is gone takes nothing more; the step goes on regardless.
void passOn(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const base::Written written = base::writeAll(fd, bytes);
    if (!base::wouldBlock(written.error)) return;
    bytes.remove_prefix(written.count);
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, -1);
  }
}

// Bytes waiting to be read.
std::size_t pending(int fd) {
  int bytes = 0;
  if (fd < 0 || ::ioctl(fd, FIONREAD, &bytes) != 0 || bytes < 0) return 0;
  return static_cast<std::size_t>(bytes);
}

// The step and everything below it that still runs.
std::vector<pid_t> stepTree(pid_t pid) {
  std::vector<pid_t> all = detail::livingDescendants(pid, detail::processTable());
  if (!detail::hasEnded(pid)) all.push_back(pid);
  return all;
}

void signalTree(pid_t pid, int signal) {
  for (pid_t each : stepTree(pid)) ::kill(each, signal);
}

// One source of the step's output: the pseudo-terminal, or one of two pipes.
struct Source {
  base::Descriptor from;
  int to = -1;
  bool errors = false;
  // Non-blocking, and read again until it has nothing more: a
  // pseudo-terminal gives a few KiB a read, and each read passed on alone
  // would cost a write to the terminal and one to the transcript.
  bool drains = false;
  std::size_t owed = 0;  // what it held when the step was seen to end
};

// One running step, from the spawn to the reaped child.
class StepRun {
 public:
  StepRun(pid_t pid, const StepStreams& streams, int cancel)
      : pid_(pid), pidfd_(detail::openPidDescriptor(pid)), streams_(streams), cancel_(cancel) {}

  void addSource(base::Descriptor from, int to, bool errors, bool drains) {
    sources_.push_back(Source{std::move(from), to, errors, drains, 0});
  }
  // The pseudo-terminal's master, written with the keys; it is also the first
  // source, and is closed with it.
  void relayKeys(int master) { master_ = master; }

  // Passes output and keys on until the step has ended and its output is
  // drained, or the grace after its end is over.
  void pump() {
    std::array<char, kChunk> buffer;
    std::optional<Clock::time_point> endedAt;
    bool keysOpen = streams_.relay && streams_.relay->keys >= 0;
    // Whether the step may have ended since we last looked: with a process
    // descriptor, only once it says so.
    bool mayHaveEnded = true;
    std::vector<pollfd> fds;
    for (;;) {
      if (!endedAt && mayHaveEnded && detail::hasEnded(pid_)) {
        endedAt = Clock::now();
        for (Source& s : sources_) s.owed = s.from.valid() ? pending(s.from.get()) : 0;
      }
      bool open = false, owed = false;
      for (const Source& s : sources_) {
        open = open || s.from.valid();
        owed = owed || (s.from.valid() && s.owed > 0);
      }
      if (endedAt && !open) return;
      int timeout = pidfd_.valid() ? -1 : detail::kFallbackPollMs;
      if (endedAt) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*endedAt + kStepDrainGrace - Clock::now());
        if (left.count() <= 0 && !owed) return;
        timeout = static_cast<int>(std::max<long long>(left.count(), 0));
      }
      if (killAt_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*killAt_ - Clock::now()).count();
        const int toKill = static_cast<int>(std::max<long long>(left, 0));
        timeout = timeout < 0 ? toKill : std::min(timeout, toKill);
      }

      fds.clear();
      for (const Source& s : sources_) fds.push_back({s.from.valid() ? s.from.get() : -1, POLLIN, 0});
      const std::size_t keysAt = fds.size();
      const bool stepSide = master_ >= 0 && sources_.front().from.valid();
      if (!stepSide) keys_.clear();
      fds.push_back({stepSide && keysOpen && keys_.size() < kChunk ? streams_.relay->keys : -1, POLLIN, 0});
      const std::size_t roomAt = fds.size();
      fds.push_back({stepSide && !keys_.empty() ? master_ : -1, POLLOUT, 0});
      const std::size_t cancelAt = fds.size();
      fds.push_back({cancel_, POLLIN, 0});
      const std::size_t endAt = fds.size();
      fds.push_back({endedAt ? -1 : pidfd_.get(), POLLIN, 0});
      if (::poll(fds.data(), fds.size(), timeout) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      mayHaveEnded = !pidfd_.valid() || fds[endAt].revents != 0;

      for (std::size_t i = 0; i < sources_.size(); ++i) {
        Source& s = sources_[i];
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        std::size_t got = 0;
        bool ended = false;
        do {
          const ssize_t n = ::read(s.from.get(), buffer.data() + got, buffer.size() - got);
          if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
          }
          // A pseudo-terminal says EIO once nothing holds its other side.
          ended = n == 0 || (errno != EINTR && errno != EAGAIN);
          break;
        } while (s.drains && got < buffer.size());
        if (got > 0) {
          const std::string_view bytes(buffer.data(), got);
          s.owed -= std::min(s.owed, bytes.size());
          passOn(s.to, bytes);
          if (streams_.seen) streams_.seen(bytes, s.errors);
        }
        if (ended) {
          s.from.reset();
          s.owed = 0;
        }
      }
      if (fds[keysAt].fd >= 0 && fds[keysAt].revents != 0) keysOpen = readKeys(buffer.data(), buffer.size());
      if (fds[roomAt].fd >= 0 && fds[roomAt].revents != 0) writeKeys();
      if (fds[cancelAt].revents != 0) takeSignals();
      if (killAt_ && Clock::now() >= *killAt_) {
        killAt_.reset();
        signalTree(pid_, SIGKILL);
      }
    }
  }

  std::optional<ProcessError> reap() {
    for (Source& s : sources_) s.from.reset();
    int error = 0;
    const int status = detail::reap(pid_, error);
    return error != 0 ? detail::waitFailure(error) : failureOf(status);
  }

 private:
  // Reads what was typed; returns false once the keys are gone.
  bool readKeys(char* buffer, std::size_t size) {
    const ssize_t n = ::read(streams_.relay->keys, buffer, size);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    std::string_view typed(buffer, static_cast<std::size_t>(n));
    // The suspend key stops the whole run rather than the step alone, which
    // in a session of its own could not stop: we would wait for it for good.
    for (std::size_t at; !typed.empty() && (at = detail::suspendAt(master_, typed)) != std::string_view::npos;) {
      keys_.append(typed.substr(0, at));
      typed.remove_prefix(at + 1);
      suspendRun();
    }
    keys_.append(typed);
    writeKeys();
    return true;
  }

  void writeKeys() {
    const base::Written written = base::writeAll(master_, keys_);
    keys_.erase(0, written.count);
    // A step side gone for good takes no keys: drop them.
    if (written.error != 0 && !base::wouldBlock(written.error)) keys_.clear();
  }

  void suspendRun() {
    signalTree(pid_, SIGSTOP);
    if (streams_.relay->suspend) streams_.relay->suspend();
    detail::copyWindowSize(streams_.relay->screen, master_);
    signalTree(pid_, SIGCONT);
  }

  void takeSignals() {
    for (;;) {
      pollfd p{cancel_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) return;
      const int signal = detail::takeCancel(cancel_);
      if (signal == 0) return;
      if (signal == SIGWINCH || signal == SIGCONT) {
        if (!streams_.relay) continue;
        if (signal == SIGCONT && streams_.relay->resumed) streams_.relay->resumed();
        detail::copyWindowSize(streams_.relay->screen, master_);
        continue;
      }
      // Passed on to the step and everything it started, then a few seconds
      // to wind down before nothing of it may run any more.
      signalTree(pid_, signal);
      if (!killAt_) killAt_ = Clock::now() + kStepGrace;
    }
  }

  pid_t pid_;
  base::Descriptor pidfd_;
  const StepStreams& streams_;
  int cancel_;
  std::vector<Source> sources_;
  int master_ = -1;
  std::string keys_;  // typed, not yet taken by the step
  std::optional<Clock::time_point> killAt_;
};

std::optional<ProcessError> setupFailure(const char* what, int error) {
  return ProcessError{std::string(what) + ": " + base::errnoText(error), {}};
}

}  // namespace

std::optional<ProcessError> runStep(const CommandLine& command, const StepStreams& streams, int cancel) {
  // One step at a time: the dispositions put aside belong to one run.
  static std::mutex one;
  std::lock_guard lock(one);
  // Our own lines must reach the user before the step's.
  std::fflush(stdout);
  std::fflush(stderr);

  detail::SpawnSetup setup;
  detail::PseudoTerminal pty;
  base::Pipe output, errors;
  if (streams.relay) {
    if (std::optional<int> error = detail::openPseudoTerminal(pty, streams.relay->modes, streams.relay->screen))
      return setupFailure("cannot open a pseudo-terminal", *error);
    const int slave = pty.slave.get();
    setup.redirect = {{slave, 0}, {slave, 1}, {slave, 2}};
    setup.ownSession = true;
    setup.controllingTerminal = true;
  } else {
    base::Result<base::Pipe> madeOutput = detail::makePipe();
    if (!madeOutput) return ProcessError{"pipe: " + madeOutput.error().text, {}};
    output = std::move(madeOutput).value();
    base::Result<base::Pipe> madeErrors = detail::makePipe();
    if (!madeErrors) return ProcessError{"pipe: " + madeErrors.error().text, {}};
    errors = std::move(madeErrors).value();
    setup.redirect = {{output.write.get(), 1}, {errors.write.get(), 2}};
  }
  // As system(3) does: a Ctrl+C is meant for the step (on a relay it reaches
  // the step's terminal as a key, so one sent to us alone is not the user's),
  // and we still have its outcome to report.
  const base::IgnoredSignals interrupts({SIGINT, SIGQUIT});

  const std::pair<pid_t, int> started = detail::spawn(command, setup);
  // Once the step has it, only the step holds its side: its end is ours to see.
  pty.slave.reset();
  output.write.reset();
  errors.write.reset();
  if (started.first <= 0) return startFailure(command.program, started.second);

  StepRun run(started.first, streams, cancel);
  if (streams.relay) {
    const int master = pty.master.get();
    run.addSource(std::move(pty.master), streams.relay->screen, false, true);
    run.relayKeys(master);
  } else {
    run.addSource(std::move(output.read), streams.output, false, false);
    run.addSource(std::move(errors.read), streams.errors, true, false);
  }
  run.pump();
  return run.reap();
}

}  // namespace backend
