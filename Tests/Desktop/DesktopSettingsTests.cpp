/*
 * Drives the settings page, its panes and the onboarding window as live widgets over a Rig, and
 * checks what they show against what they leave in the defaults, the autostart folder, the hook
 * feed and the notification hub. Each test builds its own Rig, changes state by clicking a control
 * or calling a setter, then reads the result back from both sides. Within a test the steps build
 * on each other: a later check often relies on the state an earlier click left, so they can't be
 * reordered freely. Where a check depends on lines being drawn anew, the event loop is turned
 * first.
 */
#include "Desktop/DesktopWindowRig.h"

#include "Overbrow/Assistant/AssistantSettingsPane.h"
#include "Overbrow/Awareness/AwarenessCheckSetting.h"
#include "Overbrow/Awareness/AwarenessSettings.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookPrimaryButton.h"
#include "Overbrow/Desktop/AwarenessSettingsRows.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/OnboardingFlowView.h"
#include "Overbrow/Desktop/OnboardingPresenter.h"
#include "Overbrow/Desktop/SettingsPageView.h"
#include "Overbrow/Desktop/SettingsPaneRowView.h"
#include "Overbrow/Desktop/ThisMacPane.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Stores/LiveConnectionState.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include "Support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

using namespace overbrow;
using desktopwindowtest::Rig;
using desktopwindowtest::shows;
using desktopwindowtest::texts;

namespace {

// Puts title and badge into one string, so a single list comparison covers which rows there are,
// their order and their badges. Visibility is asked relative to the pane, which leaves out rows
// hidden inside it but doesn't need the pane itself to be on screen.
QStringList paneRows(QWidget *pane) {
    QStringList out;
    for (auto *row : pane->findChildren<SettingsPaneRowView *>())
        if (row->isVisibleTo(pane))
            out << row->row().title + QStringLiteral(" [") +
                       SettingsPaneRowView::badgeText(row->row()) + QStringLiteral("]");
    return out;
}

// A pane without the named label gives a null QString. QString equality treats null and empty
// alike, so a check against QString() holds for a missing line as well as a blank one.
QString referenceLine(QWidget *pane) {
    auto *line = pane->findChild<LookLabel *>(QStringLiteral("reference-line"));
    return line ? line->text() : QString();
}

} // namespace

TEST(SettingsPage, SectionsAndTheirPanes) {
    Rig rig;
    int onboarding = 0;
    // The callback only counts, so pressing the setup button further down proves the wiring
    // without opening the onboarding window.
    SettingsPageView page(rig.stores(), [&] { ++onboarding; });
    desktopwindowtest::showAt(&page, {1000, 900});
    EXPECT_EQ(page.selection(), SettingsSection::thisMac);
    EXPECT_TRUE(page.sectionRow(SettingsSection::thisMac)->isSelected());
    EXPECT_EQ(page.sectionRow(SettingsSection::voice)->accessibleName(), "Settings section Voice");
    EXPECT_EQ(page.heading()->text(), "This computer");
    EXPECT_NE(qobject_cast<ThisMacPane *>(page.pane()), nullptr);

    // Sections have different pane widgets, as the casts to ThisMacPane and AssistantSettingsPane
    // show. That is why page.pane() is asked for again after every change here instead of being
    // kept in a variable.
    page.sectionRow(SettingsSection::voice)->click();
    EXPECT_EQ(page.heading()->text(), "Voice");
    EXPECT_EQ(page.subtitle()->text(), "How the assistant listens and speaks.");
    EXPECT_EQ(paneRows(page.pane()), (QStringList{"Voice [not built]"}));
    EXPECT_EQ(referenceLine(page.pane()), QStringLiteral(u"docs/desktop-app-spec.md §6.1 (Voice)"));

    // From here on the section is changed by call instead of by click; the heading and row checks
    // above already cover the click.
    page.setSelection(SettingsSection::about);
    EXPECT_EQ(paneRows(page.pane()), (QStringList{"Version [real]", "Updates [not built]"}));
    EXPECT_TRUE(referenceLine(page.pane()).endsWith(QStringLiteral(u"§6.1 (About)")));

    page.setSelection(SettingsSection::setup);
    EXPECT_EQ(paneRows(page.pane()),
              (QStringList{"Run setup again [real]",
                           "Bring in work from an earlier version [not built]"}));
    EXPECT_EQ(referenceLine(page.pane()), QString());
    // No object name is given, so this takes whichever primary button findChild meets first. The
    // title check below makes sure it is the onboarding one before it is clicked.
    auto *run = page.pane()->findChild<LookPrimaryButton *>();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->title(), "Run onboarding again");
    run->click();
    EXPECT_EQ(onboarding, 1);

    page.setSelection(SettingsSection::privacy);
    EXPECT_EQ(paneRows(page.pane()), (QStringList{"What the shell reads [real]",
                                                  "Per-surface privacy matrix [not built]"}));
    EXPECT_NE(page.pane()->findChild<AwarenessPresentationRow *>(), nullptr);
    EXPECT_EQ(referenceLine(page.pane()), QString());

    page.setSelection(SettingsSection::assistant);
    EXPECT_NE(qobject_cast<AssistantSettingsPane *>(page.pane()), nullptr);
    desktopwindowtest::shoot(&page, QStringLiteral("desktop-pane-assistant"));
}

