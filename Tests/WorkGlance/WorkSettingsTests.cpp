/*
 * Drives the settings dialog as a user would and checks what it shows, stores and asks of the
 * services behind it. The fixture builds the dialog from a fake notification platform and small
 * functions that record commands and opened pages, so a test sets an answer, clicks a button found
 * by its accessible name, settles the event loop and reads the texts again. The chosen section is
 * shared state outside the dialog, and the settings are read back from the user defaults. Agents
 * and the command-line tool are played by programs installed in scratch folders. Some answers
 * arrive later, and for those the tests wait on a condition before they settle.
 */
#include "Agents/AgentStandIns.h"
#include "FakeNotifications.h"
#include "GlanceTestSupport.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Glance/WorkAppearance.h"
#include "Overbrow/Work/Glance/WorkNotifier.h"
#include "Overbrow/Work/Glance/WorkSettingsFrame.h"
#include "Overbrow/Work/Glance/WorkSettingsKeys.h"
#include "Overbrow/Work/Glance/WorkSettingsPieces.h"
#include "Overbrow/Work/Glance/WorkSettingsSheet.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkUI.h"
#include "Support/Choosing.h"
#include "Workspace/WorkspaceTestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace overbrow;
using testsupport::shownTexts;
using Auth = NotificationAuthorization;
using H = TarnwickHarnessID;

namespace {

// Ties each binding to its stored key, its default and its type. The keys must be absent at the
// start, because the first read is expected to give the default.
TEST(WorkSettingsKeys, BindingsRoundTripThroughTheUserDefaults) {
    using namespace WorkSettingsKeys;
    auto &d = UserDefaults::standard();
    struct BoolCase {
        const WorkStoredBool &binding;
        const char *key;
        bool fallback;
    };
    const BoolCase bools[] = {
        {showInMenuBar, "tarnwick.desktop.showInMenuBar", true},
        {alertNeedsYou, "tarnwick.desktop.alertNeedsYou", true},
        {alertFinished, "tarnwick.desktop.alertAgents", true},
        {alertInterrupted, "tarnwick.desktop.alertInterrupted", true},
        {alertSound, "tarnwick.desktop.alertSound", false},
        {autoRefresh, "tarnwick.desktop.autoRefresh", true},
    };
    for (const BoolCase &c : bools) {
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(c.binding.key, key);
        EXPECT_EQ(c.binding.get(d), c.fallback) << c.key;
        EXPECT_FALSE(d.contains(key)) << c.key; // reading writes no default
        // The opposite of the default is stored, so the read that follows cannot pass by falling
        // back.
        c.binding.set(d, !c.fallback);
        EXPECT_EQ(d.boolValue(key), !c.fallback) << c.key;
        EXPECT_EQ(c.binding.get(d), !c.fallback) << c.key;
        d.setString(key, QStringLiteral("yes")); // another type reads as the default
        EXPECT_EQ(c.binding.get(d), c.fallback) << c.key;
    }
    struct TextCase {
        const WorkStoredText &binding;
        const char *key;
        const char *fallback;
    };
    const TextCase texts[] = {
        {appearance, "tarnwick.desktop.appearance", "System"},
        {repository, "tarnwick.desktop.defaultRepository", ""},
        {opener, "tarnwick.desktop.openFilesWith", ""},
        {defaultAgent, "tarnwick.desktop.defaultAgent", ""},
    };
    for (const TextCase &c : texts) {
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(c.binding.key, key);
        EXPECT_EQ(c.binding.get(d), QString::fromUtf8(c.fallback)) << c.key;
        EXPECT_FALSE(d.contains(key)) << c.key;
        c.binding.set(d, QStringLiteral("/some/value"));
        EXPECT_EQ(d.stringValue(key), QStringLiteral("/some/value")) << c.key;
        // A Boolean under a text key is the counterpart of the text under a Boolean key above: the
        // binding ignores it and gives its default.
        d.setBool(key, true);
        EXPECT_EQ(c.binding.get(d), QString::fromUtf8(c.fallback)) << c.key;
    }
}

// Holds one dialog together with all it is built from. Tests change the answer members below to
// steer the dialog, and read runs, pages and the fake platform to see what it did.
class WorkSettingsTest : public agentstest::AgentFixture {
protected:
    // The route outlives a test, so each one starts from General, whatever section the test before
    // it left chosen.
    WorkSettingsTest() { WorkSettingsRoute::shared().setTab(WorkSettingsTab::general); }
    // The dialog goes first, while the service, ui and notifier it was built with still exist.
    // Then the appearance is applied again from the standard defaults, since a test may have
    // turned the whole application dark.
    ~WorkSettingsTest() override {
        sheet.reset();
        WorkAppearance::apply(UserDefaults::standard());
    }

