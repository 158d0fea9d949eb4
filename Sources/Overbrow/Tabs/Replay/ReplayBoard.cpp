#include "Overbrow/Tabs/Replay/ReplayBoard.h"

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

} // namespace overbrow::ReplayBoard
