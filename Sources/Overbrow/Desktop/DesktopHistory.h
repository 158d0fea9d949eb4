#pragma once

// How the desktop pages bring the shared seven-day history into memory: they load it when it
// has not loaded yet, and again once the day has turned since it last loaded, so that the
// seven days they show always end today.

#include "Overbrow/Intake/IntakeTypes.h"

namespace overbrow {

class HistoryStore;

namespace DesktopHistory {

inline constexpr int days = 7;

// Whether the store must be loaded before a page reads it at `now`: it never loaded, or
// today (by local day) is not the newest day it loaded.
bool needsLoad(const HistoryStore &history, IntakeTime now);
// Loads seven days ending at `now` when needsLoad says so; whether it loaded.
bool ensureLoaded(HistoryStore &history, IntakeTime now);

} // namespace DesktopHistory

} // namespace overbrow
