#pragma once

// The Replay tab's one list of sessions: the live ones in their order, then the stored ones
// that are not live, each stored session once.

#include "Overbrow/Intake/SessionRegistry.h"

#include <vector>

namespace overbrow::ReplayBoard {

// `live` unchanged when nothing is stored; otherwise `live` (rows sharing a key all kept)
// followed by each stored row whose key neither a live row nor an earlier stored row has.
std::vector<RegistrySession> merged(const std::vector<RegistrySession> &live,
                                    const std::vector<RegistrySession> &persisted);

} // namespace overbrow::ReplayBoard
