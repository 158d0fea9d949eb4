#include "Overbrow/Agents/TarnwickAgentIO.h"
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Platform/TerminationSignals.h"
#include "Overbrow/Work/Glance/WorkAppearance.h"
#include "Overbrow/Work/Glance/WorkMenuBarController.h"
#include "Overbrow/Work/Glance/WorkNotifier.h"
#include "Overbrow/Work/Glance/WorkSettingsRoute.h"
#include "Overbrow/Work/Glance/WorkSettingsSheet.h"
#include "Overbrow/Work/Sample/WorkSampleInstall.h"
#include "Overbrow/Work/Sheets/WorkSheetInstall.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QApplication>

using namespace overbrow;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Overbrow"));
    QApplication::setOrganizationName(QStringLiteral("TarnwickVantrel"));

    // A request to end from outside (a session logout, `kill`, Ctrl-C) quits through the event
    // loop, so that everything the application owns is stopped in order.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                     [] { QApplication::quit(); });

    // The Work window over the workspace store and the agent connector. The shared Work state
    // carries this launch's sample flag (`--sample` or TARNWICK_SAMPLE=1); in sample mode the
    // window shows its built-in content and nothing calls the workspace service. The live
    // refresh waits for the connection consent, which this start-up does not ask for yet.
    auto &defaults = UserDefaults::standard();
    TarnwickViewerStore store(TarnwickViewerClient(), defaults);
    TarnwickAgentService agents(defaults, TarnwickAgentIO::standard());
    WorkWindowServices services;
    services.quit = [] { QApplication::quit(); };
    // Sample mode's own views (conversation, composer, details, readings).
    installWorkSample(services, WorkUI::shared());

    // ---- Work glance, menu-bar item, notifications and settings, until the app shell's
    // window controller and the dialog router take over this wiring.
    auto &ui = WorkUI::shared();
    WorkAppearance::apply(defaults);
    WorkNotifier::shared().start();
    WorkWindowView *shown = nullptr;
    // Brings the window forward on the route and opens the dialog, unless a dialog that holds
    // the user's input is open already.
    auto openWindow = [&ui, &shown](std::optional<WorkRoute> route,
                                    std::optional<WorkSheet> sheet) {
        if (route)
            ui.setRoute(*route);
        if (shown != nullptr) {
            shown->show();
            shown->raise();
            shown->activateWindow();
        }
        std::optional<WorkSheet> next = sheet;
        if (const auto open = ui.sheet()) {
            const bool holdsInput = *open != WorkSheet::sessionState &&
                                    *open != WorkSheet::settings && *open != WorkSheet::appUse;
            if (holdsInput || !sheet)
                next = open;
        }
        if (next != ui.sheet())
            ui.setSheet(next);
    };
    auto openSettings = [openWindow](WorkSettingsTab tab) {
        WorkSettingsRoute::shared().setTab(tab);
        openWindow(std::nullopt, WorkSheet::settings);
    };
    services.openWindow = openWindow;
    services.setSettingsTab = [](const QString &tab) {
        if (const auto chosen = WorkSettingsTab::fromCaseName(tab))
            WorkSettingsRoute::shared().setTab(*chosen);
    };
    WorkMenuBarController menuBar(store, ui, openWindow);
    // ---- end of the Work glance wiring.

    // The Work dialogs (New task, Review, Decide, Add context, Mark done, Session status, New
    // workspace, Invite people, Settings) open through the dialog router.
    WorkSheetFactories factories;
    factories.settings = [](WorkUI &ui, TarnwickAgentService *agents) -> QWidget * {
        return agents != nullptr ? WorkSettingsSheet::make(ui, *agents) : nullptr;
    };
    // In sample mode the work dialogs are their demonstrations; guided app use is a concept.
    addWorkSampleDialogs(factories);
    installWorkSheets(services, ui, store, &agents, std::move(factories));

    WorkWindowView window(
        store, agents, ui, [openSettings] { openSettings(WorkSettingsTab::general); },
        [openSettings] { openSettings(WorkSettingsTab::agents); }, WorkMessagesClient(),
        std::move(services));
    shown = &window;
    window.setWindowTitle(QStringLiteral("Tarnwick"));
    window.resize(1180, 780);
    window.show();

    return QApplication::exec();
}
