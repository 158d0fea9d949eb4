#pragma once

// The HUD kinds of the closed wing: which are implemented, the notch peek each travels as and
// the key the peek limiter counts it under; the routing of a battery or volume reading to a
// kind; and what a HUD peek of a kind shows.

#include "Overbrow/Awareness/MacReadings.h"
#include "Overbrow/Design/NotchPeek.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace overbrow {

enum class WingHUDKind { volume, brightness, charging, lowBattery, deviceConnected, lock };

namespace WingHUDKinds {
QString rawValue(WingHUDKind kind);
std::optional<WingHUDKind> fromRawValue(const QString &text);
QList<WingHUDKind> all();
bool implemented(WingHUDKind kind);
std::optional<PeekKind> peekKind(WingHUDKind kind);
std::optional<QString> deferralReason(WingHUDKind kind);
// "hud." and the raw value.
QString limiterKey(WingHUDKind kind);
const QHash<WingHUDKind, QString> &hudDeferrals();
} // namespace WingHUDKinds

// The HUD kind a notch peek stands for; none for approval and event peeks.
std::optional<WingHUDKind> wingHUDKind(PeekKind kind);

namespace WingHUDRouter {
inline constexpr qint64 lowBatteryThreshold = 20;
std::optional<WingHUDKind> hud(const std::optional<BatteryReading> &battery);
std::optional<WingHUDKind> hudForVolume(std::optional<double> volume);
} // namespace WingHUDRouter

namespace WingHUDContent {
struct Reading {
    QString symbol;
    QString caption;
    QString accessibilityLabel;
    std::optional<double> level;
    bool operator==(const Reading &) const = default;
};
std::optional<Reading> reading(std::optional<double> volumeLevel);
std::optional<Reading> reading(const std::optional<BatteryReading> &battery, WingHUDKind kind);
} // namespace WingHUDContent

} // namespace overbrow
