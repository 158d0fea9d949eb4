#pragma once

// A once-only gate for showing the onboarding window on its own, kept in the user defaults.
// Nothing asks it: the onboarding window opens only from the settings page.

#include <QString>

namespace overbrow {

class UserDefaults;

struct FirstRunGate {
    static inline const QString presentedDefaultsKey =
        QStringLiteral("TarnwickVantrel.OnboardingAutoPresented");

    // True while the claim has not been made (the key absent or false); writes nothing.
    static bool shouldAutoPresent(const UserDefaults &defaults);
    // Makes the claim: true and stored the first time, false (nothing stored) ever after.
    static bool claimAutoPresentation(UserDefaults &defaults);
};

} // namespace overbrow