    // Keeps a service that the test has already made, so it can be prepared before the dialog sees
    // it, but makes a new ui and notifier each time. A test that opens a second dialog resets
    // sheet first, so the old dialog is gone before the objects it was built with are replaced.
    void open(bool sample = false, bool realVersion = false) {
        if (!service)
            service = makeService();
        ui = std::make_unique<WorkUI>(sample);
        ui->setSheet(WorkSheet::settings);
        notifier = std::make_unique<WorkNotifier>(platform);
        WorkSettingsServices s;
        // These functions capture the fixture and read its members when they are called, not when
        // the dialog is built. A test can therefore change updateAnswer or pageOpens between two
        // clicks on the same dialog.
        s.reportedVersion = [this]() -> QCoro::Task<std::optional<QString>> { co_return version; };
        // The standard function asks the real tool found on the PATH, which the tests of a slow or
        // missing tool need.
        if (realVersion)
            s.reportedVersion = WorkSettingsServices::standard().reportedVersion;
        s.run = [this](QStringList arguments)
            -> QCoro::Task<std::expected<TarnwickActions::Result, TarnwickActions::RunError>> {
            runs.append(arguments);
            co_return updateAnswer;
        };
        s.openPage = [this](const QUrl &url) {
            pages.append(url);
            return pageOpens;
        };
        // An empty answer for both permissions means that the state is not known, which is what
        // the permissions page is tested with.
        s.screenCaptureAllowed = [] { return std::optional<bool>(); };
        s.accessibilityTrusted = [] { return std::optional<bool>(); };
        s.runsInstalled = [this] { return installed; };
        sheet = std::make_unique<WorkSettingsSheet>(*ui, *service, *defaults, *notifier, s);
        sheet->show();
        settle();
    }
    // Brings the dialog to rest: pending events run, widgets marked for later deletion go, the
    // dialog rebuilds, and the same is done for what the rebuild left behind. The deletions are
    // sent by hand because processEvents does not deliver them outside a running event loop, and
    // old widgets would still be found by name. A page widget found before this call must be
    // looked up again after it.
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sheet->rebuildNow();
        // A page put into a shown dialog shows itself on the next turn of the loop.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void show(WorkSettingsTab tab) {
        WorkSettingsRoute::shared().setTab(tab);
        settle();
    }
    QStringList texts() { return shownTexts(sheet->page()); }
    // Finds a button by the name a screen reader would read, and skips those hidden within the
    // dialog. It returns null when there is none, so tests also use it to show that a button is
    // absent.
    QAbstractButton *button(const QString &name) {
        for (auto *b : sheet->findChildren<QAbstractButton *>()) {
            if (b->accessibleName() == name && b->isVisibleTo(sheet.get()))
                return b;
        }
        return nullptr;
    }
    void shot(const QString &name) {
        testsupport::saveShot(sheet.get(), QStringLiteral("settings-") + name);
    }

    // Shared with the notifier, so the fixture can still change its answer and read its counts
    // after the notifier is built.
    std::shared_ptr<testsupport::FakeNotifications> platform =
        std::make_shared<testsupport::FakeNotifications>();
    std::unique_ptr<TarnwickAgentService> service;
    std::unique_ptr<WorkUI> ui;
    std::unique_ptr<WorkNotifier> notifier;
    std::unique_ptr<WorkSettingsSheet> sheet;
    // The version the tool reports; an empty value plays a tool that is not installed.
    std::optional<QString> version = QStringLiteral("1.4.0");
    // The answer to the update command. It starts as a missing tool, so a test of a successful
    // check has to set its own result before it clicks.
    std::expected<TarnwickActions::Result, TarnwickActions::RunError> updateAnswer =
        std::unexpected(TarnwickActions::ActionError::missingCLI());
    QList<QStringList> runs;
    QList<QUrl> pages;
    bool pageOpens = true;
    // Whether the application counts as installed, as opposed to run from its build folder.
    bool installed = false;
};

