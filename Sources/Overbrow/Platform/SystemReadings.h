#pragma once

// The three levels the notch's peeks read on demand: the power sources (as one dictionary
// each, with the keys "Type", "Current Capacity", "Max Capacity" and "Is Charging"), the
// default output's volume and the display's brightness, each 0 to 1. Linux reads the power
// sources and the first backlight from sysfs and the volume from the sound server's own tool
// (`pactl`), through a cache that a background run refreshes at most every two seconds, so
// that a read never waits for a child process.

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace overbrow {

class SystemReadings {
public:
    virtual ~SystemReadings() = default;
    virtual QList<QVariantMap> powerSources() = 0;
    virtual std::optional<double> outputVolume() = 0;
    virtual std::optional<double> displayBrightness() = 0;
    // Whether outputVolume() has not finished its first read yet, and so answers none only for
    // want of one: then `then` runs on the GUI thread once that read has finished and the answer
    // is true. Otherwise `then` is dropped. Readings that answer at once never wait.
    virtual bool afterFirstVolumeRead(std::function<void()> then) {
        (void)then;
        return false;
    }

    // The readings every caller uses: this desktop's, unless a test installed others.
    static SystemReadings &current();
    // Replaces them (tests); none puts this desktop's back.
    static void install(std::shared_ptr<SystemReadings> readings);
};

namespace PowerSupplies {
// One dictionary per entry of `root` (the sysfs power_supply class folder) that reports
// something, in name order, except the batteries whose scope is not "Device": those are one
// "InternalBattery" together, in the place of the first, holding their energy left and their
// energy when full added up (charge counters where they report no energy; the mean of their
// fractions out of 100 where their units differ), charging while any of them is. Other entries
// keep their sysfs type. Capacities come from energy or charge counters, else the capacity
// percent out of 100; "Is Charging" is whether the status is "Charging".
QList<QVariantMap> descriptions(const QString &root = QStringLiteral("/sys/class/power_supply"));
} // namespace PowerSupplies

namespace Backlight {
// The brightness of the first backlight under `root` (by name) that reports a positive maximum,
// as a fraction of it; none without one.
std::optional<double> level(const QString &root = QStringLiteral("/sys/class/backlight"));
} // namespace Backlight

namespace OutputVolume {
// The mean of the channel volumes in `pactl get-sink-volume` output, over 65536 and at most 1;
// none when the output names no channel volume.
std::optional<double> parse(const QString &pactlOutput);
// Runs `pactl get-sink-volume @DEFAULT_SINK@` (found on `searchPath`, LC_ALL=C, two-second
// deadline) and parses it; none without the tool, on a failure or a time-out. Blocks: never on
// the GUI thread.
std::optional<double> read(const QString &searchPath);
} // namespace OutputVolume

} // namespace overbrow
