/*
 * Converts the presentation choice to and from text and works out which one is in force. `resolve`
 * tries the environment text, then the stored text, then falls back on the hardware, and at either
 * of the first two steps text that does not parse counts as absent. The setting object binds that
 * function to its sources: `current` goes through them on each call, and `choose` writes the store
 * before it posts, so that an observer calling `current` from the notification finds the write
 * already made.
 */
#include "Overbrow/Awareness/AwarenessPresentation.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/NotchGeometry.h"
#include "Overbrow/Design/ScreenSpace.h"
#include "Overbrow/Foundation/ChildProcess.h"
#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace overbrow {

namespace AwarenessPresentations {

QString rawValue(AwarenessPresentation p) {
    switch (p) {
    case AwarenessPresentation::menuBar:
        return QStringLiteral("menuBar");
    case AwarenessPresentation::notch:
        return QStringLiteral("notch");
    case AwarenessPresentation::both:
        return QStringLiteral("both");
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets a
    // compiler warn when a new case is not handled.
    return {};
}

std::optional<AwarenessPresentation> fromRawValue(const QString &raw) {
    for (const AwarenessPresentation p : allCases) {
        if (rawValue(p) == raw)
            return p;
    }
    return std::nullopt;
}

QString label(AwarenessPresentation p) {
    switch (p) {
    case AwarenessPresentation::menuBar:
        return DesktopWords::reword(u"Menu bar");
    case AwarenessPresentation::notch:
        return QStringLiteral("Notch");
    case AwarenessPresentation::both:
        return QStringLiteral("Both");
    }
    return {};
}

std::optional<AwarenessPresentation> parse(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    // Both sides are lowered before the comparison, so " NOTCH " gives the notch and "menubar"
    // matches "menuBar"; `fromRawValue` would accept neither.
    const QString wanted = Text::trimmed(*text).toLower();
    for (const AwarenessPresentation p : allCases) {
        if (rawValue(p).toLower() == wanted)
            return p;
    }
    return std::nullopt;
}

AwarenessPresentation automatic(bool hasHardwareNotch) {
    return hasHardwareNotch ? AwarenessPresentation::both : AwarenessPresentation::menuBar;
}

AwarenessPresentation resolve(const QMap<QString, QString> &env, const UserDefaults &defaults,
                              bool hasHardwareNotch) {
    const auto found = env.constFind(envKey);
    // A variable that is set but does not parse, such as "top", falls through to the stored
    // choice.
    if (found != env.constEnd())
        if (const auto p = parse(*found))
            return *p;
    if (const auto p = parse(defaults.stringValue(defaultsKey)))
        return *p;
    return automatic(hasHardwareNotch);
}

} // namespace AwarenessPresentations

// Keeps pointers to `defaults` and `center`, so both must outlive this object and its copies; the
// environment and the probe are held by value.
AwarenessPresentationSetting::AwarenessPresentationSetting(UserDefaults &defaults,
                                                           QMap<QString, QString> env,
                                                           std::function<bool()> hasHardwareNotch,
                                                           NotificationHub &center)
    : defaults(&defaults), env(std::move(env)), hasHardwareNotch(std::move(hasHardwareNotch)),
      center(&center) {}

AwarenessPresentation AwarenessPresentationSetting::current() const {
    // An empty probe counts as no notch, since calling an empty std::function would throw. The
    // environment is the map taken at construction, so a variable changed later is not seen.
    return AwarenessPresentations::resolve(env, *defaults, hasHardwareNotch && hasHardwareNotch());
}

// Text that does not parse is no override here either, in step with `resolve`.
bool AwarenessPresentationSetting::isEnvOverridden() const {
    const auto found = env.constFind(AwarenessPresentations::envKey);
    return found != env.constEnd() && AwarenessPresentations::parse(*found).has_value();
}

void AwarenessPresentationSetting::choose(AwarenessPresentation p) const {
    defaults->setString(AwarenessPresentations::defaultsKey, AwarenessPresentations::rawValue(p));
    center->post(changedNotification);
}

// Copies the probe as it stands now: one assigned to `liveProbe()` later does not reach settings
// already made.
AwarenessPresentationSetting AwarenessPresentationSetting::live() {
    return AwarenessPresentationSetting(UserDefaults::standard(), currentEnvironment(), liveProbe(),
                                        NotificationHub::shared());
}

std::function<bool()> &AwarenessPresentationSetting::liveProbe() {
    static std::function<bool()> probe = &AwarenessPresentationSetting::liveHasHardwareNotch;
    return probe;
}

bool AwarenessPresentationSetting::liveHasHardwareNotch() {
    // The desktop reports no camera housing: Qt's screens carry no top safe area and no
    // auxiliary areas beside one, so every snapshot here is of a screen without a notch and
    // the automatic choice is the menu bar.
    std::vector<NotchScreenSnapshot> screens;
    // Taken once before the loop, so that all frames are converted by the same space.
    const ScreenSpace space = ScreenSpace::current();
    for (const QScreen *screen : QGuiApplication::screens()) {
        NotchScreenSnapshot s;
        s.frame = space.fromQt(QRectF(screen->geometry()));
        s.visibleFrame = space.fromQt(QRectF(screen->availableGeometry()));
        screens.push_back(s);
    }
    // Without any screen the list is empty and the answer is false.
    return std::any_of(screens.begin(), screens.end(),
                       [](const NotchScreenSnapshot &s) { return s.hasHardwareNotch(); });
}

} // namespace overbrow
