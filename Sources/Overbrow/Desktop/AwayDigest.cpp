/*
 * Turns one session's state and recorded outcome codes into a bucket and the words shown for it. A
 * page gathers the codes from the history and the receipts, passes them with the state to the
 * bucket rule, then asks for the line that goes with the bucket. Apart from the fixed set of bad
 * codes nothing is kept between calls, so each answer follows the stores as they stand.
 */
#include "Overbrow/Desktop/AwayDigest.h"

#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Stores/ReceiptsStore.h"

#include <algorithm>

namespace overbrow {

QString AwayBuckets::title(AwayBucket bucket) {
    switch (bucket) {
    case AwayBucket::needsYou:
        return QStringLiteral("Needs you");
    case AwayBucket::wentWrong:
        return QStringLiteral("Went wrong");
    case AwayBucket::finished:
        return QStringLiteral("Finished");
    }
    // Reached only by a value outside the three cases; it gives an empty title.
    return {};
}

const std::set<std::string> &AwayDigest::badOutcomes() {
    static const std::set<std::string> bad{"denied", "expired", "hookGone", "blockedByPolicy"};
    return bad;
}

AwayBucket AwayDigest::bucket(RegistrySession::State state,
                              const std::vector<std::string> &outcomes) {
    // Tested before the codes, so a waiting session with "denied" in its list still lands in
    // needsYou.
    if (state == RegistrySession::State::waitingApproval)
        return AwayBucket::needsYou;
    const auto &bad = badOutcomes();
    const bool wrong =
        std::ranges::any_of(outcomes, [&](const std::string &code) { return bad.contains(code); });
    return wrong ? AwayBucket::wentWrong : AwayBucket::finished;
}

QString AwayDigest::subtitle(RegistrySession::State state, AwayBucket bucket) {
    if (state == RegistrySession::State::working && bucket == AwayBucket::finished)
        return QStringLiteral("Still running");
    return AwayBuckets::title(bucket);
}

std::vector<std::string> AwayHistoryCodes::codes(const RegistrySessionKey &key,
                                                 const HistoryStore &history,
                                                 const ReceiptsStore &receipts) {
    std::vector<std::string> codes;
    for (const HistoryEntry &entry : history.timeline(key))
        if (entry.outcome)
            codes.push_back(entry.outcome->code());
    for (const DecisionRecord &record : history.decisions(key, receipts)) {
        if (!record.entry.outcome)
            continue;
        std::string code = record.entry.outcome->code();
        // The search also covers codes added earlier in this loop: timeline codes allowed, allowed
        // and decision codes allowed, denied, denied give allowed, allowed, denied.
        if (std::ranges::find(codes, code) == codes.end())
            codes.push_back(std::move(code));
    }
    return codes;
}

std::vector<std::string> AwayHistoryCodes::codes(const RegistrySessionKey &key,
                                                 const HistoryStore &history) {
    return codes(key, history, ReceiptsStore::defaultStore());
}

} // namespace overbrow
