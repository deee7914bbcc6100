#pragma once
// The whole screen of the wizard as one text. Reads the model, changes nothing.
#include <string>

#include "wizard/model.hpp"

namespace wizard {

std::string View(const model& m);

}  // namespace wizard
