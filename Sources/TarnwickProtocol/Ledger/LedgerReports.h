#pragma once

// Reports over a list of ledger records (typically a loaded folder's entries, in chain order):
// filtering, counting and comma-separated export. Nothing here touches files.

#include "TarnwickProtocol/Ledger/LedgerChainEntry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick {

struct LedgerQuery {
    std::vector<LedgerDecision> decisions;     // empty: any decision
    std::vector<LedgerActionKind> actionKinds; // empty: any kind
    std::optional<std::string> agent;
    std::optional<std::string> sessionID;
    std::optional<std::string> repoIdentity;
    // Inclusive bounds compared with the record's timestamp as text, not as dates.
    std::optional<std::string> since;
    std::optional<std::string> until;
    // Keeps the last `limit` matches (the newest, in chain order); zero or more.
    std::optional<std::int64_t> limit;

    bool operator==(const LedgerQuery &) const = default;
};

struct LedgerCount {
    std::string label;
    std::int64_t count = 0;
    bool operator==(const LedgerCount &) const = default;
};

struct LedgerSummary {
    std::int64_t total = 0;
    std::vector<LedgerCount> byDecision;   // by wire text, ascending
    std::vector<LedgerCount> byActionKind; // by wire text, ascending
    std::optional<std::string> firstTimestamp;
    std::optional<std::string> lastTimestamp;
    std::optional<ChainStatus> chainStatus;
    bool operator==(const LedgerSummary &) const = default;
};

std::vector<LedgerChainEntry> runQuery(std::span<const LedgerChainEntry> entries,
                                       const LedgerQuery &query);
LedgerSummary summarize(std::span<const LedgerChainEntry> entries);

// The 18 column names of the export, in order.
const std::vector<std::string> &ledgerExportColumns();
// A header line and one line per record, each ending in a line feed; values holding a comma,
// a quote, a line feed or a carriage return are quoted with their quotes doubled.
std::string exportCSV(std::span<const LedgerChainEntry> entries);

} // namespace tarnwick
