// Captured runs: the backend's queries, read whole through pipes.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend/backend.hpp"
#include "backend/child_wait.hpp"
#include "backend/processes.hpp"
#include "backend/spawn.hpp"
#include "backend/wait_status.hpp"
#include "base/errno_text.hpp"

namespace backend {
namespace {

using base::Descriptor;
using base::Pipe;
using detail::awaitEnd;
using detail::Clock;
using detail::hasEnded;
using detail::kFallbackPollMs;
using detail::takeCancel;

// How long a captured run's pipe may stay open once the backend itself has
// exited: long enough for what it wrote to arrive, short enough that a
// daemon it left behind holding the pipe does not keep the screen loading.
constexpr std::chrono::milliseconds kExitGrace{500};
// How much of a catalogue run's standard error is kept: its tail is all that
// is ever shown.
constexpr std::size_t kErrorTail = 64 * 1024;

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

// Bytes waiting to be read in a pipe.
std::size_t pending(const Descriptor& pipe) {
  int bytes = 0;
  if (!pipe.valid() || ::ioctl(pipe.get(), FIONREAD, &bytes) != 0 || bytes < 0) return 0;
  return static_cast<std::size_t>(bytes);
}

constexpr std::size_t kReadBuffer = 65536;

enum class Kept { ok, overLimit, outOfMemory };

// Appends to the output, never past `limit`. Once past one buffer, room up to
// the limit is taken at once: its pages are only backed once written, so the
// memory used is what was printed, and the output is never copied into ever
// larger blocks, old and new held at once.
Kept keepOutput(std::string& kept, const char* bytes, std::size_t n, std::size_t limit) {
  if (n > limit - std::min(limit, kept.size())) return Kept::overLimit;
  try {
    if (kept.size() + n > kept.capacity() && kept.size() + n > kReadBuffer) {
      try {
        kept.reserve(limit);
      } catch (const std::bad_alloc&) {
        // No room for all of it at once: grow as usual, as far as memory goes.
      }
    }
    kept.append(bytes, n);
  } catch (const std::bad_alloc&) {
    return Kept::outOfMemory;
  }
  return Kept::ok;
}

// Up to this size an answer is copied into a block of its own size, so that
// one kept for long (a plan on the screen) holds no room it does not need.
// Above it the copy would double the peak; the room left over was never
// written, so it takes address space but no memory.
constexpr std::size_t kFitOutputUpTo = std::size_t{8} << 20;

void fitOutput(std::string& kept) {
  if (kept.size() > kFitOutputUpTo || kept.capacity() - kept.size() <= kReadBuffer) return;
  try {
    kept.shrink_to_fit();
  } catch (const std::bad_alloc&) {
  }
}

std::string sizeText(std::size_t bytes) {
  if (bytes != 0 && bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes != 0 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

void keepErrorTail(std::string& kept, const char* bytes, std::size_t n) {
  kept.append(bytes, n);
  if (kept.size() > 2 * kErrorTail) kept.erase(0, kept.size() - kErrorTail);
}

// One captured run, from the spawn to the reaped leader.
class CapturedRun {
 public:
  CapturedRun(pid_t pid, Descriptor output, Descriptor errors, int cancel, std::size_t limit,
              std::optional<Clock::time_point> deadline)
      : pid_(pid), pidfd_(detail::openPidDescriptor(pid)), output_(std::move(output)), errors_(std::move(errors)),
        cancel_(cancel), limit_(limit), deadline_(deadline) {}

  // Reads both pipes until they close and the backend has ended; or, once the
  // backend has ended, until the grace runs out; or until a cancel arrives, the
  // deadline passes, or the output cannot be kept. Polling both pipes keeps a child that fills one
  // while we block on the other from deadlocking us.
  Kept drain(Captured& result) {
    char buffer[kReadBuffer];
    std::optional<Clock::time_point> exitedAt;
    // What the backend had written when it was seen to end, still in the
    // pipes: read whatever the grace, so that none of its output is cut.
    std::size_t owed[2] = {0, 0};
    for (;;) {
      if (!exitedAt && hasEnded(pid_)) {
        exitedAt = Clock::now();
        owed[0] = pending(output_);
        owed[1] = pending(errors_);
      }
      if (exitedAt && !output_.valid() && !errors_.valid()) return Kept::ok;
      int timeout = -1;
      if (exitedAt) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*exitedAt + kExitGrace - Clock::now());
        if (left.count() <= 0 && owed[0] == 0 && owed[1] == 0) return Kept::ok;
        timeout = static_cast<int>(std::max<long long>(left.count(), 0));
      } else if (!pidfd_.valid()) {
        timeout = kFallbackPollMs;
      }
      if (deadline_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - Clock::now()).count();
        const int toDeadline = static_cast<int>(std::clamp<long long>(left, 0, 60000));
        timeout = timeout < 0 ? toDeadline : std::min(timeout, toDeadline);
      }
      pollfd fds[4] = {{output_.get(), POLLIN, 0},
                       {errors_.get(), POLLIN, 0},
                       {exitedAt ? -1 : pidfd_.get(), POLLIN, 0},
                       {cancel_, POLLIN, 0}};
      const int ready = ::poll(fds, 4, timeout);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return Kept::ok;
      }
      // Nothing more arrived within the grace, and nothing is owed that could.
      if (ready == 0 && exitedAt && Clock::now() >= *exitedAt + kExitGrace) return Kept::ok;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        Descriptor& pipe = i == 0 ? output_ : errors_;
        const ssize_t n = ::read(pipe.get(), buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
          pipe.reset();
          owed[i] = 0;
          continue;
        }
        const auto size = static_cast<std::size_t>(n);
        owed[i] -= std::min(owed[i], size);
        if (i == 0) {
          if (const Kept kept = keepOutput(result.output, buffer, size, limit_); kept != Kept::ok) return kept;
        } else {
          keepErrorTail(result.errors, buffer, size);
        }
      }
      // After the pipes, so that what arrived with the cancel is kept.
      if (fds[3].revents != 0) {
        result.cancelledBy = takeCancel(cancel_);
        if (result.cancelledBy != 0) return Kept::ok;
      }
      if (deadline_ && Clock::now() >= *deadline_) {
        result.timedOut = true;
        return Kept::ok;
      }
    }
  }

  // Closes our ends, ends what is left of the run and reaps the backend. The
  // backend's own group goes first: a cancelled backend gets SIGTERM, then
  // SIGKILL after the grace; whatever it left running in its group once it has
  // ended goes the same way.
  std::optional<ProcessError> finish(bool cancelled) {
    output_.reset();
    errors_.reset();
    if (cancelled) {
      ::kill(-pid_, SIGTERM);
      if (!awaitEnd(pid_, pidfd_, detail::kEndGrace)) ::kill(-pid_, SIGKILL);
    }
    awaitEnd(pid_, pidfd_, std::chrono::milliseconds(-1));

    Registry& reg = registry();
    {
      std::lock_guard lock(reg.mutex);
      reg.groups.erase(pid_);
    }
    reg.changed.notify_all();
    int waitError = 0;
    const int status = detail::reap(pid_, waitError);

    // With the backend reaped, its group is gone unless someone is left in it;
    // and while anyone is, the number cannot be handed out again, so asking
    // the group as a whole (a member may fork meanwhile) is safe.
    const pid_t group = pid_;
    detail::endProcesses(
        [group] { return ::kill(-group, 0) == 0 ? std::vector<pid_t>{-group} : std::vector<pid_t>{}; },
        SIGTERM);
    return waitError != 0 ? detail::waitFailure(waitError) : failureOf(status);
  }

 private:
  pid_t pid_;
  Descriptor pidfd_;
  Descriptor output_, errors_;
  int cancel_;
  std::size_t limit_;
  std::optional<Clock::time_point> deadline_;
};

}  // namespace