TEST_F(WorkSettingsTest, TheFrameChoosesSectionsAndDoneCloses) {
    // Set before open, and different from the General that the fixture chose, so the check of the
    // frame's section cannot pass by default.
    WorkSettingsRoute::shared().setTab(WorkSettingsTab::about);
    open();
    EXPECT_EQ(sheet->size(), QSize(760, 490));
    // It opens on the section last chosen.
    EXPECT_EQ(sheet->frame().tab(), WorkSettingsTab::about);
    QStringList sidebar;
    for (const WorkSettingsTab tab : WorkSettingsTab::allCases())
        sidebar << tab.rawValue();
    EXPECT_EQ(sidebar, (QStringList{"General", "Agents", "Notifications", "Permissions", "About"}));
    ASSERT_TRUE(button(QStringLiteral("Notifications")));
    button(QStringLiteral("Notifications"))->click();
    settle();
    EXPECT_EQ(WorkSettingsRoute::shared().tab(), WorkSettingsTab::notifications);
    // Read from the frame and not from the page, because the title, its explanation and the
    // sidebar entries stand outside the page.
    const QStringList frameTexts = shownTexts(&sheet->frame());
    EXPECT_TRUE(frameTexts.contains(QStringLiteral("Hear about the moments that need your "
                                                   "attention.")));
    EXPECT_TRUE(frameTexts.contains(QStringLiteral("◷   Notifications")));
    QTest::keyClick(sheet->page(), Qt::Key_Escape);
    EXPECT_EQ(ui->sheet(), std::nullopt);
    // Escape has already cleared the sheet, so it is set again to give the Done button something
    // to clear. Both act on the ui's state; the dialog object itself lives on in the fixture.
    ui->setSheet(WorkSheet::settings);
    button(QStringLiteral("Done"))->click();
    EXPECT_EQ(ui->sheet(), std::nullopt);
    EXPECT_EQ(WorkSettingsTab(WorkSettingsTab::about).title(), QStringLiteral("About Tarnwick"));
}

// A section is chosen alike by the pointer, the keyboard and a screen reader's press or
// toggle: each switches the page, and each section reads as one choice among the others.
TEST_F(WorkSettingsTest, SectionsAreChoicesByEveryWay) {
    open();
    for (const testsupport::ChooseBy way : testsupport::everyWay) {
        SCOPED_TRACE(testsupport::name(way));
        // Each round starts back at General, or the second way of choosing would find
        // Notifications already chosen and prove nothing.
        show(WorkSettingsTab::general);
        // This button belongs to the sidebar and not to the page, so the pointer is used across
        // the page change below, where a button of the page would have to be found again.
        auto *notifications = button(QStringLiteral("Notifications"));
        ASSERT_TRUE(notifications);
        EXPECT_TRUE(testsupport::readsAsChoice(notifications));
        EXPECT_FALSE(notifications->isChecked());
        ASSERT_TRUE(testsupport::choose(notifications, way));
        settle();
        EXPECT_EQ(WorkSettingsRoute::shared().tab(), WorkSettingsTab::notifications);
        EXPECT_EQ(sheet->frame().tab(), WorkSettingsTab::notifications);
        EXPECT_TRUE(notifications->isChecked());
        EXPECT_FALSE(button(QStringLiteral("General"))->isChecked());
        // Choosing the shown section again leaves it chosen.
        ASSERT_TRUE(testsupport::choose(notifications, way));
        settle();
        EXPECT_TRUE(notifications->isChecked());
        EXPECT_EQ(sheet->frame().tab(), WorkSettingsTab::notifications);
    }
}

// A screen reader finds its way by the headings: the sidebar's "Settings", the page title and
// the section headings of the page.
TEST_F(WorkSettingsTest, HeadingsReadAsHeadings) {
    open();
    QStringList headings;
    // The list is compared in order, so this also fixes the order in which the headings stand in
    // the widget tree. Hidden widgets are passed over, since a screen reader does not meet them.
    for (auto *w : sheet->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(sheet.get()))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        if (a != nullptr && a->role() == QAccessible::Heading)
            headings << a->text(QAccessible::Name);
    }
    EXPECT_EQ(headings,
              (QStringList{"Settings", "General", "Appearance", "Workspace", "This computer"}));
}

