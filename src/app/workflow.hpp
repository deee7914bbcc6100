#pragma once
// After the wizard: save the selection, run the chosen workflow's steps in the
// terminal, then the summary step, and turn the outcome into the exit status.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/files.hpp"
#include "backend/backend.hpp"
#include "records/records.hpp"
#include "wizard/model.hpp"

namespace app {

class StopSignals;

// One text for a whole run: UTC time to the nanosecond and the process id,
// e.g. "20250301T081502.004317000Z-917".
std::string makeRunID(long long unixSeconds, long nanoseconds, int pid);
std::string makeRunID();

// Acts on the final model; our own lines go to `out` and `err`, the steps share
// the real terminal. What it saves belongs to `owner` when given (see
// replaceFile). Once `stop` has caught a signal, its signal is passed on to the
// running step, no further step or summary runs, and the caller is to end by
// that signal. The steps that need root get it as `rootBy` says; when it
// cannot be had and the workflow has such a step, one line on `err` names
// them and nothing runs. Returns the exit status: 0, 1 or 130.
int saveAndRunWorkflow(const wizard::model& final, const records::catalog& catalog, std::FILE* out,
                       std::FILE* err, std::optional<Owner> owner = std::nullopt, const StopSignals* stop = nullptr,
                       backend::RootBy rootBy = backend::RootBy::sudo);

}  // namespace app
