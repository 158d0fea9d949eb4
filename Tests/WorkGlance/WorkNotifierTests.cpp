/*
 * Checks WorkNotifier and the WorkAlerts tables against a fake platform that counts requests and
 * beeps and keeps the notifications it was handed. An alert passes from deliver, or from the alert
 * watch once start has been called, to the platform, which either shows it or leaves the notifier
 * to fall back to a beep. Tests of deliver keep their settings in a file in a temporary folder,
 * while the others use the shared standard defaults. The function that receives the watch's alerts
 * is also shared, so the test that replaces it puts it back.
 */
#include "FakeNotifications.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Glance/WorkNotifier.h"
#include "Overbrow/Work/WorkAlertWatch.h"
#include "Support/TempDir.h"

#include <QCoroTask>
#include <QTest>
#include <gtest/gtest.h>

using namespace overbrow;
using testsupport::FakeNotifications;
using Auth = NotificationAuthorization;

namespace {

// Names a settings file inside the test's own temporary folder, so stored values do not carry over
// from one case to the next.
QString defaultsFile(const testsupport::TempDir &dir) {
    return QString::fromStdString((dir.path() / "defaults.json").string());
}

TEST(WorkAlertKind, KeysTitlesAndSwitches) {
    struct Case {
        WorkAlertKind kind;
        const char *key;
        const char *title;
    };
    const Case cases[] = {
        {WorkAlertKind::needsYou, "tarnwick.desktop.alertNeedsYou", "Work needs your input"},
        {WorkAlertKind::finished, "tarnwick.desktop.alertAgents", "An agent session finished"},
        {WorkAlertKind::interrupted, "tarnwick.desktop.alertInterrupted",
         "A session was interrupted"},
    };
    // The loop below uses one index for both lists, so the lengths are compared first. A kind
    // added without a row here stops the test instead of going unchecked.
    ASSERT_EQ(std::size(WorkAlerts::allKinds), std::size(cases));
    auto &defaults = UserDefaults::standard();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(WorkAlerts::allKinds[i], c.kind);
        EXPECT_EQ(WorkAlerts::settingsKey(c.kind), QString::fromUtf8(c.key));
        EXPECT_EQ(WorkAlerts::title(c.kind), QString::fromUtf8(c.title));
        // Missing, and anything but a Boolean, count as on; only a stored false turns it off.
        EXPECT_TRUE(WorkAlerts::isEnabled(c.kind, defaults)) << c.key;
        defaults.setString(QString::fromUtf8(c.key), QStringLiteral("false"));
        EXPECT_TRUE(WorkAlerts::isEnabled(c.kind, defaults)) << c.key;
        defaults.setInteger(QString::fromUtf8(c.key), 0);
        EXPECT_TRUE(WorkAlerts::isEnabled(c.kind, defaults)) << c.key;
        defaults.setBool(QString::fromUtf8(c.key), false);
        EXPECT_FALSE(WorkAlerts::isEnabled(c.kind, defaults)) << c.key;
        // The last value stored for each key is true, so the shared defaults are left with these
        // alerts switched on.
        defaults.setBool(QString::fromUtf8(c.key), true);
        EXPECT_TRUE(WorkAlerts::isEnabled(c.kind, defaults)) << c.key;
    }
}

