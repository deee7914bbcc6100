#pragma once
// How job threads hand their messages back to the loop. Shared by the loop and
// every job thread, so it lives as long as its last user: a job still running
// when the loop has ended posts into it harmlessly.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/descriptor.hpp"

namespace tui::detail {

// A pipe whose read end the loop polls; any thread may poke it.
class Wakeup {
 public:
  Wakeup();

  bool ok() const { return read_.valid(); }
  int fd() const { return read_.get(); }
  // Makes fd() readable; never blocks.
  void notify() const;
  // Empties the pipe after a wake-up.
  void drain() const;

 private:
  base::Descriptor read_;
  base::Descriptor write_;
};

template <class Msg>
class Mailbox {
 public:
  // From a job thread: queues `message` and wakes the loop.
  void post(Msg message) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(std::move(message));
    }
    wakeup_.notify();
  }

  // From a job thread whose job threw: keeps the first such text and wakes
  // the loop, which ends on it.
  void fail(std::string what) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::move(what);
    }
    wakeup_.notify();
  }

  // On the loop: what the first job that threw said, if one did.
  std::optional<std::string> failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
  }

  // On the loop: everything posted so far, oldest first.
  std::deque<Msg> take() {
    wakeup_.drain();
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(messages_, {});
  }

  const Wakeup& wakeup() const { return wakeup_; }

 private:
  Wakeup wakeup_;
  std::mutex mutex_;
  std::deque<Msg> messages_;
  std::optional<std::string> failure_;
};

}  // namespace tui::detail
