/*
 * Reads volume, brightness and battery charge through SystemReadings and brings them into fixed
 * ranges. postCurrentHUD gathers them, lets HUDPeekModel choose one and posts it to the shared HUD
 * centre. While the volume's first read is under way it puts the work off to a callback, and a
 * static flag keeps further calls from registering another.
 */
#include "Overbrow/Awareness/MacReadings.h"

#include "Overbrow/Awareness/HUDPeek.h"
#include "Overbrow/Platform/SystemReadings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace overbrow {

namespace {

// Expects a finite value, which the callers check first, since std::clamp hands a NaN back.
double clamp01(double value) {
    return std::clamp(value, 0.0, 1.0);
}

// A capacity as an integer: integers as they are, finite doubles rounded half away from zero;
// anything else (text, a non-finite or out-of-range double) is unreadable.
std::optional<qint64> capacity(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Long:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // Values above the signed maximum cannot be kept in a qint64.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = std::round(value.toDouble());
        // As a double the largest qint64 becomes 2^63, one too many, hence >= at the top. The
        // smallest, -2^63, is exact and may pass.
        if (!std::isfinite(d) || d < double(std::numeric_limits<qint64>::min()) ||
            d >= double(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(d);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<BrightnessReading> BrightnessReading::current() {
    const std::optional<double> level = SystemReadings::current().displayBrightness();
    if (!level || !std::isfinite(*level))
        return std::nullopt;
    return BrightnessReading{clamp01(*level)};
}

namespace MacReadings {

std::optional<VolumeReading> currentVolume() {
    const std::optional<double> level = SystemReadings::current().outputVolume();
    if (!level || !std::isfinite(*level))
        return std::nullopt;
    return VolumeReading{clamp01(*level)};
}

bool boolValue(const QVariant &value) {
    // Goes by the stored type: a text such as "true" counts as false, while a number of a listed
    // type is true unless it is 0.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    default:
        return false;
    }
}

std::optional<BatteryReading> battery(const QList<QVariantMap> &sources) {
    for (const QVariantMap &source : sources) {
        const QVariant type = source.value(QStringLiteral("Type"));
        // Only a text that names another type rules the source out; a missing or non-text type
        // lets it through.
        if (type.typeId() == QMetaType::QString &&
            type.toString() != QLatin1String("InternalBattery"))
            continue;
        const std::optional<qint64> now =
            capacity(source.value(QStringLiteral("Current Capacity")));
        if (!now)
            continue;
        const std::optional<qint64> max = capacity(source.value(QStringLiteral("Max Capacity")));
        // Also keeps the division below from a zero or negative divisor.
        if (!max || *max <= 0)
            continue;
        // 4130 of 5000 is 82.6 and gives 83; 5100 of 5000 is 102 and is clamped to 100.
        const double percent = std::round(double(*now) / double(*max) * 100.0);
        return BatteryReading{qint64(std::clamp(percent, 0.0, 100.0)),
                              boolValue(source.value(QStringLiteral("Is Charging")))};
    }
    return std::nullopt;
}

std::optional<BatteryReading> current() {
    return battery(SystemReadings::current().powerSources());
}

void postCurrentHUD() {
    SystemReadings &readings = SystemReadings::current();
    std::optional<double> volume = readings.outputVolume();
    // Right after launch the volume has not been read yet: the reading waits for it rather than
    // showing the brightness or the battery in its place.
    static bool waitingForVolume = false;
    if (!volume) {
        // A callback is already registered and will post, so this call has nothing to add.
        if (waitingForVolume)
            return;
        // True means that the callback was taken and will post later. On false the function goes
        // on without a volume, so the brightness or the battery can be shown.
        if (readings.afterFirstVolumeRead([] {
                // Lowered before the repeat: left up, it would make that run return early if there
                // is still no volume.
                waitingForVolume = false;
                postCurrentHUD();
            })) {
            waitingForVolume = true;
            return;
        }
    }
    // Left in, a non-finite volume would win in the model and show as 0%; emptied, it gives way to
    // the brightness.
    if (volume && !std::isfinite(*volume))
        volume.reset();
    std::optional<double> brightness;
    // Read only when it can matter, as a volume would win anyway. A non-finite brightness becomes
    // 0 rather than none, so it still goes ahead of the battery.
    if (!volume) {
        brightness = readings.displayBrightness();
        if (brightness)
            brightness = std::isfinite(*brightness) ? clamp01(*brightness) : 0.0;
    }
    const std::optional<BatteryReading> battery = current();
    const std::optional<HUDReading> reading = HUDPeekModel::reading(
        volume, brightness, battery ? std::optional(battery->percent) : std::nullopt);
    if (reading)
        HUDPeekCenter::shared().post(*reading);
}

} // namespace MacReadings

} // namespace overbrow