std::string outputLimitText(std::size_t limit) {
  return "the output passed the limit of " + sizeText(limit) + " and the run was ended";
}

Captured capture(const CommandLine& command, Capture how, int cancel, std::size_t limit,
                 std::optional<std::chrono::milliseconds> timeLimit) {
  std::optional<Clock::time_point> deadline;
  if (timeLimit) deadline = Clock::now() + *timeLimit;
  Captured result;
  Descriptor null;
  if (std::optional<int> error = detail::openNull(null)) {
    result.error = ProcessError{std::string("open /dev/null: ") + base::errnoText(*error), {}};
    return result;
  }
  base::Result<Pipe> madeOutput = detail::makePipe();
  if (!madeOutput) {
    result.error = ProcessError{"pipe: " + madeOutput.error().text, {}};
    return result;
  }
  Pipe output = std::move(madeOutput).value();
  Pipe errors;
  if (how == Capture::standardOutput) {
    base::Result<Pipe> madeErrors = detail::makePipe();
    if (!madeErrors) {
      result.error = ProcessError{"pipe: " + madeErrors.error().text, {}};
      return result;
    }
    errors = std::move(madeErrors).value();
  }
  detail::SpawnSetup setup;
  setup.redirect = {{null.get(), 0},
                    {output.write.get(), 1},
                    // One pipe for both streams keeps them in the order the child wrote them.
                    {how == Capture::combined ? output.write.get() : errors.write.get(), 2}};
  setup.ownSession = true;
  // The thread that spawns is the one that waits in this function until the
  // backend has ended, so the signal comes only when we are gone.
  setup.dieWithParent = true;

  Registry& reg = registry();
  std::pair<pid_t, int> started;
  {
    // Registered under the same lock as the spawn, so endCapturedChildren
    // never misses a child that has already started.
    std::lock_guard lock(reg.mutex);
    started = detail::spawn(command, setup);
    if (started.first > 0) reg.groups.insert(started.first);
  }
  if (started.first <= 0) {
    result.error = startFailure(command.program, started.second);
    return result;
  }
  null.reset();
  output.write.reset();
  errors.write.reset();

  CapturedRun run(started.first, std::move(output.read), std::move(errors.read), cancel, limit, deadline);
  const Kept kept = run.drain(result);
  // Output that cannot be kept, or time that is up, ends the run as a cancel does.
  std::optional<ProcessError> failure =
      run.finish(result.cancelledBy != 0 || result.timedOut || kept != Kept::ok);
  if (kept != Kept::ok) {
    const std::size_t read = result.output.size();
    std::string().swap(result.output);
    failure = ProcessError{kept == Kept::overLimit ? outputLimitText(limit)
                                                   : "not enough memory for the output after " + sizeText(read) +
                                                         "; the run was ended",
                           {}};
  }
  fitOutput(result.output);
  result.error = std::move(failure);
  if (result.errors.size() > kErrorTail) result.errors.erase(0, result.errors.size() - kErrorTail);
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
  if (reg.changed.wait_for(lock, detail::kEndGrace, gone)) return;
  for (pid_t group : signalled)
    if (reg.groups.count(group) != 0) ::kill(-group, SIGKILL);
}

}  // namespace backend
