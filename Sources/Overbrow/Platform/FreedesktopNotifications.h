#pragma once

#include "Overbrow/Platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QStringList>

#include <chrono>

namespace overbrow {

// Notifications through the org.freedesktop.Notifications service on a bus. The service has
// no per-app permission: a service that answers counts as allowing notifications.
class FreedesktopNotifications : public DesktopNotifications {
public:
    explicit FreedesktopNotifications(QDBusConnection bus,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(5));

    QCoro::Task<std::optional<NotificationAuthorization>> authorization() override;
    QCoro::Task<std::expected<bool, QString>> requestAuthorization() override;
    QCoro::Task<bool> show(DesktopNotification notification) override;
    void beep() override;

    // The name under which notifications are shown.
    static QString applicationName();
    // The body as the service reads it: escaped when the service renders markup in bodies,
    // since a body carries names that came from the workspace and from agents.
    static QString bodyText(const QString &plain, const QStringList &capabilities);

private:
    QCoro::Task<std::expected<QStringList, QString>> capabilities();

    QDBusConnection bus_;
    std::chrono::milliseconds timeout_;
};

} // namespace overbrow
