#pragma once

#include "Overbrow/Platform/DesktopNotifications.h"
#include "Overbrow/Work/WorkAlertWatch.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>

namespace overbrow {

class UserDefaults;

// Turns Work alerts (work that needs the user, sessions that finished or were interrupted)
// into desktop notifications. Where none can be shown, the alert sound stands in for it when
// the user asked for sound. Lives on the GUI thread.
class WorkNotifier {
public:
    // The one notifier, over the session's notification service.
    static WorkNotifier &shared();

    explicit WorkNotifier(std::shared_ptr<DesktopNotifications> platform);

    // Makes this notifier the one the alert watch hands its alerts to.
    void start();

    // Shows one notification of the kind with one line per name; nothing at all for no names.
    // Returns at once; the sound switch is read now, the service is asked later.
    void deliver(WorkAlertKind kind, const QStringList &names, const UserDefaults &defaults);
    // The same, for callers that wait for the outcome.
    QCoro::Task<> perform(WorkAlertKind kind, QStringList names, bool sound);

    // What the desktop says about notifications; none when no service answers.
    QCoro::Task<std::optional<NotificationAuthorization>> status();
    // Asks for permission to notify; the answer is read again through status().
    QCoro::Task<> requestAuthorization();

    static inline const QString soundKey = QStringLiteral("tarnwick.desktop.alertSound");

private:
    std::shared_ptr<DesktopNotifications> platform_;
};

} // namespace overbrow
