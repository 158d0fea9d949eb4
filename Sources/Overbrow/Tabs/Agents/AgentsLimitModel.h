#pragma once

// The usage-limit offer of a session row: whether the session's latest event in the ring
// carries a limit phrase, and the card's texts (headline, help by kind, retry prompt).

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/LimitOffer.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <QString>

#include <optional>
#include <vector>

namespace overbrow {

namespace AgentsLimitModel {

// Whether a feed row belongs to the session: the same agent word, and pid and terminal each
// absent on both sides or equal.
bool belongs(const HookFeedEntry &entry, const RegistrySessionKey &key);
// The offer of the session's last row in `events` (oldest first); none when the session has no
// row or its last row carries no limit phrase.
std::optional<LimitOffer> offer(const RegistrySession &session,
                                const std::vector<HookFeedEntry> &events);
// The headline by kind, then " — continue in another agent, or try again later".
QString offerText(const LimitOffer &offer);
// The headline's help text by kind.
QString help(HookLimitKind kind);
// The follow-up the card queues: an opening by kind and " and I chose “Retry after this
// turn” — please continue the current task now."
QString retryPrompt(HookLimitKind kind);

} // namespace AgentsLimitModel

} // namespace overbrow
