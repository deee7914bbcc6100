#pragma once
// A pipe as two owned ends, close-on-exec from birth so that a child spawned
// by another thread at the same moment cannot inherit them.
#include "base/descriptor.hpp"
#include "base/result.hpp"

namespace base {

// How the ends are made, chosen at creation.
struct PipeFlags {
  bool nonBlockingRead = false;
  bool nonBlockingWrite = false;
  // Both ends off 0, 1 and 2: when a standard stream is closed, a new pipe
  // may land there, and a child's redirection onto the standard numbers would
  // then clobber it.
  bool aboveStandard = false;
};

struct Pipe {
  Descriptor read;
  Descriptor write;

  // A new pipe; on failure the error's text is the system's reason and its
  // number the error number, and no end is held.
  static Result<Pipe> open(PipeFlags flags = {});
};

}  // namespace base
