/*
 * Lets tests drive code that depends on desktop notifications without a real service: a test sets
 * the answer and failure flag first, runs the code, then reads the counters and the list.
 */
#pragma once

#include "Overbrow/Platform/DesktopNotifications.h"

#include <QList>

#include <optional>

namespace testsupport {

// A notification service that answers at once as it is told, and records what it was asked.
class FakeNotifications : public overbrow::DesktopNotifications {
public:
    // None: no service answers.
    std::optional<overbrow::NotificationAuthorization> answer =
        overbrow::NotificationAuthorization::authorized;
    bool showFails = false;

    int requests = 0;
    int beeps = 0;
    QList<overbrow::DesktopNotification> shown;

    QCoro::Task<std::optional<overbrow::NotificationAuthorization>> authorization() override {
        co_return answer;
    }
    // Asking leaves the answer as it was. A missing service gives an error, while a status outside
    // the three below gives false.
    QCoro::Task<std::expected<bool, QString>> requestAuthorization() override {
        ++requests;
        if (!answer)
            co_return std::unexpected(QStringLiteral("no service"));
        co_return *answer == overbrow::NotificationAuthorization::authorized ||
            *answer == overbrow::NotificationAuthorization::provisional ||
            *answer == overbrow::NotificationAuthorization::ephemeral;
    }
    QCoro::Task<bool> show(overbrow::DesktopNotification notification) override {
        // Recorded before the result is decided, so failed attempts are listed too.
        shown.append(notification);
        co_return !showFails;
    }
    void beep() override { ++beeps; }
};

} // namespace testsupport
