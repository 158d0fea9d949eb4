#pragma once

// The machine's levels as the notch's peeks take them: the battery's charge, the output
// volume and the display brightness, read on demand through the platform's readings.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace overbrow {

struct BatteryReading {
    qint64 percent = 0; // 0 to 100
    bool charging = false;
    QString source = QStringLiteral("iops");
    bool operator==(const BatteryReading &) const = default;
};

struct VolumeReading {
    double level = 0;
    QString source = QStringLiteral("coreaudio");
    bool operator==(const VolumeReading &) const = default;
};

struct BrightnessReading {
    double level = 0;
    QString source = QStringLiteral("iokit");
    // The display's brightness, clamped to 0 to 1; none when no display reports one.
    static std::optional<BrightnessReading> current();
    bool operator==(const BrightnessReading &) const = default;
};

namespace MacReadings {
std::optional<VolumeReading> currentVolume();
// Never reads anything: the brightness is read by BrightnessReading::current() and
// postCurrentHUD() only.
inline std::optional<BrightnessReading> currentBrightness() {
    return std::nullopt;
}
std::optional<BatteryReading> current();
// The first source that is the internal battery (or says nothing of its type) with readable
// capacities.
std::optional<BatteryReading> battery(const QList<QVariantMap> &sources);
// Publishes the volume (else the brightness, else the battery) as the active HUD reading; while
// the volume's first read after launch runs, once that read has finished.
void postCurrentHUD();
bool boolValue(const QVariant &value);
} // namespace MacReadings

} // namespace overbrow
