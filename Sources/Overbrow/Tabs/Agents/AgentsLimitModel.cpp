/*
 * Matches feed rows to sessions and words the limit card. offer() finds the session's row through
 * belongs() and leaves the reading of its phrase to LimitOffer; the text functions need only the
 * resulting offer or its kind.
 */
#include "Overbrow/Tabs/Agents/AgentsLimitModel.h"

#include "Overbrow/Design/AppCopy.h"

namespace overbrow::AgentsLimitModel {

bool belongs(const HookFeedEntry &entry, const RegistrySessionKey &key) {
    return entry.agent == key.agent && entry.pid == key.pid && entry.tty == key.tty;
}

std::optional<LimitOffer> offer(const RegistrySession &session,
                                const std::vector<HookFeedEntry> &events) {
    // Walks from the newest row back and returns at the first match, even when that row yields no
    // offer. A later ordinary event thus withdraws an older limit.
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (belongs(*it, session.key))
            return LimitOffer::offer(*it);
    return std::nullopt;
}

QString offerText(const LimitOffer &offer) {
    return QString::fromStdString(offer.headline()) +
           QStringLiteral(u" — continue in another agent, or try again later");
}

QString help(HookLimitKind kind) {
    LimitOffer offer;
    offer.kind = kind;
    return QString::fromStdString(offer.help());
}

QString retryPrompt(HookLimitKind kind) {
    switch (kind) {
    case HookLimitKind::usageLimit:
        return AppCopy::LimitCard::retryPrompt(AppCopy::LimitCard::usageReason());
    case HookLimitKind::rateLimit:
        return AppCopy::LimitCard::retryPrompt(AppCopy::LimitCard::rateReason());
    case HookLimitKind::quota:
        return AppCopy::LimitCard::retryPrompt(AppCopy::LimitCard::quotaReason());
    case HookLimitKind::contextLow:
        return AppCopy::LimitCard::retryPrompt(AppCopy::LimitCard::contextReason());
    }
    // Reached only by a value outside the four kinds.
    return {};
}

} // namespace overbrow::AgentsLimitModel
