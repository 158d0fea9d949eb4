#pragma once

// The places where the hook intake reaches the notch store and the local stores that are
// built above it: the store's hook feed, the local policy document, the receipts migration
// and the chain writer of a ledger folder. The stores install their functions here once, at
// start-up and on the main thread, before anything reads them; until then each has the plain
// behaviour described with it.

#include "TarnwickProtocol/Ledger/LedgerChainStore.h"
#include "TarnwickProtocol/Policy/Policy.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace overbrow {

class HookFeed;

// What one run of the receipts migration did (it runs whenever an approval centre is made).
struct ReceiptsMigrationReport {
    bool legacyFileFound = false;
    std::int64_t rowsRead = 0;
    std::int64_t resealed = 0;
    std::int64_t alreadyChained = 0;
    std::optional<std::string> archivedTo;
    std::optional<std::string> error;

    static ReceiptsMigrationReport notNeeded() { return {}; }
    bool operator==(const ReceiptsMigrationReport &) const = default;
};

// The policy that held permission requests are judged by, and why the user's policy file is
// not that policy although it is there (none when it is in force or there is none).
struct LocalPolicyInForce {
    tarnwick::PolicyDocument document;
    std::optional<std::string> fileProblem;
    bool operator==(const LocalPolicyInForce &) const = default;
};

// Appends one record to a ledger folder's chain, as the chain writer of that folder does.
using LedgerChainAppend =
    std::function<std::expected<tarnwick::ChainAppendOutcome, tarnwick::LedgerStoreError>(
        const tarnwick::LedgerChainEntry &entry, std::chrono::system_clock::time_point now)>;

namespace IntakeSeams {

// The local policy store's current document, loaded afresh at each call: the user's policy
// file when present and valid, otherwise the starter policy with the reason the file was not
// used. Called on the socket server's loop thread. Until the policy store installs its
// loader: the starter policy.
std::function<LocalPolicyInForce()> &localPolicy();

// The notch store's hook feed; reaching it creates the store on first use. The shared
// approval centre and follow-up queue are made over it. Until the notch store installs it:
// one feed over a socket server with the default path and wait, made on first use.
std::function<HookFeed &()> &notchFeed();

// `ReceiptsMigration.migrateIfNeeded(directory:now:)`: moves receipts that the chain does not
// hold yet into it. Until the migration is installed an approval centre runs none and keeps
// no report.
std::function<ReceiptsMigrationReport(const std::filesystem::path &directory,
                                      std::chrono::system_clock::time_point now)> &
receiptsMigration();

// The chain writer of a ledger folder (`LedgerChainWriter(directory:limits:)` with the
// standard limits). Until the writer is installed: a plain append through the chain store.
std::function<LedgerChainAppend(const std::filesystem::path &directory)> &chainWriter();

} // namespace IntakeSeams

} // namespace overbrow
