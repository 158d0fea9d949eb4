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

enum class LedgerDecision : std::uint8_t {
    allowed,
    denied,
    autoAllowed,
    blockedByPolicy,
    escalated,
    expired,
    observed
};

enum class LedgerOutcome : std::uint8_t { allowed, denied };

enum class LedgerSurface : std::uint8_t { notch, voice, team, phone, policy, agent };

enum class LedgerEnforcement : std::uint8_t { enforced, observedOnly };

enum class LedgerActorKind : std::uint8_t { user, teammate, policyRule, system };

template <> constexpr auto allCases<LedgerRisk>() {
    using enum LedgerRisk;
    return std::array{low, medium, high};
}
template <> constexpr auto allCases<LedgerDecision>() {
    using enum LedgerDecision;
    return std::array{allowed, denied, autoAllowed, blockedByPolicy, escalated, expired, observed};
}
template <> constexpr auto allCases<LedgerOutcome>() {
    using enum LedgerOutcome;
    return std::array{allowed, denied};
}
template <> constexpr auto allCases<LedgerSurface>() {
    using enum LedgerSurface;
    return std::array{notch, voice, team, phone, policy, agent};
}
template <> constexpr auto allCases<LedgerEnforcement>() {
    using enum LedgerEnforcement;
    return std::array{enforced, observedOnly};
}
template <> constexpr auto allCases<LedgerActorKind>() {
    using enum LedgerActorKind;
    return std::array{user, teammate, policyRule, system};
}

std::string_view rawValue(LedgerRisk value);
std::string_view rawValue(LedgerDecision value);
std::string_view rawValue(LedgerOutcome value);
std::string_view rawValue(LedgerSurface value);
std::string_view rawValue(LedgerEnforcement value);
std::string_view rawValue(LedgerActorKind value);

template <> std::optional<LedgerRisk> fromRawValue<LedgerRisk>(std::string_view raw);
template <> std::optional<LedgerDecision> fromRawValue<LedgerDecision>(std::string_view raw);
template <> std::optional<LedgerOutcome> fromRawValue<LedgerOutcome>(std::string_view raw);
template <> std::optional<LedgerSurface> fromRawValue<LedgerSurface>(std::string_view raw);
template <> std::optional<LedgerEnforcement> fromRawValue<LedgerEnforcement>(std::string_view raw);
template <> std::optional<LedgerActorKind> fromRawValue<LedgerActorKind>(std::string_view raw);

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
