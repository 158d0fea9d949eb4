#pragma once

namespace overbrow {

struct WorkSheetFactories;
struct WorkWindowServices;
class WorkUI;

// Gives the Work window its sample-mode views: the demonstration conversation, the composer,
// the details of a sample thread and the reading sheet. The window shows them only in sample
// mode; the one call at start-up is enough.
void installWorkSample(WorkWindowServices &services, WorkUI &ui);

// Gives the dialog router the dialogs of sample mode: the sample form of new work, decide,
// review, session state and add context, and the guided app-use concept (in either mode).
void addWorkSampleDialogs(WorkSheetFactories &factories);

} // namespace overbrow
