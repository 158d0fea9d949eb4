#pragma once

// Where the awareness surfaces show: the menu bar (the status item), the notch, or both; how
// the one in force is resolved (a launch-time environment variable, then the stored choice,
// then whether a screen has a hardware notch); the setting through which the settings page
// reads, stores and announces the choice; and the texts shown beside it.

#include "Overbrow/Design/DesktopWords.h"

#include <QMap>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace overbrow {

class NotificationHub;
class UserDefaults;

enum class AwarenessPresentation { menuBar, notch, both };

namespace AwarenessPresentations {

inline constexpr std::array<AwarenessPresentation, 3> allCases{
    AwarenessPresentation::menuBar, AwarenessPresentation::notch, AwarenessPresentation::both};

// The stored choice, as its raw value.
inline const QString defaultsKey = QStringLiteral("app.vantrel.notch.presentation");
// Overrides the stored choice for one launch.
inline const QString envKey = QStringLiteral("TARNWICK_PRESENTATION");

QString rawValue(AwarenessPresentation p);
// The case whose raw value equals the text exactly.
std::optional<AwarenessPresentation> fromRawValue(const QString &raw);
QString label(AwarenessPresentation p); // "Menu bar", "Notch", "Both"
inline bool showsMenuBar(AwarenessPresentation p) {
    return p != AwarenessPresentation::notch;
}
inline bool showsNotch(AwarenessPresentation p) {
    return p != AwarenessPresentation::menuBar;
}

// Trimmed of white space and line breaks, then compared with the raw values without regard
// to letter case.
std::optional<AwarenessPresentation> parse(const std::optional<QString> &text);
// Both on a Mac with a notch, the menu bar elsewhere.
AwarenessPresentation automatic(bool hasHardwareNotch);
// The environment's value when it parses, else the stored one when it parses, else automatic.
AwarenessPresentation resolve(const QMap<QString, QString> &env, const UserDefaults &defaults,
                              bool hasHardwareNotch);

} // namespace AwarenessPresentations

namespace AwarenessPresentationCopy {
inline const QString title = QStringLiteral("Awareness shows in");
inline const QString helper = DesktopWords::reword(
    u"The legacy notch is being compared with the menu-bar item. Both is the default while that "
    "comparison runs; a change applies immediately. On a Mac without a notch the menu bar is "
    "used unless you pick otherwise.");
inline const QString envNote =
    QStringLiteral("TARNWICK_PRESENTATION is set for this launch and overrides this choice.");
} // namespace AwarenessPresentationCopy

struct AwarenessPresentationSetting {
    // Posted (no payload) after the stored choice changed.
    static inline const QString changedNotification =
        QStringLiteral("app.vantrel.awarenessPresentationChanged");

    AwarenessPresentationSetting(UserDefaults &defaults, QMap<QString, QString> env,
                                 std::function<bool()> hasHardwareNotch, NotificationHub &center);

    // Resolved afresh, asking the hardware-notch probe each time.
    AwarenessPresentation current() const;
    bool isEnvOverridden() const;
    // Stored even while the environment overrides it; then announced.
    void choose(AwarenessPresentation p) const;

    // Over the standard defaults, the process environment now, the live probe and the hub.
    static AwarenessPresentationSetting live();
    // Whether an attached screen has a camera housing.
    static bool liveHasHardwareNotch();
    // The probe `live()` gives its settings: `liveHasHardwareNotch` unless a notch panel that
    // stands on screens without a camera housing put its own in place.
    static std::function<bool()> &liveProbe();

    UserDefaults *defaults;
    QMap<QString, QString> env;
    std::function<bool()> hasHardwareNotch;
    NotificationHub *center;
};

} // namespace overbrow