TEST(ThisMacPane, StatusLinesAndRunAtLoginOnTheAutostartEntry) {
    // The rig would otherwise start the sink in its constructor, and the "not started" line below
    // could not be seen.
    Rig rig(Rig::Options{.listening = false});
    ThisMacPane pane(rig.stores());
    desktopwindowtest::showAt(&pane, {700, 700});
    // Finds the row by title on every call, so no row pointer is held across a redraw. A title
    // that isn't shown comes back as "(missing)" with false, which lets a test assert that a line
    // is absent, as it does for the shortcuts.
    const auto status = [&](const QString &title) -> std::pair<QString, bool> {
        // Lines drawn anew show once the loop has turned.
        QCoreApplication::processEvents();
        for (auto *row : pane.findChildren<DesktopStatusRow *>())
            if (row->isVisibleTo(&pane) && row->title() == title)
                return {row->value(), row->isOk()};
        return {QStringLiteral("(missing)"), false};
    };
    EXPECT_EQ(status("Hook sink socket"), (std::pair<QString, bool>{"not started", false}));
    EXPECT_EQ(status(QStringLiteral(u"Agent hooks — Claude Code")).second, false);
    EXPECT_EQ(status("Run at login (system truth)"),
              (std::pair<QString, bool>{"not registered", false}));
    // No shortcut registered and none refused: no shortcut line at all.
    EXPECT_EQ(status("Global shortcuts").first, "(missing)");
    // Nothing has called enableSinkControls on this store, so the switch is there but disabled.
    // The next test makes that call and finds it enabled.
    EXPECT_FALSE(pane.sinkSwitch()->isEnabled());
    EXPECT_FALSE(pane.loginSwitch()->isChecked());
    QStringList notBuilt;
    for (auto *row : pane.findChildren<SettingsPaneRowView *>())
        notBuilt << row->row().title;
    EXPECT_EQ(notBuilt, (QStringList{"Usage counts", "Crash reports"}));

    // Switching on writes the autostart entry in $XDG_CONFIG_HOME/autostart.
    pane.loginSwitch()->click();
    EXPECT_EQ(pane.loginItemError(), std::nullopt);
    // Confirms that the entry lies under the test home, not in the autostart folder of whoever
    // runs the tests.
    EXPECT_TRUE(rig.loginItem.entryPath().startsWith(testsupport::currentHome().qpath()));
    EXPECT_TRUE(QFile::exists(rig.loginItem.entryPath()));
    EXPECT_TRUE(rig.store->loginItemEnabled());
    EXPECT_TRUE(pane.loginSwitch()->isChecked());
    EXPECT_EQ(status("Run at login (system truth)"), (std::pair<QString, bool>{"enabled", true}));
    // The flag is read from the standard defaults, not from rig.defaults: the rig hands its own
    // defaults to the panes, but not to the store when it builds it.
    EXPECT_EQ(UserDefaults::standard().boolValue(AppStore::loginItemEnabledDefaultsKey), true);
    pane.loginSwitch()->click();
    EXPECT_FALSE(QFile::exists(rig.loginItem.entryPath()));
    EXPECT_FALSE(pane.loginSwitch()->isChecked());

    // The sink is started behind the pane's back, straight on the feed, so the pane is redrawn by
    // hand before its line is read.
    rig.feed().startSink();
    pane.redraw();
    const auto listening = status("Hook sink socket");
    EXPECT_TRUE(listening.first.startsWith(QStringLiteral(u"listening — ")));
    EXPECT_TRUE(listening.second);
    // A configuration that is no file to read says why, at once.
    const std::filesystem::path codexConfig =
        HookAgentKinds::configPath(HookAgentKind::codex, rig.stores().store.hookInstaller().home());
    // mkfifo doesn't create parent folders and fails when the path already exists, so the folder
    // has to come first and the assertion also proves that no configuration was there.
    std::filesystem::create_directories(codexConfig.parent_path());
    // A FIFO exists and has a name like a file, but a plain blocking open for reading waits until
    // a writer turns up. Nobody writes to this one, so a pane that opened it that way would hang
    // the test instead of giving the reason.
    ASSERT_EQ(::mkfifo(codexConfig.c_str(), 0600), 0);
    pane.redraw();
    EXPECT_TRUE(status(QStringLiteral(u"Agent hooks — Codex"))
                    .first.endsWith(QStringLiteral(u" · config unreadable (not a regular file)")));
    desktopwindowtest::shoot(&pane, QStringLiteral("desktop-pane-this-mac"));
}