TEST_F(WorkSettingsTest, WithNothingStoredEveryPageShowsTheDefaultsAndWritesNothing) {
    // Answered beforehand, because until then the switch for this computer's sessions is disabled
    // and the agents page shows its notice instead of the usual state.
    answerConsent({});
    const QStringList before = [&] {
        QStringList keys;
        for (const char *key :
             {"appearance", "showInMenuBar", "defaultRepository", "openFilesWith", "autoRefresh",
              "defaultAgent", "alertNeedsYou", "alertAgents", "alertInterrupted", "alertSound"})
            keys << QStringLiteral("tarnwick.desktop.") + QString::fromUtf8(key);
        return keys;
    }();
    const QByteArray savedPath = qgetenv("PATH");
    testsupport::TempDir empty;
    // The dialog opens with a PATH that holds one empty folder, so editors installed on the
    // machine running the test do not appear in the menu. The real PATH is restored straight
    // after.
    qputenv("PATH", QByteArray::fromStdString(empty.path().string()));
    open();
    qputenv("PATH", savedPath);
    const QStringList general = texts();
    for (const char *shown :
         {"System  ⌄", "The folder offered first when you add a file.", "Choose…",
          "System default  ⌄", "Checks for changes every 30 seconds."})
        EXPECT_TRUE(general.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_FALSE(general.contains(QStringLiteral("Open")));
    // All the switches on this page start on, except the one that lists this computer's sessions.
    for (auto *sw : sheet->page()->findChildren<WorkSettingsSwitch *>())
        EXPECT_EQ(sw->isChecked(),
                  sw->accessibleName() != QStringLiteral("List this computer’s agent sessions"))
            << sw->accessibleName().toStdString();
    // Without a known editor the opener offers the system default and a picker.
    auto *openerMenu = qobject_cast<WorkSettingsMenu *>(button(QStringLiteral("Open files with")));
    ASSERT_TRUE(openerMenu);
    QStringList items;
    for (QAction *a : openerMenu->menu()->actions())
        items << (a->isSeparator() ? QStringLiteral("—") : a->text());
    EXPECT_EQ(items, (QStringList{"System default", "—", "Choose an app…"}));
    shot(QStringLiteral("general"));

    show(WorkSettingsTab::notifications);
    for (auto *sw : sheet->page()->findChildren<WorkSettingsSwitch *>())
        EXPECT_EQ(sw->isChecked(), sw->accessibleName() != QStringLiteral("Sound"));
    show(WorkSettingsTab::agents);
    EXPECT_TRUE(texts().contains(QStringLiteral("None  ⌄")));
    show(WorkSettingsTab::permissions);
    show(WorkSettingsTab::about);
    // The dialog is closed before the keys are checked, so a value written while closing would be
    // caught as well as one written while showing a page.
    sheet.reset();
    for (const QString &key : before)
        EXPECT_FALSE(defaults->contains(key)) << key.toStdString();
}

TEST_F(WorkSettingsTest, GeneralPageEditsItsSettings) {
    // This folder is never created, so the setting points to a place that does not exist, as after
    // the user deletes it.
    const QString gone = QDir::homePath() + QStringLiteral("/projects/gone");
    defaults->setString(WorkSettingsKeys::repository.key, gone);
    defaults->setString(WorkSettingsKeys::opener.key,
                        QStringLiteral("/opt/Visual Studio Code.app"));
    open();
    // A deleted folder is still named, with the home folder as a tilde, but only Choose is left.
    QStringList shown = texts();
    EXPECT_TRUE(shown.contains(QStringLiteral("~/projects/gone")));
    EXPECT_FALSE(button(QStringLiteral("Open")));
    EXPECT_FALSE(button(QStringLiteral("Clear")));
    // The menu shows the application's name without its folder and without the ".app" ending.
    EXPECT_TRUE(shown.contains(QStringLiteral("Visual Studio Code  ⌄")));
    // This Mac's sessions cannot be switched before the first-launch question is answered.
    auto *listing = button(QStringLiteral("List this computer’s agent sessions"));
    ASSERT_TRUE(listing);
    EXPECT_FALSE(listing->isEnabled());

    // An existing folder: Open and Clear come first; Open's failure shows in the banner.
    const QString folder = QString::fromStdString((scratch.path() / "repo").string());
    QDir().mkpath(folder);
    const auto saved = WorkOpener::launcher();
    // Makes every attempt to open fail, so that the click on Open has a problem to report. The
    // shared launcher is put back once the banner has been checked.
    WorkOpener::launcher().openURL = [](const QUrl &) { return false; };
    defaults->setString(WorkSettingsKeys::repository.key, folder);
    settle();
    ASSERT_TRUE(button(QStringLiteral("Open")));
    button(QStringLiteral("Open"))->click();
    settle();
    EXPECT_EQ(sheet->problem(), QStringLiteral("That file could not be opened."));
    // The banner is expected as the first text of the page, above the settings themselves.
    EXPECT_EQ(texts().first(), QStringLiteral("That file could not be opened."));
    shot(QStringLiteral("general-problem"));
    WorkOpener::launcher() = saved;
    button(QStringLiteral("Clear"))->click();
    settle();
    EXPECT_EQ(defaults->stringValue(WorkSettingsKeys::repository.key), QString());
    EXPECT_TRUE(texts().contains(QStringLiteral("The folder offered first when you add a file.")));
    // The banner does not follow the user to another page, nor come back.
    show(WorkSettingsTab::about);
    EXPECT_EQ(sheet->problem(), std::nullopt);
    show(WorkSettingsTab::general);
    EXPECT_NE(texts().first(), QStringLiteral("That file could not be opened."));

    // Choosing an appearance stores it and applies it at once; System hands it back.
    auto *appearance = qobject_cast<WorkSettingsMenu *>(button(QStringLiteral("Appearance")));
    ASSERT_TRUE(appearance);
    // The choices stand in the order System, Light, Dark, so index 2 is Dark, and index 0 further
    // down is System.
    appearance->menu()->actions().at(2)->trigger();
    EXPECT_EQ(defaults->stringValue(WorkAppearance::key), QStringLiteral("Dark"));
    EXPECT_TRUE(WorkColor::isDarkAppearance());
    settle();
    // Everything the dialog shows follows, its frame included.
    for (auto *label : sheet->findChildren<WorkLabel *>()) {
        if (label->fullText() == QLatin1String("General")) {
            EXPECT_EQ(label->palette().color(QPalette::WindowText), WorkColor::ink.current());
        }
    }
    shot(QStringLiteral("general-dark"));
    // The menu is looked up again because the page may have been rebuilt since the first choice,
    // which would leave the earlier pointer dangling.
    qobject_cast<WorkSettingsMenu *>(button(QStringLiteral("Appearance")))
        ->menu()
        ->actions()
        .at(0)
        ->trigger();
    EXPECT_FALSE(WorkColor::isDarkAppearance());

    // Switches store their keys.
    settle();
    // Both settings are on by default, so one click on each must store false.
    button(QStringLiteral("Show Tarnwick in the system tray"))->click();
    button(QStringLiteral("Refresh the workspace automatically"))->click();
    EXPECT_EQ(defaults->boolValue(WorkSettingsKeys::showInMenuBar.key), false);
    EXPECT_EQ(defaults->boolValue(WorkSettingsKeys::autoRefresh.key), false);
    auto *opener = qobject_cast<WorkSettingsMenu *>(button(QStringLiteral("Open files with")));
    // The first entry is the system default. Choosing it replaces the application stored at the
    // start of the test, as the text checked below shows.
    opener->menu()->actions().first()->trigger();
    settle();
    EXPECT_TRUE(texts().contains(QStringLiteral("System default  ⌄")));
}

TEST_F(WorkSettingsTest, NotificationsPageFollowsTheServicesAnswer) {
    open();
    show(WorkSettingsTab::notifications);
    struct Case {
        std::optional<Auth> answer;
        const char *explanation;
        const char *button;
        bool enabled;
    };
    // The button changes with the answer: only a question not yet asked offers to allow, a refusal
    // points to the system settings with a button that is disabled here, and without a service the
    // test button is shown but cannot be pressed. Provisional permission is treated like full
    // permission.
    const Case cases[] = {
        {std::nullopt, "Status unavailable.", "Send a test", false},
        {Auth::notDetermined, "Not requested yet.", "Allow…", true},
        {Auth::denied, "Turned off for Tarnwick in system settings. Only the sound can play.",
         "Open system settings ↗", false},
        {Auth::authorized, "Allowed.", "Send a test", true},
        {Auth::provisional, "Allowed.", "Send a test", true},
    };
    for (const Case &c : cases) {
        // The fake is changed behind the dialog's back, so the dialog keeps the old status until
        // something makes it read again.
        platform->answer = c.answer;
        // Coming back to the app reads the status again.
        QMetaObject::invokeMethod(
            qApp, [] { emit qApp->applicationStateChanged(Qt::ApplicationActive); });
        settle();
        const QStringList shown = texts();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.explanation))) << c.explanation;
        auto *b = button(QString::fromUtf8(c.button));
        ASSERT_TRUE(b) << c.button;
        EXPECT_EQ(b->isEnabled(), c.enabled) << c.button;
    }
    shot(QStringLiteral("notifications"));
    // The test follows the sound switch; the switches write their keys.
    button(QStringLiteral("Sound"))->click();
    button(QStringLiteral("An agent session finishes"))->click();
    // The two switches start from opposite defaults: Sound goes from off to on, and the alert for
    // finished sessions from on to off.
    EXPECT_EQ(defaults->boolValue(QStringLiteral("tarnwick.desktop.alertSound")), true);
    EXPECT_EQ(defaults->boolValue(QStringLiteral("tarnwick.desktop.alertAgents")), false);
    settle();
    button(QStringLiteral("Send a test"))->click();
    // Asserted before the first entry is read. A count of 1 also shows that going through the five
    // answers above sent nothing by itself.
    ASSERT_EQ(platform->shown.size(), 1);
    EXPECT_EQ(platform->shown.first(),
              (DesktopNotification{QStringLiteral("Work needs your input"),
                                   QStringLiteral("This is a test from Tarnwick."), true}));

    // "Allow…" asks, then reads the answer again.
    platform->answer = Auth::notDetermined;
    // Taken before the application is made active, which accounts for one more read. A count above
    // read + 1 at the end therefore shows that the click on Allow read the status once again.
    const int read = sheet->permissionRead();
    QMetaObject::invokeMethod(qApp,
                              [] { emit qApp->applicationStateChanged(Qt::ApplicationActive); });
    settle();
    const int requests = platform->requests;
    ASSERT_TRUE(button(QStringLiteral("Allow…")));
    platform->answer = Auth::authorized; // the user allows in the service's prompt
    button(QStringLiteral("Allow…"))->click();
    settle();
    EXPECT_EQ(platform->requests, requests + 1);
    EXPECT_GT(sheet->permissionRead(), read + 1);
    EXPECT_EQ(sheet->notificationStatus(), Auth::authorized);
}

