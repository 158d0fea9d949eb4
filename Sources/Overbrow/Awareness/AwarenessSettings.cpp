/*
 * Reads and writes one boolean in the user defaults under a fixed key, keeping no copy here.
 */
#include "Overbrow/Awareness/AwarenessSettings.h"

#include "Overbrow/Foundation/UserDefaults.h"

namespace overbrow {

bool AwarenessSettings::hideDetails() const {
    return defaults->boolValue(hideDetailsKey).value_or(false);
}

void AwarenessSettings::setHideDetails(bool hide) const {
    defaults->setBool(hideDetailsKey, hide);
}

} // namespace overbrow
