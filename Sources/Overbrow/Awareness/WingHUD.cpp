/*
 * Maps HUD kinds to their names, peeks and limiter keys, picks a kind for a battery or volume
 * reading, and builds what that kind shows. A reading is first routed to a kind, the kind travels
 * as a peek, and the peek is mapped back to a kind when its content is wanted. The content step
 * checks the battery again, so a kind that no longer fits the reading shows nothing. Kinds without
 * a peek have a deferral reason instead.
 */
#include "Overbrow/Awareness/WingHUD.h"

#include "Overbrow/Awareness/HUDPeek.h"

#include <algorithm>
#include <cmath>

namespace overbrow {

namespace WingHUDKinds {

QString rawValue(WingHUDKind kind) {
    switch (kind) {
    case WingHUDKind::volume:
        return QStringLiteral("volume");
    case WingHUDKind::brightness:
        return QStringLiteral("brightness");
    case WingHUDKind::charging:
        return QStringLiteral("charging");
    case WingHUDKind::lowBattery:
        return QStringLiteral("lowBattery");
    case WingHUDKind::deviceConnected:
        return QStringLiteral("deviceConnected");
    case WingHUDKind::lock:
        return QStringLiteral("lock");
    }
    return {};
}

QList<WingHUDKind> all() {
    return {WingHUDKind::volume,     WingHUDKind::brightness,      WingHUDKind::charging,
            WingHUDKind::lowBattery, WingHUDKind::deviceConnected, WingHUDKind::lock};
}

std::optional<WingHUDKind> fromRawValue(const QString &text) {
    // Searches the full list with an exact, case-sensitive match, so a new kind has to be added
    // there too or its name will not be recognised.
    for (WingHUDKind kind : all())
        if (rawValue(kind) == text)
            return kind;
    return std::nullopt;
}

std::optional<PeekKind> peekKind(WingHUDKind kind) {
    switch (kind) {
    case WingHUDKind::volume:
        return PeekKind::hudVolume;
    case WingHUDKind::charging:
        return PeekKind::hudCharging;
    case WingHUDKind::lowBattery:
        return PeekKind::hudLowBattery;
    // Brightness, connected devices and the lock have no peek, which is also what marks them as
    // not implemented.
    default:
        return std::nullopt;
    }
}

bool implemented(WingHUDKind kind) {
    return peekKind(kind).has_value();
}

const QHash<WingHUDKind, QString> &hudDeferrals() {
    // Holds exactly the kinds that have no peek. Giving one of them a peek means taking its entry
    // out here, or it would be both implemented and deferred.
    static const QHash<WingHUDKind, QString> table{
        {WingHUDKind::brightness,
         QStringLiteral("CoreGraphics/CoreDisplay brightness is private or limited "
                        "(CGDisplayCopyDisplayMode has no usable scalar); the pre-existing "
                        "one-shot accessory bubble keeps its public IOKit path, the QUEUED HUD "
                        "is deferred")},
        {WingHUDKind::deviceConnected,
         QStringLiteral("Device enumeration needs Bluetooth/USB scanning (permission); deferred "
                        "(permission-first)")},
        {WingHUDKind::lock, QStringLiteral("No prompt-free verifiable lock-state source; the "
                                           "recovered lock HUD stays disconnected")},
    };
    return table;
}

std::optional<QString> deferralReason(WingHUDKind kind) {
    const auto found = hudDeferrals().constFind(kind);
    if (found == hudDeferrals().cend())
        return std::nullopt;
    return *found;
}

QString limiterKey(WingHUDKind kind) {
    // Charging, for example, is counted under "hud.charging". The key follows the raw value, so
    // renaming one renames the other.
    return QStringLiteral("hud.") + rawValue(kind);
}

} // namespace WingHUDKinds

// The reverse of the kind-to-peek mapping; the two have to be changed together. There is no
// default case, so a compiler can warn about a peek kind left out.
std::optional<WingHUDKind> wingHUDKind(PeekKind kind) {
    switch (kind) {
    case PeekKind::hudVolume:
        return WingHUDKind::volume;
    case PeekKind::hudCharging:
        return WingHUDKind::charging;
    case PeekKind::hudLowBattery:
        return WingHUDKind::lowBattery;
    case PeekKind::approval:
    case PeekKind::event:
        break;
    }
    return std::nullopt;
}

namespace WingHUDRouter {

std::optional<WingHUDKind> hud(const std::optional<BatteryReading> &battery) {
    if (!battery)
        return std::nullopt;
    // Charging is tested first and wins over a low level: 10 percent on power is charging, 20
    // percent off power is low, and 21 percent off power shows no HUD.
    if (battery->charging)
        return WingHUDKind::charging;
    if (battery->percent <= lowBatteryThreshold)
        return WingHUDKind::lowBattery;
    return std::nullopt;
}

std::optional<WingHUDKind> hudForVolume(std::optional<double> volume) {
    // Only the presence of a reading counts, so a volume of 0 still gets its HUD.
    return volume ? std::optional(WingHUDKind::volume) : std::nullopt;
}

} // namespace WingHUDRouter

namespace WingHUDContent {

std::optional<Reading> reading(std::optional<double> volumeLevel) {
    if (!volumeLevel)
        return std::nullopt;
    // Clamping would let NaN through, so a value that is not finite counts as 0. A level of 1.4
    // becomes 1.
    const double level = std::isfinite(*volumeLevel) ? std::clamp(*volumeLevel, 0.0, 1.0) : 0.0;
    const QString caption = HUDPeekModel::percentCaption(level);
    // Exactly 0 gets the crossed-out speaker, which covers negative and non-finite input as well,
    // since both have become 0 by now.
    return Reading{level == 0 ? QStringLiteral("speaker.slash.fill")
                              : QStringLiteral("speaker.wave.2.fill"),
                   caption, QStringLiteral("Volume ") + caption, level};
}

std::optional<Reading> reading(const std::optional<BatteryReading> &battery, WingHUDKind kind) {
    if (!battery)
        return std::nullopt;
    // Clamped for the text and the level only; the threshold test below uses the raw percent. A
    // raw 105 is shown as 100 with a level of 1.
    const qint64 p = std::clamp<qint64>(battery->percent, 0, 100);
    const QString percent = QString::number(p);
    if (kind == WingHUDKind::lowBattery) {
        // The router's own rule again: a battery that has been plugged in or has risen above the
        // threshold no longer reads as low.
        if (battery->charging || battery->percent > WingHUDRouter::lowBatteryThreshold)
            return std::nullopt;
        return Reading{QStringLiteral("battery.0"), QStringLiteral("LOW ") + percent + '%',
                       QStringLiteral("Low battery, ") + percent + QStringLiteral(" percent"),
                       double(p) / 100.0};
    }
    if (kind == WingHUDKind::charging) {
        if (!battery->charging)
            return std::nullopt;
        return Reading{QStringLiteral("battery.100.bolt"),
                       QStringLiteral("CHARGING ") + percent + '%',
                       QStringLiteral("Battery charging, ") + percent + QStringLiteral(" percent"),
                       double(p) / 100.0};
    }
    // The other kinds show nothing from a battery reading; volume has its own overload.
    return std::nullopt;
}

} // namespace WingHUDContent

} // namespace overbrow
