/*
 * Keeps a one-time claim as a single boolean in the user defaults, which a query reads and a claim
 * sets.
 */
#include "Overbrow/Desktop/FirstRunGate.h"

#include "Overbrow/Foundation/UserDefaults.h"

namespace overbrow {

bool FirstRunGate::shouldAutoPresent(const UserDefaults &defaults) {
    return !defaults.boolValue(presentedDefaultsKey).value_or(false);
}

bool FirstRunGate::claimAutoPresentation(UserDefaults &defaults) {
    if (defaults.boolValue(presentedDefaultsKey).value_or(false))
        return false;
    // Stored before true is returned, so the next claim on these defaults gets false.
    defaults.setBool(presentedDefaultsKey, true);
    return true;
}

} // namespace overbrow
