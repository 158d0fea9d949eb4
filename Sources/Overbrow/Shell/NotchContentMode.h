#pragma once

#include "Overbrow/Awareness/AwarenessPresentation.h"

#include <QMap>
#include <QString>

namespace overbrow {

// Which content the notch panel hosts: the tabbed legacy content, or the three stage views
// handed in from outside (the workspace stages).
enum class NotchContentMode { legacy, awareness };

namespace NotchContentModes {

inline const QString legacyEnvKey = QStringLiteral("TARNWICK_NOTCH_LEGACY");

// Legacy when the variable, trimmed and lower-cased, is "1", "true", "yes" or "on". The
// presentation choice does not change the result.
NotchContentMode resolve(AwarenessPresentation presentation,
                         const QMap<QString, QString> &environment);
NotchContentMode live(const QMap<QString, QString> &environment);

// What only the legacy content offers; every one is true for legacy alone.
inline bool isLegacy(NotchContentMode m) {
    return m == NotchContentMode::legacy;
}
inline bool allowsHUDPeek(NotchContentMode m) {
    return isLegacy(m);
}
inline bool allowsMoreTabs(NotchContentMode m) {
    return isLegacy(m);
}
inline bool showsTabChrome(NotchContentMode m) {
    return isLegacy(m);
}
inline bool allowsDragCatch(NotchContentMode m) {
    return isLegacy(m);
}
inline bool allowsTabSwitch(NotchContentMode m) {
    return isLegacy(m);
}
inline bool showsOrbAndWings(NotchContentMode m) {
    return isLegacy(m);
}
inline bool allowsWindowStash(NotchContentMode m) {
    return isLegacy(m);
}
inline bool allowsCalendarPeek(NotchContentMode m) {
    return isLegacy(m);
}
inline bool allowsClipboardPeek(NotchContentMode m) {
    return isLegacy(m);
}

} // namespace NotchContentModes

} // namespace overbrow
