#pragma once

#include "Overbrow/Work/WorkRoute.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace overbrow {

struct WorkWindowServices;
class WorkSheetDraft;
class WorkUI;

// Gives the Work window its sample-mode views: the demonstration conversation, the composer,
// the details of a sample thread and the reading sheet. The window shows them only in sample
// mode; the one call at start-up is enough.
void installWorkSample(WorkWindowServices &services, WorkUI &ui);

// The sample form of a Work dialog for the dialog host: new work, decide, review, session state
// or add context about the subject, over the dialog's draft. `chooseAgentsTab` turns the
// settings dialog to its Agents tab (the new work dialog's "Set up" asks for it). None for the
// kinds that have no sample form (settings, new workspace, app use).
QWidget *makeWorkSampleSheet(WorkSheet sheet, const std::optional<QString> &subject, WorkUI &ui,
                             WorkSheetDraft &draft, std::function<void()> chooseAgentsTab = {});
// The guided app-use dialog over its draft, in either mode.
QWidget *makeWorkAppUseSheet(WorkUI &ui, WorkSheetDraft &draft);

} // namespace overbrow
