#pragma once
// The wizard's reaction to input. Pure: a model value and a message in, the next
// model and at most one command out.
#include <utility>

#include "wizard/messages.hpp"
#include "wizard/model.hpp"

namespace wizard {

// Nothing runs until the first message arrives.
Cmd Init(const model& m);
std::pair<model, Cmd> Update(model m, Msg msg);

}  // namespace wizard
