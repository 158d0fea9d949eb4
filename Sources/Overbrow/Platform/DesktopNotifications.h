#pragma once

#include <QCoroTask>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

namespace overbrow {

// One notification as the user sees it. The body is plain text, whatever the service could
// render.
struct DesktopNotification {
    QString title;
    QString body;
    // Whether the service plays its message sound with it.
    bool sound = false;
    bool operator==(const DesktopNotification &) const = default;
};

// What the desktop says about this app's notifications.
enum class NotificationAuthorization { notDetermined, denied, authorized, provisional, ephemeral };

// The desktop's notification service. Every call is asynchronous and never blocks the GUI
// thread; a service that does not answer makes the calls fail rather than wait forever.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;

    // None when no notification service answers.
    virtual QCoro::Task<std::optional<NotificationAuthorization>> authorization() = 0;
    // Whether notifications may be shown; the error names why the service could not be asked.
    virtual QCoro::Task<std::expected<bool, QString>> requestAuthorization() = 0;
    // Shows the notification at once; false when the service did not take it.
    virtual QCoro::Task<bool> show(DesktopNotification notification) = 0;
    // The system's alert sound.
    virtual void beep() = 0;

    // The freedesktop notification service of the session bus, made on first use.
    static std::shared_ptr<DesktopNotifications> session();
};

} // namespace overbrow
