/*
 * Sends work alerts through the real FreedesktopNotifications platform to a child process on a
 * private message bus, and checks what that process reports back on its standard output. In the
 * first test a workspace context goes to WorkAlertWatch, which calls WorkNotifier, which shows the
 * alert over the bus; the test then reads one report line per alert. The second test ends the
 * service first and checks that the platform then reports no status and shows nothing. Both use a
 * named bus connection, and the objects built on it go out of scope before that name is
 * disconnected. The switches live in the shared UserDefaults::standard().
 */
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Platform/FreedesktopNotifications.h"
#include "Overbrow/Work/Glance/WorkNotifier.h"
#include "Overbrow/Work/WorkAlertWatch.h"
#include "Overbrow/Workspace/TarnwickRecords.h"
#include "Support/PrivateBus.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

using namespace overbrow;

namespace {

struct Notified {
    QString app;
    QString summary;
    QString body;
    QString hints;
};

// Splits the report line at spaces, cuts each field at its first equals sign and percent-decodes
// the value, so an encoded space or line break in a text survives the split:
// "summary=Work%20needs" gives the summary "Work needs". Fields without an equals sign and unknown
// keys are skipped, and a repeated key keeps its last value.
Notified parse(const QString &line) {
    Notified n;
    for (const QString &field : line.split(QLatin1Char(' '))) {
        const auto eq = field.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString value = QUrl::fromPercentEncoding(field.mid(eq + 1).toLatin1());
        const QString key = field.left(eq);
        if (key == QLatin1String("app"))
            n.app = value;
        else if (key == QLatin1String("summary"))
            n.summary = value;
        else if (key == QLatin1String("body"))
            n.body = value;
        else if (key == QLatin1String("hints"))
            n.hints = value;
    }
    return n;
}

// The stand-in notification service on a private message bus (no services that the bus could
// start on demand, so the only notification service is the stand-in).
class PrivateBus {
public:
    // When the bus is not running this returns early with ready still false, so a test must assert
    // ready before it uses address or service. Waiting for the line "ready" keeps a test from
    // going on before the service has announced itself.
    explicit PrivateBus(const QStringList &serviceArguments) {
        if (!bus_.running())
            return;
        address = bus_.address();
        service.setProgram(qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") +
                           QStringLiteral("/Tests/WorkGlance/notification_service_standin"));
        service.setArguments(QStringList{address} + serviceArguments);
        service.setStandardInputFile(QProcess::nullDevice());
        service.start();
        ready = testsupport::PrivateBus::readLine(service) == QLatin1String("ready");
    }
    // This body runs before any member is destroyed, and bus_, declared last, is the first member
    // to go. Stopping here therefore happens while the bus object still exists.
    ~PrivateBus() { testsupport::PrivateBus::stop(service); }

    QString address;
    QProcess service;
    bool ready = false;

private:
    testsupport::PrivateBus bus_;
};

// Builds a context with one open item per id, titled "Decide " plus the id. The workspace is the
// same in every context, so two contexts in a test differ just in their items.
TarnwickWorkspaceContext needing(QList<const char *> ids) {
    TarnwickWorkspaceContext c;
    c.workspace.id = QStringLiteral("ws");
    c.workspace.name = QStringLiteral("Workspace");
    for (const char *id : ids)
        c.needsYou.append(
            {QString::fromLatin1(id), "k", QStringLiteral("Decide ") + id, "open", "r"});
    c.attentionComplete = true;
    return c;
}

TEST(WorkNotificationBus, AlertsReachTheServiceOnlyWhileTheirSwitchIsOn) {
    PrivateBus bus({QStringLiteral("--markup")});
    ASSERT_TRUE(bus.ready) << "dbus-daemon or the stand-in did not start";
    QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address, QStringLiteral("notifier-test"));
    ASSERT_TRUE(connection.isConnected());
    {
        auto platform = std::make_shared<FreedesktopNotifications>(connection);
        EXPECT_EQ(QCoro::waitFor(platform->authorization()), NotificationAuthorization::authorized);
        WorkNotifier notifier(platform);
        auto &defaults = UserDefaults::standard();
        WorkAlertWatch watch(
            defaults, [] { return false; },
            [&](WorkAlertKind kind, const QStringList &names) {
                // Waits for the notifier to finish before the delivery returns. The sound setting
                // is read at that moment, and a missing key counts as no sound.
                QCoro::waitFor(notifier.perform(
                    kind, names, defaults.boolValue(WorkNotifier::soundKey).value_or(false)));
            });

        // Needs-you alerts switched off: the watch sees new items, and nothing is sent.
        defaults.setBool(QStringLiteral("tarnwick.desktop.alertNeedsYou"), false);
        watch.noteContext(needing({"a"}));
        watch.noteContext(needing({"a", "b"}));
        // Switched on again: the next new item is the first thing the service hears of.
        defaults.setBool(QStringLiteral("tarnwick.desktop.alertNeedsYou"), true);
        defaults.setBool(WorkNotifier::soundKey, true);
        watch.noteContext(needing({"a", "b", "c"}));

        // Items a and b appeared while the switch was off. Had they been sent then, or kept for
        // later, this line would name one of them; "Decide c" shows that the alert covers just
        // what the last context added.
        const Notified first = parse(testsupport::PrivateBus::readLine(bus.service));
        EXPECT_EQ(first.app, QStringLiteral("Tarnwick"));
        EXPECT_EQ(first.summary, QStringLiteral("Work needs your input"));
        EXPECT_EQ(first.body, QStringLiteral("Decide c"));
        EXPECT_EQ(first.hints, QStringLiteral("sound-name=message-new-instant"));

        // A service that renders markup gets outside names escaped, one per line.
        QCoro::waitFor(notifier.perform(WorkAlertKind::interrupted,
                                        {QStringLiteral("<b>Codex</b>"), QStringLiteral("Pi")},
                                        false));
        const Notified second = parse(testsupport::PrivateBus::readLine(bus.service));
        EXPECT_EQ(second.summary, QStringLiteral("A session was interrupted"));
        EXPECT_EQ(second.body, QStringLiteral("&lt;b&gt;Codex&lt;/b&gt;\nPi"));
        EXPECT_EQ(second.hints, QStringLiteral("suppress-sound=true"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("notifier-test"));
}

TEST(WorkNotificationBus, WithoutAServiceNothingIsShown) {
    PrivateBus bus({});
    ASSERT_TRUE(bus.ready);
    // The service is ended and waited for before the test connects, so the bus still runs but the
    // process that answered on it is gone.
    bus.service.terminate();
    ASSERT_TRUE(bus.service.waitForFinished(5000));
    QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address, QStringLiteral("nobody-test"));
    ASSERT_TRUE(connection.isConnected());
    {
        FreedesktopNotifications platform(connection);
        // No service gives an empty status, which differs from a denied one, and show reports
        // false.
        EXPECT_EQ(QCoro::waitFor(platform.authorization()), std::nullopt);
        EXPECT_FALSE(QCoro::waitFor(platform.requestAuthorization()).has_value());
        EXPECT_FALSE(QCoro::waitFor(platform.show({QStringLiteral("t"), QStringLiteral("b")})));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("nobody-test"));
}

} // namespace
