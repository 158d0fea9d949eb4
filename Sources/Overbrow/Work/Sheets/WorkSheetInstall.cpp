/*
 * Stores two callbacks in the window's services that create a new dialog widget on each request;
 * installing builds no dialog.
 */
#include "Overbrow/Work/Sheets/WorkSheetInstall.h"

#include "Overbrow/Work/Sheets/InviteWorkspaceSheet.h"
#include "Overbrow/Work/Sheets/WorkDrafts.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"

namespace overbrow {

// Uses the shared drafts and default writes; the longer overload lets a caller supply its own.
void installWorkSheets(WorkWindowServices &services, WorkUI &ui, TarnwickViewerStore &store,
                       TarnwickAgentService *agents, WorkSheetFactories factories) {
    installWorkSheets(services, ui, store, agents, std::move(factories), WorkDrafts::shared(),
                      WorkWrites{});
}

void installWorkSheets(WorkWindowServices &services, WorkUI &ui, TarnwickViewerStore &store,
                       TarnwickAgentService *agents, WorkSheetFactories factories,
                       WorkDrafts &drafts, WorkWrites writes) {
    // The interface, store and drafts are captured by reference and used at each opening;
    // factories and writes are copied into the callback.
    services.makeSheet = [&ui, &store, agents, factories, &drafts,
                          writes](WorkSheet sheet, std::optional<QString> subject) -> QWidget * {
        // Null tells the caller there is no dialog to show for this kind in the current state.
        if (!WorkSheetView::shows(sheet, ui.isSample(), factories))
            return nullptr;
        return new WorkSheetView(sheet, ui, store, agents, drafts, writes, std::move(subject),
                                 factories);
    };
    services.makeInviteSheet = [](const TarnwickWorkspace &workspace) -> QWidget * {
        return new InviteWorkspaceSheet(workspace);
    };
}

} // namespace overbrow
