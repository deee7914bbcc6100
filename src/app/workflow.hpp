#pragma once
// After the wizard: save the selection, run the chosen workflow's steps in the
// terminal, then the summary step, and turn the outcome into the exit status.
#include <cstdio>
#include <string>
#include <string_view>

#include "records/records.hpp"
#include "wizard/model.hpp"

namespace app {

// One text for a whole run: UTC time to the nanosecond and the process id,
// e.g. "20250301T081502.004317000Z-917".
std::string makeRunID(long long unixSeconds, long nanoseconds, int pid);
std::string makeRunID();

// Acts on the final model; our own lines go to `out` and `err`, the steps share
// the real terminal. Returns the exit status: 0, 1 or 130.
int launch(const wizard::model& final, const records::catalog& catalog, std::FILE* out,
           std::FILE* err);

}  // namespace app
