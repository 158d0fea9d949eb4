/*
 * Asks BlueZ for its objects with one blocking call, checks the shape of the answer, and passes
 * the decoded map to the overload that picks out the paired devices. That overload needs no bus
 * and works on whatever map it is given.
 */
#include "Overbrow/Platform/BluetoothDevices.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace overbrow::BluetoothDevices {

namespace {

std::optional<QString> text(const QVariantMap &properties, const QString &key) {
    const QVariant value = properties.value(key);
    // The type is compared strictly because toString would also turn a number into text.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

QList<Device> paired(const ManagedObjects &objects) {
    QList<Device> devices;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto device = it.value().constFind(QStringLiteral("org.bluez.Device1"));
        if (device == it.value().cend())
            continue;
        const QVariant isPaired = device->value(QStringLiteral("Paired"));
        if (isPaired.typeId() != QMetaType::Bool || !isPaired.toBool())
            continue;
        // A device without a usable name or address is still listed, with that field left empty.
        devices.append(
            {text(*device, QStringLiteral("Name")), text(*device, QStringLiteral("Address"))});
    }
    return devices;
}

QList<Device> paired() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return {};
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    qDBusRegisterMetaType<ManagedObjects>();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.bluez"), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    // Holds up the calling thread for at most 1000 ms; a timeout comes back as an error message,
    // which the next test turns into an empty list.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QVariant first = reply.arguments().constFirst();
    if (!first.canConvert<QDBusArgument>())
        return {};
    ManagedObjects objects;
    const QDBusArgument argument = first.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a{oa{sa{sv}}}"))
        return {};
    argument >> objects;
    return paired(objects);
}

} // namespace overbrow::BluetoothDevices
