/*
 * Turns a hook event whose message contains a known limit phrase into a notice, and supplies the
 * notice's wording. The session key stored by offer is what retryLater hands back for queueing and
 * what isCleared compares later events with. Detection and clearing use the same HookFeed
 * matching, so an event that would raise a notice cannot clear one.
 */
#include "Overbrow/Intake/LimitOffer.h"

#include "Overbrow/Intake/HookFeed.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

namespace overbrow {

namespace {
constexpr const char *literalMatchNote =
    " Detected by literal match \u2014 the shell read it as data, nothing was acted on.";

// A value missing on either side is no conflict, so an event that lacks a pid or tty can still
// belong to the session.
template <typename T> bool conflicts(const std::optional<T> &a, const std::optional<T> &b) {
    return a && b && *a != *b;
}
} // namespace

std::string LimitOffer::refusalReason(RetryLaterRefusal refusal) {
    if (refusal == RetryLaterRefusal::sinkOff)
        return "The hook sink is off \u2014 turn it on first, or the queued follow-up would "
               "never be delivered.";
    return "Type the follow-up prompt first \u2014 the \u00a75.5 queue delivers a prompt, not a "
           "marker.";
}

std::optional<LimitOffer> LimitOffer::offer(const HookFeedEntry &entry) {
    const auto message = HookFeed::limitMessageText(entry);
    if (!message)
        return std::nullopt;
    const auto hit = HookFeed::limitPhraseHit(*message);
    if (!hit)
        return std::nullopt;
    LimitOffer notice;
    notice.kind = hit->kind;
    notice.matchedPhrase = hit->matchedPhrase;
    notice.agent = entry.agent;
    notice.detectedAt = entry.timestamp;
    // An empty tty counts as none: with pid 4312 the label is then "pid 4312". The label is not
    // used for matching; the pin is.
    if (entry.tty && !entry.tty->empty())
        notice.label = *entry.tty;
    else if (!entry.pid)
        notice.label = "session";
    else
        notice.label = "pid " + std::to_string(*entry.pid);
    notice.pin = entry.sessionKey();
    return notice;
}

LimitOffer::RetryLaterWiring
LimitOffer::retryLater(bool sinkListening, const std::optional<std::string> &prompt) const {
    // The sink is tested first, so when it is off and the prompt is empty too, the refusal is
    // sinkOff. Each return sets exactly one of the two fields.
    if (!sinkListening)
        return {std::nullopt, RetryLaterRefusal::sinkOff};
    // A prompt of only blanks or line breaks counts as empty.
    if (!prompt || tarnwick::text::trimmedWhitespaceAndNewlines(*prompt).empty())
        return {std::nullopt, RetryLaterRefusal::emptyPrompt};
    return {pin, std::nullopt};
}

bool LimitOffer::isCleared(const HookFeedEntry &later, const LimitOffer &offer) {
    // The event must be strictly later, so the one that raised the notice, or another with the
    // same time, does not clear it. An event with neither pid nor tty is matched by agent alone.
    if (later.agent != offer.agent || conflicts(later.pid, offer.pin.pid) ||
        conflicts(later.tty, offer.pin.tty) || later.timestamp <= offer.detectedAt)
        return false;
    const auto message = HookFeed::limitMessageText(later);
    // An event without message text clears the notice, while one with any limit phrase keeps it,
    // even if the phrase is of another kind.
    return !message || !HookFeed::limitPhraseHit(*message);
}

std::optional<std::string> LimitOffer::coexistenceNote(bool tarnwickHooksPresent) {
    if (!tarnwickHooksPresent)
        return std::nullopt;
    return "Another notch app's hooks are also installed \u2014 both shells receive these "
           "events. A queued follow-up here is delivered by this shell's sink only.";
}

std::string LimitOffer::headline() const {
    switch (kind) {
    case HookLimitKind::usageLimit:
        return "Usage limit reached";
    case HookLimitKind::rateLimit:
        return "Rate limit hit";
    case HookLimitKind::quota:
        return "Credit balance is too low";
    case HookLimitKind::contextLow:
        return "Context is running low";
    }
    // Reached only if `kind` holds a value outside the cases above.
    return {};
}

std::string LimitOffer::help() const {
    switch (kind) {
    case HookLimitKind::usageLimit:
        return std::string("The agent's own event says its usage limit was hit.") +
               literalMatchNote;
    case HookLimitKind::rateLimit:
        return std::string("The agent's own event says it hit a rate limit.") + literalMatchNote;
    case HookLimitKind::quota:
        return std::string("The agent's own event says its credit/quota balance stopped the "
                           "run.") +
               literalMatchNote;
    case HookLimitKind::contextLow:
        return std::string("The agent's own event says its context is near auto-compact.") +
               literalMatchNote;
    }
    return {};
}

std::optional<std::string> LimitOffer::handoffReasonHint() const {
    switch (kind) {
    case HookLimitKind::usageLimit:
        return "usageLimit";
    case HookLimitKind::rateLimit:
        return "rateLimit";
    case HookLimitKind::quota:
        // A quota stop gives no hint, so callers must handle an absent one.
        return std::nullopt;
    case HookLimitKind::contextLow:
        // This text differs from the enumerator's name, so the hints cannot be derived from the
        // names.
        return "contextFull";
    }
    return std::nullopt;
}

} // namespace overbrow
