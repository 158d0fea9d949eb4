#pragma once

// The closed vocabularies of ledger records. Their wire texts are stored in every ledger part
// file, letter for letter, so they never change; reading matches them exactly.

#include "TarnwickProtocol/Hooks/ActionVocabulary.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

enum class LedgerRisk : std::uint8_t { low, medium, high };
template <> struct VocabularyTexts<LedgerRisk> {
    static constexpr std::array<std::string_view, 3> texts{"low", "medium", "high"};
};

enum class LedgerDecision : std::uint8_t {
    allowed,
    denied,
    autoAllowed,
    blockedByPolicy,
    escalated,
    expired,
    observed
};
template <> struct VocabularyTexts<LedgerDecision> {
    static constexpr std::array<std::string_view, 7> texts{
        "allowed", "denied", "autoAllowed", "blockedByPolicy", "escalated", "expired", "observed"};
};

enum class LedgerOutcome : std::uint8_t { allowed, denied };
template <> struct VocabularyTexts<LedgerOutcome> {
    static constexpr std::array<std::string_view, 2> texts{"allowed", "denied"};
};

enum class LedgerSurface : std::uint8_t { notch, voice, team, phone, policy, agent };
template <> struct VocabularyTexts<LedgerSurface> {
    static constexpr std::array<std::string_view, 6> texts{"notch", "voice",  "team",
                                                           "phone", "policy", "agent"};
};

enum class LedgerEnforcement : std::uint8_t { enforced, observedOnly };
template <> struct VocabularyTexts<LedgerEnforcement> {
    static constexpr std::array<std::string_view, 2> texts{"enforced", "observedOnly"};
};

enum class LedgerActorKind : std::uint8_t { user, teammate, policyRule, system };
template <> struct VocabularyTexts<LedgerActorKind> {
    static constexpr std::array<std::string_view, 4> texts{"user", "teammate", "policyRule",
                                                           "system"};
};

// Who decided: the local user is {user, "operator"}, a policy rule names its identifier, an
// expiry names its state.
struct LedgerActor {
    LedgerActorKind kind = LedgerActorKind::user;
    std::string id;
    bool operator==(const LedgerActor &) const = default;
};

// The verdict on a chain of records; the position of a fault is not reported.
enum class ChainStatus : std::uint8_t { verified, broken, empty };

// Every failure of reading a record from a JSON value; no position, no detail.
enum class LedgerError : std::uint8_t { malformedEntry };

// The previous hash of the first record of a chain: 64 "0" digits.
inline constexpr std::string_view genesisPrevHash =
    "0000000000000000000000000000000000000000000000000000000000000000";

} // namespace tarnwick