TEST(ThisMacPane, TheLiveSinkSwitchStopsStartsAndKeepsItsPosition) {
    Rig rig(Rig::Options{.listening = false});
    // Has to come before the pane is built, as the pane is expected to have a live switch from its
    // first drawing.
    rig.store->enableSinkControls(rig.defaults);
    ThisMacPane pane(rig.stores());
    desktopwindowtest::showAt(&pane, {700, 700});
    ASSERT_TRUE(pane.sinkSwitch()->isEnabled());
    // Absent, the flag is on; the sink itself was not started by the pane.
    EXPECT_TRUE(pane.sinkSwitch()->isChecked());
    EXPECT_TRUE(shows(&pane, HookSinkCopy::liveSwitchNote()));
    EXPECT_FALSE(shows(&pane, HookSinkCopy::notStartedNote()));
    // The sink has not run yet, so this first click shows the flag going from absent to a stored
    // false while the sink stays off. The next click stores true and really starts it.
    pane.sinkSwitch()->click();
    EXPECT_FALSE(pane.sinkSwitch()->isChecked());
    EXPECT_EQ(rig.defaults.boolValue(AppStore::sinkEnabledDefaultsKey), false);
    EXPECT_FALSE(rig.feed().isSinkOn());
    pane.sinkSwitch()->click();
    EXPECT_TRUE(pane.sinkSwitch()->isChecked());
    EXPECT_EQ(rig.defaults.boolValue(AppStore::sinkEnabledDefaultsKey), true);
    ASSERT_TRUE(rig.feed().isSinkOn());
    // Lets the lines redrawn after the click become visible before they are searched.
    QCoreApplication::processEvents();
    // Gathers over all status rows with "or", so one visible socket row marked ok is enough and
    // its place among the rows doesn't matter.
    bool listeningShown = false;
    for (auto *row : pane.findChildren<DesktopStatusRow *>())
        listeningShown =
            listeningShown || (row->isVisibleTo(&pane) &&
                               row->title() == QStringLiteral("Hook sink socket") && row->isOk());
    EXPECT_TRUE(listeningShown);
    pane.sinkSwitch()->click();
    // After a run the state is stopped, which is checked on the feed itself and not through the
    // pane's text.
    EXPECT_EQ(rig.feed().listeningState(), HookSinkState::stopped());
    desktopwindowtest::shoot(&pane, QStringLiteral("desktop-pane-this-mac-live"));
}

