/*
 * Translates the ledger enumerations to their stored texts and back. Both directions use the same
 * table for a vocabulary: rawValue indexes it by the enumerator's number, and fromRawValue
 * searches it and turns the position found into the enumerator. The order of each table must
 * therefore equal the order of its enumerators.
 */
#include "TarnwickProtocol/Ledger/LedgerVocabulary.h"

namespace tarnwick {

namespace {

// The wire texts in ordinal order, one table per vocabulary.
constexpr std::array<std::string_view, 3> riskTexts{"low", "medium", "high"};
// Position 3, for instance, is both blockedByPolicy and its text. The header repeats these texts
// in VocabularyTexts, so a change to a vocabulary has to be made in both places.
constexpr std::array<std::string_view, 7> decisionTexts{
    "allowed", "denied", "autoAllowed", "blockedByPolicy", "escalated", "expired", "observed"};
constexpr std::array<std::string_view, 2> outcomeTexts{"allowed", "denied"};
constexpr std::array<std::string_view, 6> surfaceTexts{"notch", "voice",  "team",
                                                       "phone", "policy", "agent"};
constexpr std::array<std::string_view, 2> enforcementTexts{"enforced", "observedOnly"};
constexpr std::array<std::string_view, 4> actorKindTexts{"user", "teammate", "policyRule",
                                                         "system"};

// Compares whole texts exactly, so "Denied" finds nothing. E cannot be deduced and is named by the
// caller, which must pair it with its own table, since "denied" occurs in two of them at the same
// position.
template <typename E, std::size_t N>
std::optional<E> lookUp(const std::array<std::string_view, N> &texts, std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == raw)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

} // namespace

// The value must be a declared enumerator, as the index is not checked. The returned view refers
// to constant data and stays valid for the whole run; the same holds for the overloads below.
std::string_view rawValue(LedgerRisk value) {
    return riskTexts[static_cast<std::size_t>(value)];
}
std::string_view rawValue(LedgerDecision value) {
    return decisionTexts[static_cast<std::size_t>(value)];
}
std::string_view rawValue(LedgerOutcome value) {
    return outcomeTexts[static_cast<std::size_t>(value)];
}
std::string_view rawValue(LedgerSurface value) {
    return surfaceTexts[static_cast<std::size_t>(value)];
}
std::string_view rawValue(LedgerEnforcement value) {
    return enforcementTexts[static_cast<std::size_t>(value)];
}
std::string_view rawValue(LedgerActorKind value) {
    return actorKindTexts[static_cast<std::size_t>(value)];
}

// An unknown text gives nothing rather than a default, which lets the record reader treat it as a
// fault.
template <> std::optional<LedgerRisk> fromRawValue<LedgerRisk>(std::string_view raw) {
    return lookUp<LedgerRisk>(riskTexts, raw);
}
template <> std::optional<LedgerDecision> fromRawValue<LedgerDecision>(std::string_view raw) {
    return lookUp<LedgerDecision>(decisionTexts, raw);
}
template <> std::optional<LedgerOutcome> fromRawValue<LedgerOutcome>(std::string_view raw) {
    return lookUp<LedgerOutcome>(outcomeTexts, raw);
}
template <> std::optional<LedgerSurface> fromRawValue<LedgerSurface>(std::string_view raw) {
    return lookUp<LedgerSurface>(surfaceTexts, raw);
}
template <> std::optional<LedgerEnforcement> fromRawValue<LedgerEnforcement>(std::string_view raw) {
    return lookUp<LedgerEnforcement>(enforcementTexts, raw);
}
template <> std::optional<LedgerActorKind> fromRawValue<LedgerActorKind>(std::string_view raw) {
    return lookUp<LedgerActorKind>(actorKindTexts, raw);
}

} // namespace tarnwick
