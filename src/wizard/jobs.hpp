#pragma once
// The background jobs: each runs the backend script once on its own snapshot of
// the model and ends in exactly one message.
#include "wizard/messages.hpp"
#include "wizard/model.hpp"

namespace wizard {

Cmd makePreview(const model& m);
Cmd loadBackups(const model& m);
Cmd loadProposals(const model& m);
Cmd backupPreview(const model& m);
Cmd proposalPreview(const model& m);

}  // namespace wizard
