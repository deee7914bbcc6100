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

// Acts on the final model; our own lines go to `out` and `err`, and so does
// what the steps write (through a pseudo-terminal when standard input and
// `out` are the terminal, otherwise through pipes). Each run leaves its
// transcript and its record in local/ombrel/runs/. What it saves belongs to `owner` when given (see
// replaceFile). Once `stop` has caught a signal, its signal is passed on to the
// running step, no further step or summary runs, and the caller is to end by
// that signal. The steps that need root get it as `rootBy` says; when it
// cannot be had and the workflow has such a step, one line on `err` names
// them and nothing runs. Returns the exit status: 0, 1 or 130.
int saveAndRunWorkflow(const wizard::model& final, const records::catalog& catalog, std::FILE* out,
                       std::FILE* err, std::optional<Owner> owner = std::nullopt, const StopSignals* stop = nullptr,
                       backend::RootBy rootBy = backend::RootBy::sudo);

// `ombrel --resume [RUNID]`: the named run, or the newest one, from its first
// step that did not succeed, with the same run id and the run's own copy of
// the selection, then the summary step; appends to its transcript. Nothing
// to resume (no runs, or the run succeeded) is one line on `err` and status
// 1. Otherwise as saveAndRunWorkflow.
int resumeWorkflow(const std::string& repo, const std::optional<std::string>& runID, std::FILE* out,
                   std::FILE* err, std::optional<Owner> owner = std::nullopt, const StopSignals* stop = nullptr,
                   backend::RootBy rootBy = backend::RootBy::sudo);

}  // namespace app
