/*
 * Drives the application delegate through launch, periodic refresh, menu commands and quitting,
 * against a fake workspace service and quiet agent I/O. A delegate test calls build, which wires
 * the service, the UI state, the window controller and the delegate together, and then
 * applicationDidFinishLaunching. The delegate's callbacks append to one shared list, which is how
 * the order of the launch steps is checked. The refresh loop runs in the background, so tests wait
 * on its counters instead of sleeping for a guessed time. Settings go through
 * UserDefaults::standard(), and those that should shape the launch are stored before it.
 */
#include "Overbrow/Agents/WorkConsent.h"
#include "Overbrow/Shell/NotchPanel.h"
#include "Overbrow/Shell/PanelController.h"
#include "Overbrow/Shell/TarnwickAppDelegate.h"
#include "Overbrow/Shell/TarnwickMainMenu.h"
#include "Overbrow/Shell/TarnwickWindowController.h"

#include "ShellTestSupport.h"

#include <QMenu>
#include <QSignalSpy>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace shelltest;

namespace {

class DelegateTest : public ::testing::Test {
protected:
    // The sample flag goes to WorkUI and decides whether the launch starts a refresh task at all.
    // Consent is written to the defaults before the agent service and the delegate are built over
    // the same store.
    void build(bool sample, bool consented) {
        if (consented)
            WorkConsentStore(UserDefaults::standard()).record({}, {}, false);
        service.serveWorkspace(1);
        ui = std::make_unique<WorkUI>(sample);
        window = std::make_unique<TarnwickWindowController>(
            std::make_unique<TarnwickViewerStore>(service.client(), UserDefaults::standard()),
            std::make_unique<TarnwickAgentService>(UserDefaults::standard(), io.io()), *ui,
            UserDefaults::standard());
        ShellNeighbours n;
        // The callbacks reach the delegate through this fixture when they run, not when they are
        // made. It is still null here, so those that read it must not be called before the
        // assignment below has finished.
        n.applyAppearance = [this](UserDefaults &) {
            order << QString("appearance, panel %1")
                         .arg(delegate->panel() && delegate->panel()->isShown());
        };
        n.startNotifier = [this] { order << "notifier"; };
        n.makeMenuBarItem = [this](TarnwickWindowController &) -> QObject * {
            order << QString("menu-bar item, main menu %1, window %2")
                         .arg(delegate->mainMenu() != nullptr)
                         .arg(window->window() != nullptr);
            return new QObject;
        };
        n.setSettingsTab = [this](const QString &tab) { order << "tab " + tab; };
        delegate = std::make_unique<TarnwickAppDelegate>(*window, UserDefaults::standard(), n);
        // A short period lets several turns of the loop pass within one test.
        delegate->setRefreshPeriod(std::chrono::milliseconds(20));
    }
    // Terminating comes first so that the refresh task is told to stop before its window closes.
    // The null checks cover a test that ended before build was done. A test may already have
    // terminated the delegate itself, so a second call has to be harmless.
    void TearDown() override {
        if (delegate)
            delegate->applicationWillTerminate();
        if (window && window->window())
            window->window()->close();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // delegate goes before the window controller it refers to, and that one before the WorkUI and
    // the service it was built on.
    FakeService service;
    QuietAgentIO io;
    std::unique_ptr<WorkUI> ui;
    std::unique_ptr<TarnwickWindowController> window;
    std::unique_ptr<TarnwickAppDelegate> delegate;
    QStringList order;
};

} // namespace

TEST_F(DelegateTest, LaunchInOrderAndNoRefreshInSampleMode) {
    build(true, false);
    delegate->applicationDidFinishLaunching();
    // The flags inside the entries pin the order further: the panel is already on screen when the
    // appearance is applied, while neither the main menu nor the window exists yet when the
    // menu-bar item is made.
    EXPECT_EQ(order, (QStringList{"appearance, panel 1", "notifier",
                                  "menu-bar item, main menu 0, window 0"}));
    ASSERT_NE(delegate->mainMenu(), nullptr);
    ASSERT_NE(window->window(), nullptr);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->window()->menuBar(), delegate->mainMenu());
    EXPECT_NE(delegate->menuBar(), nullptr);
    EXPECT_FALSE(delegate->hasRefreshTask());
    // Gives a refresh started by mistake the time to show up in the two counts below.
    settle();
    EXPECT_EQ(*io.lookups, 0);
    EXPECT_EQ(service.count("list_workspaces"), 0);
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(true));
}

TEST_F(DelegateTest, RefreshesAfterPreparationThenOnItsPeriod) {
    build(false, true);
    QSignalSpy refreshed(delegate.get(), &TarnwickAppDelegate::refreshed);
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(delegate->hasRefreshTask());
    ASSERT_TRUE(waitUntil([&] { return delegate->refreshes() >= 3; }));
    EXPECT_EQ(*io.lookups, 1); // prepared once, before the first read
    EXPECT_GE(service.count("list_workspaces"), 3);
    EXPECT_EQ(delegate->skippedTurns(), 0);

    // A stored false pauses the loop; another type or removing it lets it refresh again.
    UserDefaults::standard().setBool(TarnwickAppDelegate::autoRefreshKey, false);
    // Read after the false is stored, so at most the one turn that had already passed its check
    // can add to it.
    const int before = delegate->refreshes();
    ASSERT_TRUE(waitUntil([&] { return delegate->skippedTurns() >= 2; }));
    EXPECT_LE(delegate->refreshes(), before + 1); // a turn already asleep may still refresh
    UserDefaults::standard().setString(TarnwickAppDelegate::autoRefreshKey, "no");
    const int paused = delegate->refreshes();
    ASSERT_TRUE(waitUntil([&] { return delegate->refreshes() > paused; }));

    // Quitting ends the task at its next check; no refresh starts after it.
    QSignalSpy ended(delegate.get(), &TarnwickAppDelegate::refreshTaskEnded);
    delegate->applicationWillTerminate();
    // The signal may already have arrived during applicationWillTerminate. wait() sees only later
    // emissions, so the count is looked at first; otherwise the test would sit out the five
    // seconds and fail.
    ASSERT_TRUE(ended.count() > 0 || ended.wait(5000));
    // Taken once the task has ended, so any read during the settling below would show as a higher
    // count.
    const int last = service.count("list_workspaces");
    settle();
    EXPECT_EQ(service.count("list_workspaces"), last);
}

