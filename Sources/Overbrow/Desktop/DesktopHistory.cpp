/*
 * Loads the shared history if it was never loaded or its newest loaded day is not today.
 */
#include "Overbrow/Desktop/DesktopHistory.h"

#include "Overbrow/Stores/HistoryStore.h"

#include <algorithm>

namespace overbrow {

bool DesktopHistory::needsLoad(const HistoryStore &history, IntakeTime now) {
    if (!history.hasLoaded())
        return true;
    const auto &loaded = history.loadedDays();
    // Has to precede max_element, whose result for an empty range must not be dereferenced.
    if (loaded.empty())
        return true;
    return *std::ranges::max_element(loaded) != HistoryStore::dayString(now);
}

bool DesktopHistory::ensureLoaded(HistoryStore &history, IntakeTime now) {
    if (!needsLoad(history, now))
        return false;
    history.load(days, now);
    return true;
}

} // namespace overbrow
