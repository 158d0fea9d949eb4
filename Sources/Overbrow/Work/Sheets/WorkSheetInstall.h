#pragma once

#include "Overbrow/Work/Sheets/WorkSheetView.h"
#include "Overbrow/Work/Sheets/WorkWrites.h"

namespace overbrow {

class TarnwickAgentService;
class TarnwickViewerStore;
class WorkDrafts;
class WorkUI;
struct WorkWindowServices;

// Gives the Work window its dialogs: every Work dialog opens through the router, and "Invite
// people…" opens the invite dialog for the workspace. The references must outlive the window.
void installWorkSheets(WorkWindowServices &services, WorkUI &ui, TarnwickViewerStore &store,
                       TarnwickAgentService *agents, WorkSheetFactories factories = {});
void installWorkSheets(WorkWindowServices &services, WorkUI &ui, TarnwickViewerStore &store,
                       TarnwickAgentService *agents, WorkSheetFactories factories,
                       WorkDrafts &drafts, WorkWrites writes);

} // namespace overbrow
