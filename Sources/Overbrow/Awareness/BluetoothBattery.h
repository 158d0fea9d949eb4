#pragma once

// Earbuds' battery for the closed wing: the paired Bluetooth devices by name, the percent of
// the first pod that reports one, and the one centre that publishes it. The devices are read
// for their names only, so as the system stands no device carries a percent.

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace overbrow {

namespace BluetoothDevices {
struct Device;
}

struct BluetoothDeviceBattery {
    QString name; // trimmed, never empty
    std::optional<qint64> percent;
    bool operator==(const BluetoothDeviceBattery &) const = default;
};

namespace BluetoothBattery {
QList<BluetoothDeviceBattery> paired();
// The same over a device list (the name, else the address; devices with neither left out).
QList<BluetoothDeviceBattery> batteries(const QList<BluetoothDevices::Device> &devices);
// The first present percent among the pods (names with "pod" in them, in any case), or among
// all devices when none is a pod.
std::optional<qint64> knownPodsPercent(const QList<BluetoothDeviceBattery> &devices);
// A trimmed name and the percent clamped to 0 to 100; none for a blank name.
std::optional<BluetoothDeviceBattery> reading(const QString &name, std::optional<qint64> percent);
} // namespace BluetoothBattery

class BluetoothBatteryCenter : public QObject {
    Q_OBJECT
public:
    static BluetoothBatteryCenter &shared();
    explicit BluetoothBatteryCenter(QObject *parent = nullptr);

    const std::optional<qint64> &percent() const { return percent_; }
    void setPercent(std::optional<qint64> percent);
    void refresh();

signals:
    // Emitted after the percent changed.
    void percentChanged();

private:
    std::optional<qint64> percent_;
};

} // namespace overbrow
