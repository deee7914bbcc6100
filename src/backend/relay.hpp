#pragma once
// The pseudo-terminal a workflow step runs on when the user has a terminal.
// Internal to backend/.
#include <termios.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/descriptor.hpp"

namespace backend::detail {

struct PseudoTerminal {
  base::Descriptor master;  // ours: non-blocking, close-on-exec
  base::Descriptor slave;   // the step's, until it has started
};

// Opens a pseudo-terminal whose step side starts with `modes` and the window
// size of `sizeFrom`. Both ends are close-on-exec and above the standard
// numbers. Returns the error number on failure.
std::optional<int> openPseudoTerminal(PseudoTerminal& pty, const termios& modes, int sizeFrom);

// Gives `to` the window size of `from`; a terminal whose size changed tells
// its foreground processes by SIGWINCH.
void copyWindowSize(int from, int to);

// Where in `keys` the step's terminal (behind `master`) would make the
// suspend character into a SIGTSTP, or npos when it would not.
std::size_t suspendAt(int master, std::string_view keys);

}  // namespace backend::detail