TEST_F(WorkSettingsTest, PermissionsHereAreUnavailableRatherThanDeadButtons) {
    open();
    show(WorkSettingsTab::permissions);
    const QStringList shown = texts();
    // Screen recording and accessibility both gave an empty answer, and the page words an unknown
    // state as not allowed, never as allowed.
    EXPECT_EQ(shown.count(QStringLiteral("Not allowed")), 2);
    EXPECT_FALSE(shown.contains(QStringLiteral("Allowed")));
    for (const char *name :
         {"Manage Files and folders", "Manage Screen recording", "Manage Accessibility"}) {
        auto *b = button(QString::fromUtf8(name));
        ASSERT_TRUE(b) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
    }
    // The files row names no status: its button stands right after its explanation.
    const auto files = shown.indexOf(QStringLiteral("Files and folders"));
    EXPECT_EQ(shown.at(files + 2), QStringLiteral("Manage ↗"));
    shot(QStringLiteral("permissions"));
}

TEST_F(WorkSettingsTest, AboutPageVersionUpdateCheckFeedbackAndPrivacy) {
    open();
    show(WorkSettingsTab::about);
    QStringList shown = texts();
    EXPECT_TRUE(shown.contains(QStringLiteral("Version Development. New versions of this app "
                                              "aren’t distributed through it yet.")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Tarnwick 1.4.0")));

    // Set before the click, since the fixture's function hands out whatever is stored here when
    // the command is run.
    updateAnswer = *tarnwick::JSONValue::object({{"installed", "1.4.0"},
                                                 {"target", "1.5.0"},
                                                 {"updateAvailable", true},
                                                 {"notesUrl", "https://example.invalid/n"}})
                        .objectValue();
    button(QStringLiteral("Check for updates"))->click();
    settle();
    ASSERT_EQ(runs.size(), 1);
    // The whole argument list is compared: the check must ask for JSON and must pass --check, so
    // that the button looks for an update and does not install one.
    EXPECT_EQ(runs.first(), (QStringList{"update", "--check", "--output", "json"}));
    shown = texts();
    EXPECT_TRUE(shown.contains(QStringLiteral("Tarnwick 1.5.0 is available. You have 1.4.0.")));
    ASSERT_TRUE(button(QStringLiteral("Release notes ↗")));
    button(QStringLiteral("Release notes ↗"))->click();
    // This is the first page opened in the test, so the list holds exactly the release notes.
    EXPECT_EQ(pages, QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/n"))});
    shot(QStringLiteral("about-update"));
    // A failing check replaces the sentence and takes the release notes away.
    updateAnswer = std::unexpected(TarnwickActions::ActionError::invalidResult());
    button(QStringLiteral("Check for updates"))->click();
    settle();
    EXPECT_TRUE(
        texts().contains(QStringLiteral("The update check didn’t finish. Try again later.")));
    EXPECT_FALSE(button(QStringLiteral("Release notes ↗")));

    // The address is recorded even when opening fails, so the check below can tell which page was
    // asked for. The second, successful click then clears the problem from the dialog.
    pageOpens = false;
    button(QStringLiteral("Open ↗"))->click();
    settle();
    EXPECT_EQ(sheet->problem(), QStringLiteral("The page could not be opened."));
    EXPECT_EQ(pages.last().toString(), WorkSettingsSheet::feedbackAddress);
    pageOpens = true;
    button(QStringLiteral("Open ↗"))->click();
    settle();
    EXPECT_EQ(sheet->problem(), std::nullopt);

    // The privacy text appears only after this click, and the Hide button takes it away again.
    button(QStringLiteral("Learn more"))->click();
    settle();
    shown = texts();
    EXPECT_TRUE(shown.contains(QStringLiteral("Token. This app stores none. Workspace data is "
                                              "read from the Viewer on this computer.")));
    shot(QStringLiteral("about-privacy"));
    button(QStringLiteral("Hide"))->click();
    settle();
    EXPECT_FALSE(texts().contains(QStringLiteral("Token. This app stores none. Workspace data is "
                                                 "read from the Viewer on this computer.")));

    // Without the tool the version row says so.
    version.reset();
    sheet.reset();
    open();
    EXPECT_TRUE(texts().contains(QStringLiteral("Tarnwick was not found on this computer")));
}

// The tool's version is read off the GUI thread while the dialog goes on: the user moves to
// another page, or closes the dialog, before the answer comes.
TEST_F(WorkSettingsTest, EveryPageOutlivesASlowOrMissingTool) {
    // The slow tool answers its version once the release file of the round exists.
    int round = 0;
    const auto release = [&] { return scratch.path() / ("release-" + std::to_string(round)); };
    const QString tool = workspacetest::installTarnwick(scratch.path() / "slow", "{}");
    // Writes the tool's settings afresh with the current round's release file, so it must run
    // after the round is advanced and before the dialog opens and starts the tool.
    const auto slowTool = [&] {
        QFile config(QFileInfo(tool).path() + QStringLiteral("/tarnwick.json"));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QByteArrayLiteral("{\"version\": \"1.4.0\", \"versionUntil\": \"") +
                     QByteArray::fromStdString(release().string()) + QByteArrayLiteral("\"}"));
    };
    testsupport::TempDir empty;
    struct Case {
        QString path;
        const char *version;
    };
    // The first folder holds the slow tool. The second is empty, so the search finds nothing and
    // the dialog must say so instead of waiting.
    const Case cases[] = {
        {QFileInfo(tool).path(), "Tarnwick 1.4.0"},
        {QString::fromStdString(empty.path().string()), "Tarnwick was not found on this computer"},
    };
    for (const Case &c : cases) {
        workspacetest::ScopedPath path(c.path);
        for (const WorkSettingsTab tab : WorkSettingsTab::allCases()) {
            SCOPED_TRACE(tab.rawValue().toStdString());
            ++round;
            slowTool();
            WorkSettingsRoute::shared().setTab(tab);
            // The second argument makes the dialog use the real way of reading the version, which
            // starts the tool from the PATH set above.
            open(false, true);
            show(WorkSettingsTab::about);
            // Away from About, and gone, while both reads are under way.
            show(tab == WorkSettingsTab::about ? WorkSettingsTab(WorkSettingsTab::general) : tab);
            show(WorkSettingsTab::about);
            // The dialog is destroyed before the release file exists, so the slow tool's answer
            // comes when there is no dialog left to receive it. A late answer must not touch the
            // destroyed dialog.
            sheet.reset();
            std::ofstream(release()).put('\n');
        }
        // A dialog that stays reads its answer; the earlier ones' answers land meanwhile.
        WorkSettingsRoute::shared().setTab(WorkSettingsTab::about);
        // The round is not advanced here, so the last release file already exists and this
        // dialog's tool can answer without being held back.
        open(false, true);
        ASSERT_TRUE(agentstest::waitUntil(
            [&] { return sheet->cliVersion() == QString::fromUtf8(c.version); }, 30000))
            << sheet->cliVersion().toStdString();
        settle();
        EXPECT_TRUE(texts().contains(QString::fromUtf8(c.version)));
        sheet.reset();
    }
}

TEST_F(WorkSettingsTest, AgentsPageBeforeAndAfterTheFirstLaunchQuestion) {
    // Three tools are installed and Codex is registered beforehand, which gives one agent of each
    // state later on: Codex connected, Claude Code not connected and Grok not installed.
    installTools({"tarnwick", "codex", "claude"});
    setRegistered("codex", true);
    defaults->setString(WorkSettingsKeys::defaultAgent.key, QStringLiteral("grok"));
    // The first dialog opens before the first-launch question is answered, so its agents stay at
    // "Checking…" and no row offers to connect or disconnect.
    open();
    show(WorkSettingsTab::agents);
    QStringList shown = texts();
    EXPECT_TRUE(shown.contains(QStringLiteral("Nothing can be connected until you’ve answered "
                                              "Tarnwick’s first-launch question. Sample mode "
                                              "doesn’t ask it.")));
    EXPECT_EQ(shown.count(QStringLiteral("Checking…")), 5);
    EXPECT_FALSE(button(QStringLiteral("Connect Codex")));
    EXPECT_FALSE(button(QStringLiteral("Disconnect Codex")));
    // A stored agent is named even when it is not installed.
    EXPECT_TRUE(shown.contains(QStringLiteral("Grok  ⌄")));
    shot(QStringLiteral("agents-consent"));

    sheet.reset();
    // The service is made anew after the answer is stored, and the dialog built with the old one
    // is closed first. Waiting for detect means that the page opens with the agents already known.
    service.reset();
    answerConsent({});
    service = makeService();
    QCoro::waitFor(service->detect());
    open();
    show(WorkSettingsTab::agents);
    shown = texts();
    EXPECT_FALSE(shown.contains(QStringLiteral("Checking…")));
    // Gives the text right after an agent's name, which is its status. It captures shown by
    // reference, so after shown is read again below it looks in the new texts.
    const auto row = [&](const QString &name) { return shown.at(shown.indexOf(name) + 1); };
    EXPECT_EQ(row(QStringLiteral("✦   Codex")), QStringLiteral("Connected"));
    EXPECT_EQ(row(QStringLiteral("✦   Claude Code")), QStringLiteral("Not connected"));
    EXPECT_EQ(row(QStringLiteral("✦   Grok")), QStringLiteral("Not installed"));
    ASSERT_TRUE(button(QStringLiteral("Disconnect Codex")));
    ASSERT_TRUE(button(QStringLiteral("Connect Claude Code")));
    EXPECT_FALSE(button(QStringLiteral("Connect Grok")));
    // The picker offers None and the installed agents, none marked for a missing one.
    auto *menu = qobject_cast<WorkSettingsMenu *>(button(QStringLiteral("Default agent")));
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction *a : menu->menu()->actions()) {
        items << a->text();
        // The stored agent is Grok, which is not installed and so not offered. No entry is
        // checked, not even None, since a choice is in fact stored.
        EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
    }
    EXPECT_EQ(items, (QStringList{"None", "Codex", "Claude Code"}));
    // Index 2 is Claude Code in the list just compared. What is stored is the agent's identifier,
    // not the name shown in the menu.
    menu->menu()->actions().at(2)->trigger();
    EXPECT_EQ(defaults->stringValue(WorkSettingsKeys::defaultAgent.key),
              QStringLiteral("claude-code"));
    // The notch shell's switch is kept for the next launch, off until turned on.
    QAbstractButton *shell = button(QStringLiteral("Start the notch shell"));
    ASSERT_TRUE(shell);
    EXPECT_FALSE(shell->isChecked());
    // Still unset after the page was shown: displaying the switch as off must not store false.
    EXPECT_EQ(defaults->boolValue(WorkSettingsKeys::notchShell.key), std::nullopt);
    shell->click();
    EXPECT_EQ(defaults->boolValue(WorkSettingsKeys::notchShell.key), true);
    settle();
    shot(QStringLiteral("agents"));
    // The switch may lie below the visible part of the page, so it is scrolled into view before
    // the picture is taken.
    for (auto *area : sheet->findChildren<QScrollArea *>())
        if (QAbstractButton *shown = button(QStringLiteral("Start the notch shell")))
            area->ensureWidgetVisible(shown);
    shot(QStringLiteral("agents-notch-shell"));

    // Connect runs the service's connect and the row follows it to the end.
    ASSERT_TRUE(button(QStringLiteral("Connect Claude Code")));
    button(QStringLiteral("Connect Claude Code"))->click();
    // Connecting goes on after the click returns, so the test waits for the service's state first
    // and then settles the dialog, which reads that state for its row.
    EXPECT_TRUE(agentstest::waitUntil([&] {
        return service->state(H::claudeCode) == TarnwickAgentService::HarnessStatus::connected();
    }));
    settle();
    shown = texts();
    EXPECT_EQ(row(QStringLiteral("✦   Claude Code")), QStringLiteral("Connected"));
    EXPECT_TRUE(button(QStringLiteral("Disconnect Claude Code")));
}

// Sample mode prepares no agents at start-up: the Agents page looks for them itself, but only
// in an installed application; a build run from its folder runs no agent's tool for it.
TEST_F(WorkSettingsTest, SampleModeLooksForAgentsOnlyWhenInstalled) {
    // Codex is installed and registered from the start, so the empty list in the first half shows
    // that nobody looked, not that there was nothing to find.
    installTools({"tarnwick", "codex"});
    setRegistered("codex", true);
    open(true);
    show(WorkSettingsTab::agents);
    EXPECT_EQ(texts().count(QStringLiteral("Checking…")), 5);
    EXPECT_FALSE(service->prepareFinished());
    EXPECT_TRUE(service->installed().empty());

    sheet.reset();
    // Set back so that the second dialog opens on General and its Agents page is reached by a real
    // change of section, as in the first half.
    WorkSettingsRoute::shared().setTab(WorkSettingsTab::general);
    // The service is still the one from the first half; only this answer differs, so what follows
    // is due to the application counting as installed.
    installed = true;
    open(true);
    show(WorkSettingsTab::agents);
    // The page starts the search and does not wait for it, so the test waits for the service to
    // finish before it reads the rows.
    ASSERT_TRUE(agentstest::waitUntil([&] { return service->prepareFinished(); }));
    settle();
    const QStringList shown = texts();
    EXPECT_EQ(shown.count(QStringLiteral("Checking…")), 0);
    EXPECT_EQ(shown.at(shown.indexOf(QStringLiteral("✦   Codex")) + 1),
              QStringLiteral("Connected"));
}

} // namespace
