#pragma once

// A stored ledger line read in place, without building a JSON value. The store writes every
// record as the canonical text of its JSON object; a line in exactly that form can be read by
// one forward pass over its bytes, and its hash input is the line itself with the "hash" member
// cut out. Any line in another form (white space, other escapes, unknown or missing members,
// members out of order, anything the JSON reader would refuse) is not taken here and goes to
// the JSON reader instead, so both ways of reading give the same record for every line.

#include "TarnwickProtocol/Ledger/LedgerChainEntry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::ledgerstore {

// A string member as it stands in the line: the bytes between its quotes.
struct LineText {
    std::string_view raw;
    bool escaped = false; // holds escape sequences, so `raw` is not yet the text

    std::string text() const;
    // The text in `scratch` when it had to be decoded, else a view of the line.
    std::string_view view(std::string &scratch) const;
};

struct CanonicalRecordLine {
    std::string_view line;
    std::uint64_t seq = 0;
    LineText id, timestamp, agent, toolName, summary, summaryDigest, prevHash, hash;
    std::optional<LineText> requestKeyHash, sessionID, policyRule, policyEffect, repoPath,
        repoIdentity;
    LedgerActionKind actionKind = LedgerActionKind::other;
    LedgerDecision decision = LedgerDecision::observed;
    LedgerSurface surface = LedgerSurface::notch;
    LedgerEnforcement enforcement = LedgerEnforcement::observedOnly;
    std::optional<LedgerRisk> risk;
    std::optional<LedgerOutcome> outcome;
    std::optional<LedgerActorKind> decidedByKind;
    LineText decidedByID;
    std::string_view files; // the array's bytes between its brackets
    // The bytes `,"hash":"…"`: the line without them is the record's hash input.
    std::size_t hashMemberBegin = 0, hashMemberEnd = 0;

    // Absent for every line that is not exactly the canonical text of a record.
    static std::optional<CanonicalRecordLine> read(std::string_view line);

    LedgerChainEntry entry() const;
    // The chain hash the record's own fields give, as 32 bytes.
    std::array<std::uint8_t, 32> computeDigest() const;
    // Whether the stored hash is the one the record's fields give.
    bool hashHolds() const;
};

} // namespace tarnwick::ledgerstore