TEST(ThisMacPane, ARefusedRegistrationShowsWhyUntilAChangeWorks) {
    // With installed false the login item refuses to register, which gives the failure text
    // something to report.
    Rig rig(Rig::Options{.installed = false});
    // The fake service refuses by key code alone, so any chord on this key fails whatever its
    // modifiers, while chords on other keys still register. The shortcuts are installed before the
    // pane is built, so the refusal is already known when it first draws.
    rig.hotKeyService.refusedKeyCodes = {RecoveredHotkeyTable::KeyCodes::s};
    rig.hotkeys.install();
    ThisMacPane pane(rig.stores());
    desktopwindowtest::showAt(&pane, {700, 700});
    pane.setLoginItem(true);
    ASSERT_TRUE(pane.loginItemError());
    EXPECT_TRUE(pane.loginItemError()->startsWith(QStringLiteral(u"Run at login failed — ")));
    EXPECT_TRUE(shows(&pane, *pane.loginItemError()));
    // The switch follows what is registered, not what was asked for, so a failed request leaves it
    // off.
    EXPECT_FALSE(pane.loginSwitch()->isChecked());
    // Switching off succeeds (nothing is registered) and clears the text.
    pane.setLoginItem(false);
    EXPECT_EQ(pane.loginItemError(), std::nullopt);
    // Compares only the start of the text, since the reason after it may differ. The visible texts
    // are searched as well as the error value, because clearing one doesn't prove the other is
    // gone.
    EXPECT_FALSE(std::ranges::any_of(texts(&pane), [](const QString &t) {
        return t.startsWith(QStringLiteral(u"Run at login failed"));
    }));
    // A refused chord: the count line and one line per issue.
    const QStringList shown = texts(&pane);
    EXPECT_TRUE(std::ranges::any_of(shown, [](const QString &t) {
        return t.contains(QStringLiteral("shortcuts registered"));
    }));
    // Asks the mapping directly, so the "not found" wording can be checked without bringing the
    // login item into that status.
    const auto notFound = ThisMacPane::loginItemLine(LoginItemService::Status::notFound);
    EXPECT_TRUE(notFound.first.startsWith(QStringLiteral("not found (")));
    EXPECT_FALSE(notFound.second);
}

