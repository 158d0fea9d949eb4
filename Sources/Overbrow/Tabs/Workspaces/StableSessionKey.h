#pragma once

// The key under which the workspace membership remembers a session of the hook feed.

#include "Overbrow/Intake/SessionRegistry.h"

#include <QString>

namespace overbrow::WorkspaceMembership {

// The agent word, ":" and the agent's own session id when that is not blank; else the
// session's picker key ("codex|42|-"), which outlives no restart of the agent.
QString stableSessionKey(const RegistrySession &session);

} // namespace overbrow::WorkspaceMembership
