#pragma once

// The paired Bluetooth devices, read for their names only: Linux asks BlueZ on the system bus
// (its object manager's GetManagedObjects) for the objects that carry org.bluez.Device1 with
// "Paired" true. No answer (no BlueZ, no system bus) is an empty list.

#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace overbrow::BluetoothDevices {

struct Device {
    std::optional<QString> name;    // "Name"
    std::optional<QString> address; // "Address"
    bool operator==(const Device &) const = default;
};

// Object path to interface name to properties, as GetManagedObjects answers.
using ManagedObjects = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// The paired devices among the objects, in path order.
QList<Device> paired(const ManagedObjects &objects);
// The same from BlueZ, with a short deadline.
QList<Device> paired();

} // namespace overbrow::BluetoothDevices
