#pragma once
// The edge where the wizard's commands, plain values, become work: a query
// becomes a job that runs the backend on the runtime's background thread and
// answers with the message the query names; a cancel ends a job's run.
#include <memory>
#include <string>

#include "backend/cancel.hpp"
#include "tui/runtime.hpp"
#include "wizard/messages.hpp"
#include "wizard/model.hpp"

namespace app {

// The cancel switch of the job started last. The wizard runs one job at a
// time and cancels only the one that loads, so one switch is enough; a job
// holds its own share of it until its run has ended. Used on the loop's
// thread only.
class Jobs {
 public:
  // A fresh switch for job `id`, in place of the last one.
  std::shared_ptr<const backend::CancelSwitch> start(wizard::JobID id);
  // Ends the run of job `id`, if it is the one started last.
  void cancel(wizard::JobID id) const;

 private:
  wizard::JobID id_ = 0;
  std::shared_ptr<const backend::CancelSwitch> switch_;
};

tui::Command<wizard::Msg> carryOut(wizard::Cmd cmd, const std::string& repo, Jobs& jobs);

// The wizard's init, update and view, with every command carried out against
// the repository at `repo`.
tui::Program<wizard::model, wizard::Msg> wizardProgram(std::string repo);

}  // namespace app