TEST(AwarenessSettingsRows, StoreAnnounceAndApply) {
    Rig rig;
    // The interval row: a stored value outside the presets is a sixth entry; 5000 reads 1440.
    rig.defaults.setInteger(AwarenessCheckSetting::minutesKey, 5000);
    int applied = 0;
    AwarenessCheckIntervalRow interval(rig.defaults, [&] { ++applied; });
    EXPECT_EQ(interval.minutes(), 1440);
    EXPECT_EQ(interval.picker()->count(), 6);
    EXPECT_EQ(interval.picker()->currentText(), "1440 minutes");
    interval.picker()->choose(QStringLiteral("15"));
    EXPECT_EQ(rig.defaults.integerValue(AwarenessCheckSetting::minutesKey), 15);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(interval.picker()->count(), 5);
    // A negative number is read as "Off". The row is built after the write, so the value goes
    // through the same reading as at a start.
    rig.defaults.setInteger(AwarenessCheckSetting::minutesKey, -3);
    EXPECT_EQ(AwarenessCheckIntervalRow(rig.defaults, {}).picker()->currentText(), "Off");

    // The presentation row, with and without the launch's override.
    struct Case {
        QMap<QString, QString> env;
        std::optional<QString> stored;
        bool notch;
        AwarenessPresentation expected;
        bool note;
    };
    // In order: an override is trimmed and read without regard to case, so "  NoTcH \n" beats a
    // stored "both" even without a notch. "menu bar" with its space counts as no override, shows
    // no note, and the result is the default without a notch, menuBar. With a notch and nothing
    // stored the default is both. A stored menuBar wins over that default.
    const Case cases[] = {
        {{{"TARNWICK_PRESENTATION", "  NoTcH \n"}},
         "both",
         false,
         AwarenessPresentation::notch,
         true},
        {{{"TARNWICK_PRESENTATION", "menu bar"}},
         std::nullopt,
         false,
         AwarenessPresentation::menuBar,
         false},
        {{}, std::nullopt, true, AwarenessPresentation::both, false},
        {{}, "menuBar", true, AwarenessPresentation::menuBar, false},
    };
    for (const Case &c : cases) {
        // The cases share one set of defaults, so the key is removed when a case stores nothing.
        // Otherwise the "both" of the first case would still be there in the second and hide the
        // default.
        if (c.stored)
            rig.defaults.setString(AwarenessPresentations::defaultsKey, *c.stored);
        else
            rig.defaults.remove(AwarenessPresentations::defaultsKey);
        const bool notch = c.notch;
        AwarenessPresentationRow row(AwarenessPresentationSetting(
            rig.defaults, c.env, [notch] { return notch; }, rig.hub));
        EXPECT_EQ(row.selection(), c.expected);
        EXPECT_TRUE(row.segment(c.expected)->isChecked());
        EXPECT_EQ(row.overrideNote()->isVisibleTo(&row), c.note);
    }
    int announced = 0;
    // Registered only after the loop, so the count starts with the click below and building rows
    // can't add to it.
    rig.hub.observe(AwarenessPresentationSetting::changedNotification, &rig.hub,
                    [&](const QVariant &) { ++announced; });
    AwarenessPresentationRow row(AwarenessPresentationSetting(
        rig.defaults, {{"TARNWICK_PRESENTATION", "notch"}}, [] { return false; }, rig.hub));
    // The launch override says notch, yet the click stores menuBar, announces it once and becomes
    // the selection: a choice made in the row wins over the override it started with.
    row.segment(AwarenessPresentation::menuBar)->click();
    EXPECT_EQ(rig.defaults.stringValue(AwarenessPresentations::defaultsKey), "menuBar");
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(row.selection(), AwarenessPresentation::menuBar);

    AwarenessPrivacyToggleRow privacy(rig.defaults, false);
    EXPECT_FALSE(privacy.toggle()->isChecked());
    privacy.toggle()->click();
    EXPECT_EQ(rig.defaults.boolValue(AwarenessSettings::hideDetailsKey), true);
    EXPECT_TRUE(privacy.toggle()->isChecked());
}

