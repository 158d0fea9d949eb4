#pragma once

// The start of the companion: the launch sequence (notch panel, appearance, notifier,
// menu-bar item, main menu, Work window), the periodic refresh of the workspace store once the
// user has answered the consent question, and the orderly stop of the workspace service this
// application started. A settings file that could not be read is told once, in the Work
// window, until the user moves on. With the notch shell switched on, the shell's intake starts
// before the panel, the panel hosts the shell's tabbed content, the main menu opens the
// desktop main window, and the Work window comes forward at launch only where a workspace
// service can answer.

#include "Overbrow/Shell/ShellNeighbours.h"
#include "Overbrow/Shell/TarnwickMainMenu.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace overbrow {

class NotchShell;
class PanelController;
class TarnwickWindowController;
class UserDefaults;

class TarnwickAppDelegate : public QObject {
    Q_OBJECT
public:
    static inline const QString autoRefreshKey = QStringLiteral("tarnwick.desktop.autoRefresh");
    static constexpr std::chrono::milliseconds refreshPeriod{30000};

    TarnwickAppDelegate(TarnwickWindowController &window, UserDefaults &defaults,
                        ShellNeighbours neighbours = {}, QObject *parent = nullptr);
    ~TarnwickAppDelegate() override;

    // Whether this launch starts the notch shell; set before launching has finished.
    void setNotchShell(bool on) { notchShellWanted_ = on; }
    void applicationDidFinishLaunching();
    // The Work window comes forward, whether or not one is visible.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void applicationWillTerminate();

    TarnwickWindowController &window() const { return window_; }
    PanelController *panel() const { return panel_.get(); }
    // None unless this launch started the notch shell.
    NotchShell *notchShell() const;
    TarnwickMainMenu *mainMenu() const { return mainMenu_; }
    QObject *menuBar() const { return menuBar_; }
    bool hasRefreshTask() const { return refreshStop_.has_value(); }
    // Turns of the loop so far: refreshes and skipped turns (the first refresh counts).
    int refreshes() const { return refreshes_; }
    int skippedTurns() const { return skipped_; }
    // Tests shorten the period.
    void setRefreshPeriod(std::chrono::milliseconds period) { period_ = period; }

signals:
    // The refresh task finished a refresh (the first one included), or skipped a turn.
    void refreshed();
    void turnSkipped();
    void refreshTaskEnded();

private:
    void installMainMenu();
    void openSettingsFromMenu();
    void tellSettingsProblem();
    QCoro::Task<> refreshLoop(std::stop_token stop);
    // Shows the Work window when the workspace tool is installed or the service answers.
    QCoro::Task<> showWorkWindowWhereServed();

    TarnwickWindowController &window_;
    UserDefaults &defaults_;
    ShellNeighbours neighbours_;
    bool notchShellWanted_ = false;
    QPointer<NotchShell> notchShell_;
    std::unique_ptr<PanelController> panel_;
    std::optional<std::stop_source> refreshStop_;
    QPointer<QObject> menuBar_;
    QPointer<TarnwickMainMenu> mainMenu_;
    std::chrono::milliseconds period_ = refreshPeriod;
    int refreshes_ = 0;
    int skipped_ = 0;
    std::optional<QString> toldSettingsProblem_;
    QMetaObject::Connection settingsNoticeMove_;
};

} // namespace overbrow
