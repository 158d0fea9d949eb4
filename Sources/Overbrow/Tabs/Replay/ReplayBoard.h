#pragma once

// The Replay tab's one list of sessions: the live ones in their order, then the stored ones
// that are not live, each stored session once; with each listed session's stored timeline.

#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/HistoryRecords.h"

#include <vector>

namespace overbrow {
class HistoryStore;
}

namespace overbrow::ReplayBoard {

// `live` unchanged when nothing is stored; otherwise `live` (rows sharing a key all kept)
// followed by each stored row whose key neither a live row nor an earlier stored row has.
std::vector<RegistrySession> merged(const std::vector<RegistrySession> &live,
                                    const std::vector<RegistrySession> &persisted);

struct Listed {
    RegistrySession session;
    std::vector<HistoryEntry> timeline; // the session's stored entries, oldest first
    bool operator==(const Listed &) const = default;
};

// The merge of `live` with the history's stored sessions, each with its timeline: what the
// history store's timeline of the session's key holds, gathered in one pass over the history.
std::vector<Listed> listing(const std::vector<RegistrySession> &live, const HistoryStore &history);

} // namespace overbrow::ReplayBoard
