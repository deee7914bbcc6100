#pragma once
// Waiting for one child: whether it has ended, for how long to wait, taking
// its status, and reading a cancel descriptor. Internal to backend/.
#include <sys/types.h>

#include <chrono>
#include <optional>

#include "backend/backend.hpp"
#include "base/descriptor.hpp"

namespace backend::detail {

using Clock = std::chrono::steady_clock;

// How often the waits look when the kernel has no process descriptors.
constexpr int kFallbackPollMs = 20;

// A descriptor that polls readable once `pid` has ended, or an invalid one on
// kernels without it; the waits then look every kFallbackPollMs.
base::Descriptor openPidDescriptor(pid_t pid);

// Whether `pid` has ended; it is not reaped.
bool hasEnded(pid_t pid);

// Waits until `pid` has ended, at most `limit` (forever when negative); it is
// not reaped. Returns whether it ended.
bool awaitEnd(pid_t pid, const base::Descriptor& pidfd, std::chrono::milliseconds limit);

// Waits for `pid` and takes its status, retrying on EINTR. Returns the wait
// status, or fills `error`.
int reap(pid_t pid, int& error);

// The failure of a wait that could not take the child's status.
std::optional<ProcessError> waitFailure(int error);

// Reads one signal number from a cancel descriptor; 0 when there was none.
int takeCancel(int cancel);

}  // namespace backend::detail
