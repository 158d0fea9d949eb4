/*
 * Talks to the notification service over D-Bus in coroutines that wait on the event loop instead
 * of blocking it. Every request but the beep starts by asking for the service's capabilities: for
 * the authorization questions any reply is the answer, while show also uses the list to shape the
 * body before it sends the notification. Errors and timeouts both come back as a message that is
 * not a reply, so the callers test the message type.
 */
#include "Overbrow/Platform/FreedesktopNotifications.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

namespace overbrow {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// The reply of one method call, awaited on the calling thread's event loop.
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message,
                               std::chrono::milliseconds timeout) {
    QDBusPendingCall pending = bus.asyncCall(message, static_cast<int>(timeout.count()));
    // A call that is already finished, for example because it failed at once, is answered without
    // a turn of the event loop. Otherwise the watcher lives in the coroutine's frame until its
    // signal arrives.
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    }
    co_return pending.reply();
}

QDBusMessage method(const QString &name) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, name);
}

} // namespace

std::shared_ptr<DesktopNotifications> DesktopNotifications::session() {
    static const auto instance =
        std::make_shared<FreedesktopNotifications>(QDBusConnection::sessionBus());
    return instance;
}

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus,
                                                   std::chrono::milliseconds timeout)
    : bus_(std::move(bus)), timeout_(timeout) {}

QString FreedesktopNotifications::applicationName() {
    return QStringLiteral("Tarnwick");
}

QString FreedesktopNotifications::bodyText(const QString &plain, const QStringList &capabilities) {
    // Escaping depends on the service: one without markup support would show the entities
    // literally.
    if (capabilities.contains(QStringLiteral("body-markup")))
        return plain.toHtmlEscaped();
    return plain;
}

QCoro::Task<std::expected<QStringList, QString>> FreedesktopNotifications::capabilities() {
    const QDBusMessage reply =
        co_await call(bus_, method(QStringLiteral("GetCapabilities")), timeout_);
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return std::unexpected(reply.errorMessage());
    const QVariantList arguments = reply.arguments();
    // A reply without arguments still proves that a service is there, so it counts as an empty
    // list and not as an error.
    if (arguments.isEmpty())
        co_return QStringList();
    co_return arguments.first().toStringList();
}

QCoro::Task<std::optional<NotificationAuthorization>> FreedesktopNotifications::authorization() {
    const auto answer = co_await capabilities();
    // No answer leaves the state unknown, not denied.
    if (!answer)
        co_return std::nullopt;
    co_return NotificationAuthorization::authorized;
}

QCoro::Task<std::expected<bool, QString>> FreedesktopNotifications::requestAuthorization() {
    const auto answer = co_await capabilities();
    if (!answer)
        co_return std::unexpected(answer.error());
    co_return true;
}

QCoro::Task<bool> FreedesktopNotifications::show(DesktopNotification notification) {
    // Asked anew for each notification, so a service replaced in the meantime gets the right body.
    // Each of the two calls has its own timeout: with the default of 5 seconds, show can take
    // about 10 before it gives up.
    const auto caps = co_await capabilities();
    if (!caps)
        co_return false;
    QVariantMap hints;
    if (notification.sound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    // The arguments are positional and typed by the Notify call: name, id to replace (0 for a new
    // notification, unsigned), icon, title, body, actions, hints, and expiry, where -1 leaves the
    // duration to the service.
    QDBusMessage message = method(QStringLiteral("Notify"));
    message << applicationName() << QVariant::fromValue(0u) << QString() << notification.title
            << bodyText(notification.body, *caps) << QStringList() << hints
            << QVariant::fromValue(-1);
    const QDBusMessage reply = co_await call(bus_, message, timeout_);
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

void FreedesktopNotifications::beep() {
    QApplication::beep();
}

} // namespace overbrow