// Walks through the answers the platform can give. A beep needs both a missing permission and a
// stored sound of true; once the platform allows notifications, a failed show is not made up for
// with a beep. With no names the platform is not even asked, so requests stays 0.
TEST(WorkNotifier, ShowsANotificationOrFallsBackToTheSound) {
    struct Case {
        const char *name;
        std::optional<Auth> answer;
        std::optional<bool> sound; // none: the key is not stored
        bool showFails;
        QStringList names;
        int requests;
        int beeps;
        // Counts the notifications handed to the platform, including one whose show then fails,
        // which is why the last row expects 1.
        int shown;
    };
    const QStringList one{QStringLiteral("Review the plan")};
    const Case cases[] = {
        {"no names: nothing at all", Auth::authorized, true, false, {}, 0, 0, 0},
        {"no service, no sound: silent", std::nullopt, false, false, one, 1, 0, 0},
        {"no service, sound key missing: silent", std::nullopt, std::nullopt, false, one, 1, 0, 0},
        {"no service, sound on: one beep", std::nullopt, true, false, one, 1, 1, 0},
        {"refused, sound on: one beep", Auth::denied, true, false, one, 1, 1, 0},
        {"not asked yet, sound off: silent", Auth::notDetermined, false, false, one, 1, 0, 0},
        {"allowed: shown, no beep", Auth::authorized, true, false, one, 1, 0, 1},
        {"service drops it: no beep either", Auth::authorized, true, true, one, 1, 0, 1},
    };
    for (const Case &c : cases) {
        auto platform = std::make_shared<FakeNotifications>();
        platform->answer = c.answer;
        platform->showFails = c.showFails;
        testsupport::TempDir dir;
        UserDefaults defaults(defaultsFile(dir));
        // An empty optional leaves the key unstored, which is a different case from a stored false
        // even though both end in silence.
        if (c.sound)
            defaults.setBool(WorkNotifier::soundKey, *c.sound);
        WorkNotifier notifier(platform);
        // The counts are read straight after this call, with no turn of the event loop between, so
        // the test relies on the whole exchange with the fake ending inside deliver.
        notifier.deliver(WorkAlertKind::needsYou, c.names, defaults);
        EXPECT_EQ(platform->requests, c.requests) << c.name;
        EXPECT_EQ(platform->beeps, c.beeps) << c.name;
        ASSERT_EQ(platform->shown.size(), c.shown) << c.name;
        if (c.shown == 1) {
            EXPECT_EQ(
                platform->shown.first(),
                (DesktopNotification{QStringLiteral("Work needs your input"),
                                     QStringLiteral("Review the plan"), c.sound.value_or(false)}))
                << c.name;
        }
    }
}

// Two names give the body "A\nB" in a single notification, not two notifications. No sound key is
// stored in this settings file, so the sound flag is false.
TEST(WorkNotifier, OneLinePerNameUnderTheKindsTitle) {
    auto platform = std::make_shared<FakeNotifications>();
    WorkNotifier notifier(platform);
    testsupport::TempDir dir;
    UserDefaults defaults(defaultsFile(dir));
    notifier.deliver(WorkAlertKind::interrupted, {QStringLiteral("A"), QStringLiteral("B")},
                     defaults);
    notifier.deliver(WorkAlertKind::finished, {QStringLiteral("Codex")}, defaults);
    ASSERT_EQ(platform->shown.size(), 2);
    EXPECT_EQ(platform->shown[0].title, QStringLiteral("A session was interrupted"));
    EXPECT_EQ(platform->shown[0].body, QStringLiteral("A\nB"));
    EXPECT_FALSE(platform->shown[0].sound);
    EXPECT_EQ(platform->shown[1].title, QStringLiteral("An agent session finished"));
    EXPECT_EQ(platform->shown[1].body, QStringLiteral("Codex"));
}

TEST(WorkNotifier, StartedItReceivesTheAlertWatchsAlerts) {
    auto platform = std::make_shared<FakeNotifications>();
    WorkNotifier notifier(platform);
    // The receiver of the alerts is shared by the whole process. It is saved before start replaces
    // it and put back before the last checks, so later tests do not deliver to this test's
    // notifier.
    const auto saved = WorkAlerts::notifier();
    notifier.start();
    // The delivery below is given no settings object, so the sound choice is stored in the
    // standard defaults.
    UserDefaults::standard().setBool(WorkNotifier::soundKey, true);
    WorkAlertWatch::defaultDelivery(WorkAlertKind::needsYou, {QStringLiteral("Decide")});
    // The watch hands alerts over on the next turn of the loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return platform->shown.size() == 1; }));
    WorkAlerts::notifier() = saved;
    EXPECT_EQ(platform->shown.first().body, QStringLiteral("Decide"));
    EXPECT_TRUE(platform->shown.first().sound);
}

// The status is asked for anew on each call: the same notifier follows the fake from authorized to
// denied and then to no answer at all.
TEST(WorkNotifier, StatusIsWhatTheServiceSays) {
    auto platform = std::make_shared<FakeNotifications>();
    WorkNotifier notifier(platform);
    EXPECT_EQ(QCoro::waitFor(notifier.status()), Auth::authorized);
    platform->answer = Auth::denied;
    EXPECT_EQ(QCoro::waitFor(notifier.status()), Auth::denied);
    platform->answer.reset();
    EXPECT_EQ(QCoro::waitFor(notifier.status()), std::nullopt);
}

} // namespace
