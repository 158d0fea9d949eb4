/*
 * Takes Work alerts, asks the notification service for permission, then shows a notification or,
 * when that is not granted, at most beeps. start() installs the handler, whose alerts go through
 * deliver() to the coroutine perform(). The coroutines work on their own copy of platform_, so
 * they do not need the notifier after they suspend.
 */
#include "Overbrow/Work/Glance/WorkNotifier.h"

#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/UserDefaults.h"

namespace overbrow {

WorkNotifier &WorkNotifier::shared() {
    static WorkNotifier instance(DesktopNotifications::session());
    return instance;
}

WorkNotifier::WorkNotifier(std::shared_ptr<DesktopNotifications> platform)
    : platform_(std::move(platform)) {}

void WorkNotifier::start() {
    // The handler holds a bare this, so the notifier must live as long as the handler is
    // installed; shared() lasts until the program exits.
    WorkAlerts::notifier() = [this](WorkAlertKind kind, const QStringList &names) {
        deliver(kind, names, UserDefaults::standard());
    };
}

void WorkNotifier::deliver(WorkAlertKind kind, const QStringList &names,
                           const UserDefaults &defaults) {
    if (names.isEmpty())
        return;
    // A missing switch means no sound.
    const bool sound = defaults.boolValue(soundKey).value_or(false);
    detach(perform(kind, names, sound));
}

// The names come by value because the coroutine outlives deliver(), whose list is only a
// reference.
QCoro::Task<> WorkNotifier::perform(WorkAlertKind kind, QStringList names, bool sound) {
    if (names.isEmpty())
        co_return;
    // The task keeps the service alive for as long as it runs.
    const auto platform = platform_;
    const auto allowed = co_await platform->requestAuthorization();
    // No answer and a refusal are treated alike.
    if (!allowed || !*allowed) {
        if (sound)
            platform->beep();
        co_return;
    }
    DesktopNotification notification{WorkAlerts::title(kind), names.join(QLatin1Char('\n')), sound};
    // A notification the service refuses is dropped: there is nobody to tell.
    co_await platform->show(std::move(notification));
}

QCoro::Task<std::optional<NotificationAuthorization>> WorkNotifier::status() {
    const auto platform = platform_;
    co_return co_await platform->authorization();
}

QCoro::Task<> WorkNotifier::requestAuthorization() {
    const auto platform = platform_;
    co_await platform->requestAuthorization();
}

} // namespace overbrow
