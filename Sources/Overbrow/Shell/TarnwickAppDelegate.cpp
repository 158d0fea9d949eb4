/*
 * Takes the companion from launch to stop: it builds the panel, menu and window wiring in a fixed
 * order and leaves the slow work to detached coroutines. setNotchShell has to be called before
 * applicationDidFinishLaunching, which reads the flag once; after that notchShell_ decides the
 * panel's content, the extra menu item and how the Work window appears. The coroutines hold a
 * QPointer to the delegate and test it after each co_await, since the delegate can be destroyed
 * while they are suspended. A stop source shared by the destructor and the termination handler
 * ends the refresh loop.
 */
#include "Overbrow/Shell/TarnwickAppDelegate.h"

#include "Overbrow/Agents/AgentTasks.h"
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Shell/NotchShell.h"
#include "Overbrow/Shell/PanelController.h"
#include "Overbrow/Shell/ShellTrace.h"
#include "Overbrow/Shell/TarnwickMainMenu.h"
#include "Overbrow/Shell/TarnwickWindowController.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

namespace overbrow {

TarnwickAppDelegate::TarnwickAppDelegate(TarnwickWindowController &window, UserDefaults &defaults,
                                         ShellNeighbours neighbours, QObject *parent)
    : QObject(parent), window_(window), defaults_(defaults), neighbours_(std::move(neighbours)) {
    // Handed over in the constructor, so the window controller has its services before the launch
    // sequence can open a window.
    window_.setWindowServices(neighbours_.workWindow);
    window_.setSettingsTab(neighbours_.setSettingsTab);
}

TarnwickAppDelegate::~TarnwickAppDelegate() {
    if (refreshStop_)
        refreshStop_->request_stop();
    // The QPointer reads null if the item has already been destroyed, and deleting null does
    // nothing.
    delete menuBar_.data();
}

NotchShell *TarnwickAppDelegate::notchShell() const {
    return notchShell_;
}

void TarnwickAppDelegate::applicationDidFinishLaunching() {
    QPointer<TarnwickAppDelegate> self(this);
    TarnwickNotchOpenServices services;
    TarnwickWindowController *controller = &window_;
    services.openWindowOn = [controller](std::optional<WorkRoute> route,
                                         std::optional<WorkSheet> sheet) {
        controller->open(std::move(route), sheet);
    };
    services.setSettingsTab = neighbours_.setSettingsTab;
    services.makeGlance = neighbours_.makeNotchGlance;
    services.updateGlance = neighbours_.updateNotchGlance;
    // notchShell_ has to be set before the panel is made, since its presence picks the panel's
    // content; attach has to wait until the panel exists.
    if (notchShellWanted_) {
        notchShell_ = new NotchShell(defaults_, this);
        notchShell_->startIntake();
    }
    panel_ = std::make_unique<PanelController>(
        window_.store(), window_.agents(), window_.ui(),
        [self] {
            if (self)
                self->window_.showAndActivate();
        },
        std::move(services), PanelEnvironment::system(),
        notchShell_ ? NotchShell::content() : LegacyNotchContent{});
    panel_->show();
    ShellTrace::note("notch panel shown");
    if (notchShell_)
        notchShell_->attach(*panel_);

    if (neighbours_.applyAppearance)
        neighbours_.applyAppearance(defaults_);
    if (neighbours_.startNotifier)
        neighbours_.startNotifier();
    if (neighbours_.makeMenuBarItem)
        menuBar_ = neighbours_.makeMenuBarItem(window_);
    installMainMenu();
    if (notchShell_) {
        // In the shell the Work window is one click away; it comes forward by itself only where
        // it has a workspace to show.
        detach(showWorkWindowWhereServed());
    } else {
        window_.showAndActivate();
        ShellTrace::note("work window shown");
    }
    // A problem may have arisen before anything listened for the signal, so it is asked for once
    // here; the connection covers later ones.
    tellSettingsProblem();
    connect(&defaults_, &UserDefaults::fileProblemChanged, this,
            &TarnwickAppDelegate::tellSettingsProblem);

    // Returning here leaves refreshStop_ empty, so hasRefreshTask() stays false in sample mode and
    // the refresh signals are not sent.
    if (window_.ui().isSample()) {
        ShellTrace::note("sample mode: no refresh");
        return;
    }
    refreshStop_.emplace();
    detach(refreshLoop(refreshStop_->get_token()));
}

void TarnwickAppDelegate::tellSettingsProblem() {
    const std::optional<QString> problem = defaults_.fileProblem();
    // The same text is told once per run. A problem that clears does not reset
    // toldSettingsProblem_, so A, none, A gives one notice, while A, B gives two.
    if (!problem || problem == toldSettingsProblem_)
        return;
    toldSettingsProblem_ = problem;
    WorkUI &ui = window_.ui();
    ui.setNotice(*problem);
    // The notice goes once the user moves on, unless something else took its place.
    disconnect(settingsNoticeMove_);
    settingsNoticeMove_ = connect(&ui, &WorkUI::routeAssigned, this, [this, &ui, problem] {
        // Disconnecting first makes this a one-time handler, so later route changes leave the
        // notices alone. The text is compared because another notice may have replaced this one.
        disconnect(settingsNoticeMove_);
        if (ui.notice() == problem)
            ui.setNotice(std::nullopt);
    });
}

bool TarnwickAppDelegate::applicationShouldHandleReopen(bool) {
    window_.showAndActivate();
    return true;
}

void TarnwickAppDelegate::applicationWillTerminate() {
    ShellTrace::note("stopping");
    // The stop is requested before the service is stopped, so that a sleeping loop wakes and ends
    // instead of starting a refresh meanwhile.
    if (refreshStop_)
        refreshStop_->request_stop();
    window_.agents().stopOwnedUp();
    ShellTrace::note("stopped");
}

void TarnwickAppDelegate::installMainMenu() {
    QPointer<TarnwickAppDelegate> self(this);
    mainMenu_ = new TarnwickMainMenu([self] {
        if (self)
            self->openSettingsFromMenu();
    });
    if (notchShell_)
        mainMenu_->addMainWindowItem([] { AppStore::shared().requestOpenMainWindow(); });
    window_.setMainMenu(mainMenu_);
}

QCoro::Task<> TarnwickAppDelegate::showWorkWindowWhereServed() {
    QPointer<TarnwickAppDelegate> self(this);
    TarnwickAgentService &agents = window_.agents();
    bool served = (co_await agents.resolvedTarnwick()).has_value();
    if (!self)
        co_return;
    // An installed tool settles the question, so the service is asked only without one, and only
    // where io() has a viewerIsUp function to call.
    if (!served && agents.io().viewerIsUp) {
        served = co_await agents.io().viewerIsUp();
        if (!self)
            co_return;
    }
    if (!served) {
        ShellTrace::note("work window left closed: no workspace service");
        co_return;
    }
    window_.showAndActivate();
    ShellTrace::note("work window shown");
}

void TarnwickAppDelegate::openSettingsFromMenu() {
    // The tab is chosen before the sheet opens, so that the dialog comes up on it.
    if (neighbours_.setSettingsTab)
        neighbours_.setSettingsTab(QStringLiteral("general"));
    window_.open(std::nullopt, WorkSheet::settings);
}

// The token is taken by value: it lives in the coroutine's own frame and keeps the shared stop
// state valid after the delegate and its stop source are gone.
QCoro::Task<> TarnwickAppDelegate::refreshLoop(std::stop_token stop) {
    QPointer<TarnwickAppDelegate> self(this);
    TarnwickAgentService &agents = window_.agents();
    TarnwickViewerStore &store = window_.store();
    // Announces the end after a refused consent or a stop. With the delegate gone there is nothing
    // left to emit from, and it does nothing.
    auto finish = [&] {
        if (self)
            emit self->refreshTaskEnded();
    };

    ShellTrace::note("waiting for consent");
    const bool consented = co_await agents.waitForConsent();
    if (!self || !consented) {
        finish();
        co_return;
    }
    ShellTrace::note("consent given");
    ShellTrace::note("preparing");
    co_await agents.prepare();
    if (!self) {
        co_return;
    }
    ShellTrace::note("prepared");
    ShellTrace::note("refreshing");
    co_await store.refresh();
    if (!self)
        co_return;
    ++refreshes_;
    ShellTrace::note("refreshed");
    emit refreshed();

    while (true) {
        // Catches a stop that came during the preceding refresh, before another wait begins.
        if (stop.stop_requested())
            break;
        // A sleep cut short by the stop is no error; the check below ends the task.
        co_await AgentTasks::sleepFor(period_, stop);
        if (!self)
            co_return;
        if (stop.stop_requested())
            break;
        // A stored false pauses the refresh; a missing key or another type refreshes.
        if (defaults_.boolValue(autoRefreshKey) == false) {
            // The setting is read anew on each turn, so a change takes effect at the next wake-up.
            // The wait stands at the head of the loop, so a paused loop does not spin: at the
            // default 30000 ms it counts about two skipped turns a minute.
            ++skipped_;
            emit turnSkipped();
            continue;
        }
        co_await store.refresh();
        if (!self)
            co_return;
        ++refreshes_;
        ShellTrace::note("refreshed");
        emit refreshed();
    }
    finish();
}

} // namespace overbrow
