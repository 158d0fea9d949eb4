#pragma once

// The appender of one ledger folder: every record of the folder's hash chain goes through the
// chain store with the writer's limits, and the writer keeps the chain as it last loaded it,
// loading it again when next asked after an append of its own.
// No lock: each owner uses its writer from one thread at a time.

#include "TarnwickProtocol/Ledger/LedgerChainStore.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

namespace overbrow {

class LedgerChainWriter {
public:
    LedgerChainWriter(std::filesystem::path directory, tarnwick::LedgerStoreLimits limits);

    const std::filesystem::path &directory() const { return directory_; }
    const tarnwick::LedgerStoreLimits &limits() const { return limits_; }

    // The store assigns the sequence number and hashes, and answers a duplicate without
    // writing. A successful append drops the cache, so that the next use reads the folder
    // afresh; a failure leaves it as it was.
    std::expected<tarnwick::ChainAppendOutcome, tarnwick::LedgerStoreError>
    append(const tarnwick::LedgerChainEntry &entry, std::chrono::system_clock::time_point now);
    // The cached chain, loaded on first use.
    const tarnwick::LoadedChainFiles &loaded();
    bool containsRequestKeyHash(std::string_view hash);
    // Reads the folder afresh; the cache is neither read nor changed.
    tarnwick::ChainFilesReport verify() const;

private:
    std::filesystem::path directory_;
    tarnwick::LedgerStoreLimits limits_;
    std::optional<tarnwick::LoadedChainFiles> cache_;
};

} // namespace overbrow