TEST(Onboarding, StepsButtonsAndOneWindow) {
    Rig rig;
    std::vector<std::string> opened;
    // The factory is process-wide state that outlives this test. It is kept here so the last line
    // can put it back.
    const auto savedFactory = AppStoreSeams::mainWindow();
    // Stands in for the main window and only writes down that it was asked to show, so no real
    // window is opened. The log pointer has no default and must be set before the first call.
    struct Presenter : MainWindowPresenter {
        std::vector<std::string> *log;
        void showAndActivate(AppStore &) override { log->push_back("main window"); }
    };
    // Captures the local log by reference, so this factory must not be used once the test has
    // ended.
    AppStoreSeams::mainWindow() = [&] {
        auto p = std::make_unique<Presenter>();
        p->log = &opened;
        return p;
    };
    OnboardingPresenter presenter([&]() -> AppStore & { return *rig.store; });
    // The window is built on the first present(), not with the presenter.
    EXPECT_EQ(presenter.window(), nullptr);
    presenter.present();
    QWidget *window = presenter.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral(u"Tarnwick — Setup"));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    auto *flow = window->findChild<OnboardingFlowView *>();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->width(), 560);
    EXPECT_EQ(flow->progressText()->text(), "1 of 8");
    EXPECT_FALSE(flow->backButton()->isVisibleTo(flow));
    EXPECT_TRUE(flow->nextButton()->isVisibleTo(flow));

    QStringList titles;
    // Seven clicks lead from step 1 to step 8. Titles are taken after each click, so the list
    // starts with the second step and its last entry belongs to the final one. The steps with
    // content of their own are checked as the loop passes them.
    for (int i = 0; i < 7; ++i) {
        flow->nextButton()->click();
        titles << flow->title()->text();
        EXPECT_TRUE(flow->backButton()->isVisibleTo(flow));
        if (flow->model().step == OnboardingStep::permissions) {
            // Each row becomes its title with "+" for ok or "-" for not, so one comparison covers
            // names, order and state.
            QStringList rows;
            for (auto *row : flow->stepContent()->findChildren<DesktopStatusRow *>())
                rows << row->title() + (row->isOk() ? QStringLiteral("+") : QStringLiteral("-"));
            EXPECT_EQ(rows, (QStringList{"Screen recording-", "Accessibility-", "Microphone-",
                                         "Files+", "Network+"}));
        }
        if (flow->model().step == OnboardingStep::agents) {
            EXPECT_EQ(flow->body()->text(), OnboardingSteps::bodyForAgents(true, QString()));
            const QWidget *card = flow->card();
            ASSERT_NE(card, nullptr);
            EXPECT_TRUE(shows(flow, QStringLiteral(u"Open the Agents tab — hook installer")));
        }
        if (flow->model().step == OnboardingStep::hotkeys) {
            EXPECT_EQ(flow->card(), nullptr);
            const QStringList shown = texts(flow->stepContent());
            EXPECT_TRUE(shown.contains("Ctrl+Alt+" +
                                       QString::fromStdString(RecoveredHotkeyTable::all()[0].key)));
            EXPECT_TRUE(shown.contains("registered"));
            // Every chord shows whole, the longest key names too.
            int chords = 0;
            for (const LookLabel *label : flow->stepContent()->findChildren<LookLabel *>()) {
                // Step content holds other labels too; the prefix picks out the chords.
                if (!label->text().startsWith("Ctrl+Alt+"))
                    continue;
                ++chords;
                EXPECT_FALSE(label->isTruncated(label->width())) << label->text().toStdString();
            }
            // Without this count the loop above would also pass if no chord were shown at all.
            EXPECT_EQ(chords, int(RecoveredHotkeyTable::all().size()));
        }
    }
    EXPECT_EQ(titles.last(), "You're set");
    EXPECT_EQ(flow->progressText()->text(), "8 of 8");
    EXPECT_FALSE(flow->nextButton()->isVisibleTo(flow));
    EXPECT_TRUE(flow->closeButton()->isVisibleTo(flow));
    EXPECT_EQ(flow->card(), nullptr);
    desktopwindowtest::shoot(window, QStringLiteral("desktop-onboarding-window-done"));

    // Close hides; presenting again shows the same window at the same step.
    flow->closeButton()->click();
    EXPECT_FALSE(window->isVisible());
    presenter.present();
    EXPECT_EQ(presenter.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(flow->model().step, OnboardingStep::done);
    // The window's own close button does the same.
    window->close();
    presenter.present();
    EXPECT_EQ(presenter.window(), window);
    EXPECT_EQ(flow->model().step, OnboardingStep::done);

    // Open the main window: shown first, then the onboarding window goes; nothing is stored.
    const QString before = rig.defaults.filePath();
    flow->openButton()->click();
    EXPECT_EQ(opened, (std::vector<std::string>{"main window"}));
    EXPECT_FALSE(window->isVisible());
    // Seven steps back are enough to get from the eighth step to the first. The eighth call shows
    // that going back on the first step stays there.
    for (int i = 0; i < 8; ++i)
        flow->goBack();
    EXPECT_EQ(flow->model().step, OnboardingStep::meet);
    // The rig's defaults live in its own folder, so a missing file means that nothing in this
    // whole run wrote to them.
    EXPECT_FALSE(QFile::exists(before));
    AppStoreSeams::mainWindow() = savedFactory;
}
