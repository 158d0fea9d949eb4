#pragma once

// The read side of the approval receipts file "ledger/approvals.jsonl": the receipts as rows,
// newest first, with the number of lines, the lines that are no readable receipt, and counts
// by decision and expiry state. It never writes, and nothing is cached between reads.

#include "Overbrow/Intake/IntakeTypes.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace overbrow {

struct ApprovalReceiptRow {
    std::string timestamp;
    std::string decision;
    std::string agent;
    std::optional<std::string> toolName;
    std::string summaryDigest;
    std::string expiryState;
    std::string id;

    // The timestamp read as internet date-time without fractional seconds.
    std::optional<IntakeTime> date() const { return readTime(timestamp); }

    // The one form of receipt times: UTC, whole seconds, "Z" (a numeric offset with a colon
    // reads too; a fraction never does).
    static std::optional<IntakeTime> readTime(std::string_view text);
    static std::string timeText(IntakeTime time);

    bool operator==(const ApprovalReceiptRow &) const = default;
};

struct ReceiptCountKey {
    std::string decision;
    std::string expiryState;
    auto operator<=>(const ReceiptCountKey &) const = default;
};

struct ReceiptsSnapshot {
    std::vector<ApprovalReceiptRow> rows; // readable times newest first, then the others
    std::int64_t totalLines = 0;
    std::int64_t malformedLines = 0;
    std::map<ReceiptCountKey, std::int64_t> counts;

    static ReceiptsSnapshot empty() { return {}; }
    bool operator==(const ReceiptsSnapshot &) const = default;
};

struct ReceiptsStore {
    std::filesystem::path url;

    // The application folder's receipts file.
    static const ReceiptsStore &defaultStore();

    // A missing or unreadable file gives the empty snapshot.
    ReceiptsSnapshot read() const;
    // Never fails: every line that is no receipt is counted and skipped.
    static ReceiptsSnapshot parse(std::string_view bytes);
};

} // namespace overbrow
