#pragma once

// One record of the hash-chained decision ledger. Each record is sealed with a SHA-256 hash over
// the previous record's hash and its own canonical JSON, so an edited, removed or reordered
// record is detected at that record or the one after it.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Ledger/LedgerVocabulary.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct LedgerChainEntry {
    std::uint64_t seq = 0;
    std::string id;
    std::optional<std::string> requestKeyHash;
    std::string timestamp;
    std::optional<std::string> sessionID;
    std::string agent;
    std::string toolName;
    LedgerActionKind actionKind = LedgerActionKind::other;
    std::string summary;
    std::string summaryDigest;
    std::vector<std::string> files;
    std::optional<LedgerRisk> risk;
    LedgerDecision decision = LedgerDecision::observed;
    std::optional<LedgerOutcome> outcome;
    std::optional<LedgerActor> decidedBy;
    LedgerSurface surface = LedgerSurface::notch;
    std::optional<std::string> policyRule;
    std::optional<std::string> policyEffect;
    LedgerEnforcement enforcement = LedgerEnforcement::observedOnly;
    std::optional<std::string> repoPath;
    std::optional<std::string> repoIdentity;
    std::string prevHash;
    std::string hash;

    bool operator==(const LedgerChainEntry &) const = default;

    // The record's JSON object: absent optional fields are absent members, never null.
    JSONValue json() const;
    // Strict reader; members with other keys are ignored.
    static std::expected<LedgerChainEntry, LedgerError> fromJSON(const JSONValue &value);

    // Canonical JSON of the record without its "hash" member.
    std::string payloadJSON() const;
    // The canonical text of json(): the record's stored line without its line feed.
    std::string canonicalJSON() const;
    std::string computeHash() const;
    // SHA-256 over the previous hash, one line feed and the payload, in lower-case hex.
    static std::string chainHash(std::string_view prevHash, std::string_view payload);

    void seal();
    // Seals the record as seal() does and gives its stored line, canonicalJSON() and a line
    // feed, writing the members out once for both.
    std::string sealedLine();
    LedgerChainEntry sealed() const;
    // A copy linked to the given previous hash and sealed; `seq` is left as it is.
    LedgerChainEntry chained(std::string_view prevHash) const;

private:
    // Writes the canonical text directly, members in key-byte order, without building a JSON
    // value first: verification does this for every stored record.
    // Without the hash, `hashAt` is given the offset where its member would have been written.
    void appendCanonical(std::string &out, bool withHash, std::size_t *hashAt = nullptr) const;
};

// Checks a list of records in chain order from the genesis link: every link, every hash and
// strictly rising sequence numbers (gaps allowed). The first failure gives `broken`.
ChainStatus verifyRecoveredChain(std::span<const LedgerChainEntry> entries);

} // namespace tarnwick
