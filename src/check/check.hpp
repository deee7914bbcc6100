#pragma once
// `ombrel --check`: runs the backend's read-only queries in a repository, the
// way the wizard runs them, and reports what would break it or what the
// lenient reading would take without a word. No terminal is needed, no
// workflow step runs.
#include <chrono>
#include <cstdio>
#include <string>

namespace check {

struct Options {
  // How long one query may run before it is ended and reported.
  std::chrono::milliseconds timeout{30000};
  // Colour the report (a terminal, and NO_COLOR unset or empty).
  bool colour = false;
  // Readable once the program is asked to end: the running query is ended
  // and no other runs. -1 for none.
  int stop = -1;
};

// The options as the environment gives them: OMBREL_CHECK_TIMEOUT in seconds
// (a fraction allowed) overrides the timeout; colour when `out` is a terminal
// and colour is not refused (the entry point's rule, the wizard's too).
Options optionsFor(std::FILE* out, bool colourRefused);

// Checks the backend of the repository at `repo` and prints the report on
// `out`; the caller flushes it, and so learns whether it all arrived. Returns
// the exit status: 0 without errors, warnings or not; 1 with.
int run(const std::string& repo, std::FILE* out, const Options& options);

}  // namespace check
