#pragma once
// A cancel descriptor that is not a signal's: the switch of one run that
// something in this program may end early.
#include <csignal>

#include "base/descriptor.hpp"

namespace backend {

class CancelSwitch {
 public:
  // Without a pipe to be had, the switch is inert: fd() is -1 and a run
  // given it cannot be ended early.
  CancelSwitch();

  // The cancel descriptor to hand to `capture`: readable once pulled.
  int fd() const { return read_.get(); }
  // Ends the run that holds fd(), as if `signal` had asked for it. Safe on any
  // thread; never blocks.
  void pull(int signal = SIGTERM) const;

 private:
  base::Descriptor read_;
  base::Descriptor write_;
};

}  // namespace backend
