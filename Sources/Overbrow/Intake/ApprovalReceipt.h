#pragma once

// One line of the receipts file "ledger/approvals.jsonl" and the hash-chained ledger record
// built from it. Every held request that ends leaves one of each; the receipts migration
// builds the same record from a line read back, so a receipt sealed later carries the same
// request key hash.

#include "Overbrow/Intake/ApprovalRecord.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Ledger/LedgerChainEntry.h"

#include <optional>
#include <string>
#include <string_view>

namespace overbrow {

struct ApprovalReceipt {
    std::string timestamp; // when the server settled the request, whole seconds in UTC
    std::string decision;  // "allow", "allowAlways(session)", "deny", "blockedByPolicy", "none"
    std::string agent;
    std::optional<std::string> toolName;
    std::string summaryDigest; // upper-case SHA-256 of the event text; no tool input is kept
    std::string expiryState;   // "decided", "expired", "hookGone", "appQuit"
    std::string id;            // the request's id, upper-case
    std::optional<std::string> riskClass; // key "class": the risk letter or "none"
    std::optional<std::string> matchedRule;
    std::optional<std::string> policyEffect;
    std::optional<std::string> outcome; // "allowed", "denied" or "none"

    // The receipt of a request that ended in `state`. `refusedAllow`: a block verdict turned
    // the user's allow into a deny. `delivered`: the decision's reply reached the agent; a
    // decision that did not is recorded with the outcome "none", so that neither the receipt
    // nor its chain record claims an enforced answer.
    static ApprovalReceipt make(const HookPendingRequest &request, const ApprovalState &state,
                                IntakeTime at, bool refusedAllow, bool delivered);

    // Absent optional fields are absent members; written with sorted keys.
    tarnwick::JSONValue json() const;
    // Requires the six text members; an optional member of another type reads as absent.
    static std::optional<ApprovalReceipt> fromJSON(const tarnwick::JSONValue &value);

    // The chain record for this receipt, with a fresh record id; the chain store assigns its
    // sequence number and hashes.
    tarnwick::LedgerChainEntry chainEntry() const;

    bool operator==(const ApprovalReceipt &) const = default;
};

// SHA-256 of the text's UTF-8 bytes as 64 upper-case hexadecimal digits (receipt digests).
std::string receiptDigestHex(std::string_view text);
// The same in lower case (request key hashes of the chain).
std::string requestKeyHashHex(std::string_view text);

} // namespace overbrow
