#include "Overbrow/Shell/ShellNeighbours.h"

#include "Overbrow/Shell/TarnwickWindowController.h"
#include "Overbrow/Work/Glance/WorkAppearance.h"
#include "Overbrow/Work/Glance/WorkMenuBarController.h"
#include "Overbrow/Work/Glance/WorkNotchGlance.h"
#include "Overbrow/Work/Glance/WorkNotifier.h"
#include "Overbrow/Work/Glance/WorkSettingsRoute.h"
#include "Overbrow/Work/Glance/WorkSettingsSheet.h"
#include "Overbrow/Work/Sample/WorkSampleInstall.h"
#include "Overbrow/Work/Sheets/WorkSheetInstall.h"

namespace overbrow {

ShellNeighbours ShellNeighbours::landed(TarnwickWindowController &window) {
    ShellNeighbours n;
    n.applyAppearance = [](UserDefaults &defaults) { WorkAppearance::apply(defaults); };
    // The notifier installs itself where the Work window's alert watch delivers.
    n.startNotifier = [] { WorkNotifier::shared().start(); };
    n.makeMenuBarItem = [](TarnwickWindowController &w) -> QObject * {
        TarnwickWindowController *controller = &w;
        return new WorkMenuBarController(
            w.store(), w.ui(),
            [controller](std::optional<WorkRoute> route, std::optional<WorkSheet> sheet) {
                controller->open(std::move(route), sheet);
            });
    };
    n.setSettingsTab = [](const QString &tab) {
        if (const auto chosen = WorkSettingsTab::fromCaseName(tab))
            WorkSettingsRoute::shared().setTab(*chosen);
    };
    n.makeNotchGlance = [](const WorkBoard &board, const NotchGlanceActions &a) -> QWidget * {
        return new WorkNotchGlance(board, a.openAttention, a.openItem, a.openNeedsYou, a.openAll,
                                   a.secondary);
    };
    n.updateNotchGlance = [](QWidget *glance, const WorkBoard &board) {
        if (auto *notch = qobject_cast<WorkNotchGlance *>(glance))
            notch->setBoard(board);
    };
    // Sample mode's own views: the conversation, the composer, the details and the readings.
    installWorkSample(n.workWindow, window.ui());
    // Every Work dialog opens through the dialog router: the settings are the glance's; in
    // sample mode the work dialogs are their demonstrations; guided app use is a concept.
    WorkSheetFactories factories;
    factories.settings = [](WorkUI &ui, TarnwickAgentService *agents) -> QWidget * {
        return agents != nullptr ? WorkSettingsSheet::make(ui, *agents) : nullptr;
    };
    addWorkSampleDialogs(factories);
    installWorkSheets(n.workWindow, window.ui(), window.store(), &window.agents(),
                      std::move(factories));
    return n;
}

} // namespace overbrow
