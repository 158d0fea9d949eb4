#pragma once

// Reads, without ever writing, the ledger folder of the other notch app that may run beside
// this one: its older single-chain JSON Lines files, each parsed, sorted and chain-checked, and
// summarised as counts, an overall chain status and the date range. Nothing is copied into
// this system's own ledger.

#include "TarnwickProtocol/Ledger/LedgerEntry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace overbrow {

struct LedgerDateRange {
    std::string earliest;
    std::string latest;
    bool operator==(const LedgerDateRange &) const = default;
};

struct TarnwickLedgerFileReport {
    std::string fileName;
    std::vector<tarnwick::LedgerEntry> entries; // sorted by sequence number, stable
    std::int64_t failedLines = 0;
    std::int64_t totalLines = 0;
    tarnwick::ChainStatus chainStatus = tarnwick::ChainStatus::empty;
    bool operator==(const TarnwickLedgerFileReport &) const = default;
};

struct TarnwickLedgerImport {
    bool directoryFound = false;
    std::vector<TarnwickLedgerFileReport> files; // by file name

    std::vector<tarnwick::LedgerEntry> entries() const;
    std::int64_t failedLines() const;
    std::int64_t totalLines() const;
    // Over the files that hold entries: empty for none, broken when any is broken.
    tarnwick::ChainStatus chainStatus() const;
    std::optional<LedgerDateRange> dateRange() const;

    bool operator==(const TarnwickLedgerImport &) const = default;
};

struct TarnwickLedgerImporter {
    TarnwickLedgerImport scan(const std::filesystem::path &directory) const;
    static TarnwickLedgerFileReport parseFile(const std::filesystem::path &file);
};

} // namespace overbrow
