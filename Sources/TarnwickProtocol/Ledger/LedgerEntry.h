#pragma once

// The older single-chain receipt that another notch application writes into its own ledger,
// one JSON object per line. This system only reads and verifies such files; the writing side
// completes the format. Its hash puts no separator between the previous hash and the payload.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Ledger/LedgerVocabulary.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick {

struct LedgerEntry {
    std::optional<std::string> requestKeyHash;
    std::string id;
    std::uint64_t seq = 0;
    std::string timestamp;
    std::string agent;
    std::optional<std::string> sessionID;
    std::optional<std::string> repoPath;
    std::optional<std::string> repoIdentity;
    std::string tool;
    LedgerActionKind actionKind = LedgerActionKind::other;
    std::string summary;
    std::vector<std::string> files;
    LedgerRisk risk = LedgerRisk::low;
    LedgerDecision decision = LedgerDecision::observed;
    std::optional<LedgerOutcome> outcome;
    std::optional<LedgerActor> decidedBy;
    LedgerSurface surface = LedgerSurface::notch;
    std::optional<std::string> policyRule;
    LedgerEnforcement enforcement = LedgerEnforcement::observedOnly;
    std::optional<std::string> note;
    std::string prevHash;
    std::string hash;

    bool operator==(const LedgerEntry &) const = default;

    JSONValue json() const;
    static std::expected<LedgerEntry, LedgerError> fromJSON(const JSONValue &value);

    std::string payloadJSON() const;
    // SHA-256 over the previous hash followed directly by the payload, in lower-case hex.
    std::string computeHash() const;

    void seal();
    LedgerEntry sealed() const;
    LedgerEntry chained(std::string_view prevHash) const;

private:
    JSONObject jsonObject(bool withHash) const;
};

// The same checks as verifyRecoveredChain, with the receipts' own hash.
ChainStatus verifyChain(std::span<const LedgerEntry> entries);

} // namespace tarnwick
