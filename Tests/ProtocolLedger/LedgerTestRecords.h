#pragma once

#include "TarnwickProtocol/Ledger/LedgerChainEntry.h"

#include <string>

namespace ledgertest {

// The first part file of March 2025, where the records of the tests' clock go.
inline const std::string march1 = "ledger-2025-03-p01.jsonl";

// A record with only the always-present fields, as the approval centre hands it to the store.
inline tarnwick::LedgerChainEntry minimalRecord(std::string id = "A",
                                                std::string timestamp = "2025-03-14T09:26:53Z") {
    tarnwick::LedgerChainEntry e;
    e.seq = 1;
    e.id = std::move(id);
    e.timestamp = std::move(timestamp);
    e.agent = "claude";
    e.toolName = "Bash";
    e.actionKind = tarnwick::LedgerActionKind::command;
    e.summary = "ls";
    e.summaryDigest = "D1";
    e.decision = tarnwick::LedgerDecision::allowed;
    e.surface = tarnwick::LedgerSurface::notch;
    e.enforcement = tarnwick::LedgerEnforcement::enforced;
    e.prevHash = std::string(tarnwick::genesisPrevHash);
    return e;
}

} // namespace ledgertest

#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace ledgertest {

// Linked, sealed records numbered from `firstSeq`, stamped in March 2025.
inline std::vector<tarnwick::LedgerChainEntry>
chainOf(std::size_t count, std::uint64_t firstSeq = 1,
        std::string prevHash = std::string(tarnwick::genesisPrevHash)) {
    std::vector<tarnwick::LedgerChainEntry> out;
    for (std::size_t i = 0; i < count; ++i) {
        tarnwick::LedgerChainEntry e = minimalRecord("R" + std::to_string(firstSeq + i));
        e.seq = firstSeq + i;
        e.requestKeyHash = "key-" + std::to_string(firstSeq + i);
        out.push_back(e.chained(prevHash));
        prevHash = out.back().hash;
    }
    return out;
}

inline std::string lineOf(const tarnwick::LedgerChainEntry &e) {
    return e.json().canonical() + "\n";
}

inline std::string linesOf(const std::vector<tarnwick::LedgerChainEntry> &entries) {
    std::string out;
    for (const auto &e : entries)
        out += lineOf(e);
    return out;
}

inline unsigned modeOf(const std::filesystem::path &path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

} // namespace ledgertest
