/*
 * Turns the paired Bluetooth devices into named battery entries, picks one percent from them and
 * publishes it. A refresh runs from the platform's device list through the name filter to the
 * choice, then hands the result to the centre's setter, which signals only a real change. The
 * entries built here carry no percent, so a refresh clears one set earlier.
 */
#include "Overbrow/Awareness/BluetoothBattery.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Platform/BluetoothDevices.h"

#include <algorithm>

namespace overbrow {

namespace BluetoothBattery {

QList<BluetoothDeviceBattery> batteries(const QList<BluetoothDevices::Device> &devices) {
    QList<BluetoothDeviceBattery> list;
    for (const BluetoothDevices::Device &device : devices) {
        // Only a missing name falls back to the address; a blank name drops the device below.
        const std::optional<QString> name = device.name ? device.name : device.address;
        if (!name)
            continue;
        const QString trimmed = Text::trimmed(*name);
        if (trimmed.isEmpty())
            continue;
        list.append({trimmed, std::nullopt});
    }
    return list;
}

QList<BluetoothDeviceBattery> paired() {
    return batteries(BluetoothDevices::paired());
}

std::optional<qint64> knownPodsPercent(const QList<BluetoothDeviceBattery> &devices) {
    QList<BluetoothDeviceBattery> pods;
    for (const BluetoothDeviceBattery &device : devices) {
        const QString lower = device.name.toLower();
        if (lower.contains(QLatin1String("airpod")) || lower.contains(QLatin1String("pod")))
            pods.append(device);
    }
    // One pod is enough to rule out the other devices: a pod without a percent beside a mouse at
    // 80 gives none, not 80.
    const QList<BluetoothDeviceBattery> &candidates = pods.isEmpty() ? devices : pods;
    for (const BluetoothDeviceBattery &device : candidates)
        if (device.percent)
            return device.percent;
    return std::nullopt;
}

std::optional<BluetoothDeviceBattery> reading(const QString &name, std::optional<qint64> percent) {
    const QString trimmed = Text::trimmed(name);
    if (trimmed.isEmpty())
        return std::nullopt;
    // A percent of 130 becomes 100 and -5 becomes 0; an absent one stays absent.
    if (percent)
        percent = std::clamp<qint64>(*percent, 0, 100);
    return BluetoothDeviceBattery{trimmed, percent};
}

} // namespace BluetoothBattery

BluetoothBatteryCenter &BluetoothBatteryCenter::shared() {
    // Created on first use and never deleted, so it stays usable while other statics are destroyed
    // at exit.
    static BluetoothBatteryCenter *center = new BluetoothBatteryCenter;
    return *center;
}

BluetoothBatteryCenter::BluetoothBatteryCenter(QObject *parent) : QObject(parent) {}

void BluetoothBatteryCenter::setPercent(std::optional<qint64> percent) {
    if (percent == percent_)
        return;
    percent_ = percent;
    emit percentChanged();
}

void BluetoothBatteryCenter::refresh() {
    setPercent(BluetoothBattery::knownPodsPercent(BluetoothBattery::paired()));
}

} // namespace overbrow
