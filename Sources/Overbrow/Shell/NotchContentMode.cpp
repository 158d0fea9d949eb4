/*
 * Picks the notch content from one environment entry, answering awareness whenever that entry is
 * absent or is not a recognised word for on.
 */
#include "Overbrow/Shell/NotchContentMode.h"

#include "Overbrow/Foundation/Text.h"

namespace overbrow::NotchContentModes {

NotchContentMode live(const QMap<QString, QString> &environment) {
    const auto found = environment.constFind(legacyEnvKey);
    if (found == environment.constEnd())
        return NotchContentMode::awareness;
    // A value of " Yes " becomes "yes" here and so selects legacy.
    const QString value = Text::trimmed(*found).toLower();
    for (const char *on : {"1", "true", "yes", "on"}) {
        if (value == QLatin1String(on))
            return NotchContentMode::legacy;
    }
    return NotchContentMode::awareness;
}

NotchContentMode resolve(AwarenessPresentation, const QMap<QString, QString> &environment) {
    return live(environment);
}

} // namespace overbrow::NotchContentModes
