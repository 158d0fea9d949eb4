#pragma once

// Handing a session's work to another agent from the Agents tab: which session the header's
// "Hand off" takes, and the two hand-overs to the Handoff tab (from the header, and from a
// limit card for its own session). Neither launches anything: the Handoff tab composes the
// packet and the user presses Start there.

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <optional>
#include <vector>

namespace overbrow {

class AppStore;
class HandoffComposeStore;
class HandoffDraftStore;

namespace AgentsHandoff {

// The first session, in the registry's order, that is finished or whose rows' summaries name
// a usage or rate limit or a full context.
std::optional<RegistrySession> candidate(const std::vector<RegistrySession> &sessions,
                                         const std::vector<HookFeedEntry> &events);

// The stores a hand-over writes to.
struct Stores {
    AppStore &store;
    HandoffComposeStore &compose;
    HandoffDraftStore &drafts;
};

// The header's hand-off: the candidate's compose request for the Handoff tab, which is asked
// to show; a failure becomes the draft store's error. True when the request was handed over.
bool requestCompose(const Stores &stores);
// A limit card's hand-off of its session; it also asks the notch to open.
bool openHandoffTab(const Stores &stores, const RegistrySession &session);

} // namespace AgentsHandoff

} // namespace overbrow
