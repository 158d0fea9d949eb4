/*
 * Keeps the check interval in the user defaults, clamping it on reading while still 64-bit, so a
 * stored 5000 reads as 1440.
 */
#include "Overbrow/Awareness/AwarenessCheckSetting.h"

#include "Overbrow/Foundation/UserDefaults.h"

#include <algorithm>

namespace overbrow {

int AwarenessCheckSetting::minutes() const {
    const qint64 stored = defaults->integerValue(minutesKey).value_or(0);
    return int(std::clamp<qint64>(stored, 0, maxMinutes));
}

void AwarenessCheckSetting::setMinutes(qint64 minutes) const {
    defaults->setInteger(minutesKey, minutes);
}

} // namespace overbrow