TEST_F(DelegateTest, AutoRefreshOffStillReadsOnce) {
    // Stored before the launch, so the loop finds it from its first turn.
    UserDefaults::standard().setBool(TarnwickAppDelegate::autoRefreshKey, false);
    build(false, true);
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(waitUntil([&] { return delegate->skippedTurns() >= 2; }));
    // The first read does not ask the setting. Two skipped turns prove that the loop went on
    // running, and the count of one that none of them read.
    EXPECT_EQ(delegate->refreshes(), 1);
}

TEST_F(DelegateTest, NothingIsPreparedBeforeTheConsent) {
    build(false, false);
    delegate->applicationDidFinishLaunching();
    settle();
    EXPECT_EQ(delegate->refreshes(), 0);
    EXPECT_EQ(service.count("list_workspaces"), 0);
    // The launch is not repeated: the answer alone lets the waiting preparation and the first
    // refresh go ahead.
    window->agents().answerConsent({}, {}, false);
    ASSERT_TRUE(waitUntil([&] { return delegate->refreshes() >= 1; }));
    EXPECT_GE(*io.lookups, 1);
}

TEST_F(DelegateTest, SettingsFromTheMenu) {
    build(true, false);
    delegate->applicationDidFinishLaunching();
    // Settings is the first item of the first menu, the one named after the application.
    QAction *settings = delegate->mainMenu()->actions().front()->menu()->actions().front();
    ASSERT_EQ(settings->text(), "Settings…");
    EXPECT_EQ(settings->shortcut(), QKeySequence("Ctrl+,"));
    ui->setSheet(WorkSheet::newWork);
    settings->trigger();
    EXPECT_EQ(ui->sheet(), WorkSheet::newWork); // the dialog in use stays
    // The tab is chosen even though the open dialog keeps its place, so the request still reaches
    // the settings.
    EXPECT_EQ(order.back(), "tab general");
    ui->setSheet(std::nullopt);
    settings->trigger();
    EXPECT_EQ(ui->sheet(), WorkSheet::settings);

    QStringList menus;
    for (QAction *a : delegate->mainMenu()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"Tarnwick", "Edit", "Window"}));
    // This local list hides the fixture's window controller, which is why the controller is
    // reached through this-> further down.
    QStringList window;
    for (QAction *a : delegate->mainMenu()->windowsMenu()->actions())
        if (!a->isSeparator())
            window << a->text();
    EXPECT_EQ(window, (QStringList{"Minimize", "Zoom", "Close", "Bring All to Front"}));
    // The main window is offered in the Window menu's list, the notch panel is not.
    EXPECT_TRUE(TarnwickMainMenu::listedWindows().contains(this->window->window()));
    EXPECT_FALSE(TarnwickMainMenu::listedWindows().contains(&delegate->panel()->panel()));
}

// The notch shell's way to the desktop main window from the main menu.
TEST(MainMenu, TheMainWindowItemStandsInTheWindowMenuOnce) {
    TarnwickMainMenu menu({});
    int opened = 0;
    menu.addMainWindowItem([&] { ++opened; });
    // Adding 10 tells the outcomes apart: 1 means the first callback was kept, 10 that the second
    // replaced it, 11 that both ran.
    menu.addMainWindowItem([&] { opened += 10; });
    QStringList window;
    for (QAction *a : menu.windowsMenu()->actions())
        if (!a->isSeparator())
            window << a->text();
    EXPECT_EQ(window,
              (QStringList{"Minimize", "Zoom", "Close", "Main Window", "Bring All to Front"}));
    menu.mainWindowItem()->trigger();
    EXPECT_EQ(opened, 1);
}

// One trailing comma in the settings file: the launch says what became of it, once, and the
// notice goes when the user moves on.
TEST_F(DelegateTest, ASettingsFileThatCouldNotBeReadIsToldAtLaunch) {
    const std::filesystem::path file = UserDefaults::standardFilePath().toStdString();
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the launch. The comma before the closing brace is what makes it invalid JSON.
    std::ofstream(file) << R"({"tarnwick.desktop.autoRefresh":false,})";
    build(true, false);
    delegate->applicationDidFinishLaunching();
    const std::optional<QString> problem = UserDefaults::standard().fileProblem();
    ASSERT_TRUE(problem);
    EXPECT_EQ(ui->notice(), problem);
    // Changing the route is what counts as moving on, and it clears the notice.
    ui->setRoute(WorkRoute::allWork());
    EXPECT_EQ(ui->notice(), std::nullopt);
}
