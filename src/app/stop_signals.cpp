/*
 * Builds StopSignals from a base::CaughtSignals::Plan, and the list form makes a plan whose passed
 * signals are the given ones. A failed install returns its error, and no object is made.
 */
#include "app/stop_signals.hpp"

#include <utility>

namespace app {

base::Result<std::unique_ptr<StopSignals>> StopSignals::install(std::initializer_list<int> signals) {
  base::CaughtSignals::Plan plan;
  plan.passed = signals;
  return install(plan);
}

base::Result<std::unique_ptr<StopSignals>> StopSignals::install(const base::CaughtSignals::Plan& plan) {
  base::Result<base::CaughtSignals> caught = base::CaughtSignals::install(plan);
  if (!caught) return caught.error();
  // new rather than std::make_unique, which cannot reach the private constructor.
  return std::unique_ptr<StopSignals>(new StopSignals(std::move(caught).value()));
}

}  // namespace app
