#pragma once

// The notice shown when an agent's own hook event says it ran into its usage limit, a rate
// limit, its credit or quota balance, or a nearly full context window, with its two offers:
// retry after this turn (a follow-up pinned to the session) and hand the work off. It is
// built purely from one feed row by literal phrase matching; nothing is acted on.

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/SessionKey.h"

#include <optional>
#include <string>

namespace overbrow {

struct LimitOffer {
    HookLimitKind kind = HookLimitKind::usageLimit;
    std::string agent;
    std::string label; // the terminal, "pid 812" or "session"
    SessionKey pin;
    std::string matchedPhrase;
    IntakeTime detectedAt;

    enum class RetryLaterRefusal { sinkOff, emptyPrompt };
    struct RetryLaterWiring {
        std::optional<SessionKey> pin; // ready: queue the follow-up pinned to it
        std::optional<RetryLaterRefusal> refusal;
        bool isReady() const { return pin.has_value(); }
        bool operator==(const RetryLaterWiring &) const = default;
    };
    static std::string refusalReason(RetryLaterRefusal refusal);

    static std::optional<LimitOffer> offer(const HookFeedEntry &entry);
    RetryLaterWiring retryLater(bool sinkListening, const std::optional<std::string> &prompt) const;
    // A later row of the same agent and session, without a limit phrase, clears the notice.
    static bool isCleared(const HookFeedEntry &later, const LimitOffer &offer);
    static std::optional<std::string> coexistenceNote(bool tarnwickHooksPresent);

    std::string headline() const;
    std::string help() const;
    // The hand-off reason a hand-off from this notice names; none for a quota notice.
    std::optional<std::string> handoffReasonHint() const;

    bool operator==(const LimitOffer &) const = default;
};

} // namespace overbrow
