#pragma once

namespace overbrow {

struct WorkWindowServices;
class WorkUI;

// Gives the Work window its sample-mode views: the demonstration conversation, the composer,
// the details of a sample thread and the reading sheet. The window shows them only in sample
// mode; the one call at start-up is enough.
void installWorkSample(WorkWindowServices &services, WorkUI &ui);

} // namespace overbrow
