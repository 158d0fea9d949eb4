#include "Overbrow/Tabs/Replay/ReplayBoard.h"

#include "Overbrow/Stores/HistoryStore.h"

#include <unordered_map>
#include <unordered_set>

namespace overbrow::ReplayBoard {

std::vector<RegistrySession> merged(const std::vector<RegistrySession> &live,
                                    const std::vector<RegistrySession> &persisted) {
    if (persisted.empty())
        return live;
    std::unordered_set<RegistrySessionKey> seen;
    seen.reserve(live.size() + persisted.size());
    for (const RegistrySession &session : live)
        seen.insert(session.key);
    std::vector<RegistrySession> result = live;
    result.reserve(live.size() + persisted.size());
    for (const RegistrySession &session : persisted)
        if (seen.insert(session.key).second)
            result.push_back(session);
    return result;
}

std::vector<Listed> listing(const std::vector<RegistrySession> &live, const HistoryStore &history) {
    const std::vector<RegistrySession> sessions = merged(live, history.sessions({}));
    // One timeline per listed session, each as timeline(key) gives it, from a single walk of
    // the stored entries (they are held oldest first) rather than one walk per session.
    std::unordered_map<RegistrySessionKey, std::size_t> slot;
    slot.reserve(sessions.size());
    std::vector<Listed> listed;
    listed.reserve(sessions.size());
    for (const RegistrySession &session : sessions) {
        slot.emplace(session.key, listed.size());
        listed.push_back({session, {}});
    }
    for (const HistoryEntry &entry : history.entries())
        if (auto it = slot.find(entry.key()); it != slot.end())
            listed[it->second].timeline.push_back(entry);
    // Rows that share a live key share its timeline.
    for (Listed &row : listed)
        if (const std::size_t first = slot.at(row.session.key); &listed[first] != &row)
            row.timeline = listed[first].timeline;
    return listed;
}

} // namespace overbrow::ReplayBoard
