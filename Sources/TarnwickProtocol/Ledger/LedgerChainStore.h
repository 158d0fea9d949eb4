#pragma once

// The ledger folder: monthly JSON Lines part files of chain records, numbered within the month,
// a new part begun at a byte limit, the oldest parts pruned beyond a count, and a head file
// naming the last record written. Every operation is handed the folder and does its file work
// inside the call. Appends and repairing loads hold the folder's lock while they work, so any
// number of threads and processes may append to one folder at once.

#include "TarnwickProtocol/Ledger/LedgerChainEntry.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarnwick {

inline constexpr std::uint64_t ledgerMaxFileBytes = 4194304;
inline constexpr std::int64_t ledgerMaxFiles = 36;
inline constexpr std::string_view ledgerHeadFile = "ledger-head.json";
// The file whose advisory lock serialises the appends and repairs of one folder, across
// processes as well as threads.
inline constexpr std::string_view ledgerLockFile = "ledger.lock";

// "ledger-2025-03-p01.jsonl": the month and the part number, zero-padded to two digits.
std::string ledgerFileName(std::string_view month, std::uint32_t part);

struct LedgerFileName {
    std::string month; // "2025-03"
    std::uint32_t part = 0;
    bool operator==(const LedgerFileName &) const = default;
};
// Absent for any name that is not a part file name (side files and the head file included).
std::optional<LedgerFileName> parseLedgerFileName(std::string_view name);

struct LedgerStoreLimits {
    std::uint64_t maxFileBytes = ledgerMaxFileBytes; // a part this large takes no more records
    std::int64_t maxFiles = ledgerMaxFiles; // the most part files the folder keeps; 1 or more
    static const LedgerStoreLimits standard;
    bool operator==(const LedgerStoreLimits &) const = default;
};
inline constexpr LedgerStoreLimits LedgerStoreLimits::standard{ledgerMaxFileBytes, ledgerMaxFiles};

struct LedgerHeadRecord {
    std::string file; // the part that received the last record
    std::uint64_t lastSeq = 0;
    std::string tailHash;  // the last record's hash
    std::string updatedAt; // ISO 8601 time of that append, whole seconds in UTC
    bool operator==(const LedgerHeadRecord &) const = default;
};

struct LoadedChainFiles {
    std::vector<LedgerChainEntry> entries; // parts in (month, part) order, lines in file order
    std::vector<std::string> files;        // every part name found, unreadable ones included
    std::int64_t tornLines = 0;            // parts ending in bytes after their last line feed
    std::int64_t malformedLines = 0;       // complete lines that did not decode
    // Parts that could not be read at all; their records are missing from `entries`.
    std::vector<std::string> unreadableFiles;
    // Parts whose torn last line could not be moved to the side file and is still in place.
    std::vector<std::string> unrepairedFiles;

    const LedgerChainEntry *tail() const { return entries.empty() ? nullptr : &entries.back(); }
    bool operator==(const LoadedChainFiles &) const = default;
};

struct ChainFilesReport {
    ChainStatus status = ChainStatus::empty;
    std::int64_t entryCount = 0;
    std::int64_t fileCount = 0;
    // The first record does not start from the genesis link, as after pruning.
    bool trimmedGenesis = false;
    // False when the chain checks passed and the head file is missing, unreadable or
    // disagrees with the last record, and when the head names a later record than the chain
    // holds (the status is then broken).
    bool headConsistent = true;
    bool operator==(const ChainFilesReport &) const = default;
};

struct LedgerStoreError {
    enum class Kind {
        createFolder,      // the folder or one of its parents could not be created
        listFolder,        // the folder could not be opened or listed, so its parts are unknown
        lockFolder,        // the folder's lock could not be taken
        writePart,         // an existing part could not be opened or written
        fileWriteUnknown,  // a new part or a new head file could not be created
        writeHead,         // the existing head file could not be overwritten
        unreadablePart,    // a part could not be read, so the chain's end is unknown
        unrepairedPart,    // a part still ends in a torn line that could not be moved aside
        sequenceExhausted, // the chain has used its last sequence number
    };
    Kind kind = Kind::fileWriteUnknown;
    std::string file; // the file or folder concerned
    std::error_code code;

    std::string description() const;
    bool operator==(const LedgerStoreError &) const = default;
};

struct ChainAppendOutcome {
    enum class Kind {
        appended,         // stored with `seq` in the part named `file`
        duplicateRequest, // the chain already holds the request: `seq` is that record's, `file`
                          // the newest part's; nothing was written
    };
    Kind kind = Kind::appended;
    std::string file;
    std::uint64_t seq = 0;
    // Set when the record was stored but the head file could not be written afterwards; the
    // head then stays one record behind until the next successful append.
    std::optional<LedgerStoreError> headWriteError;

    bool operator==(const ChainAppendOutcome &) const = default;
};

class LedgerChainStore {
public:
    // Reads every part in chain order and moves a torn last line of a part into the part's
    // ".torn" side file, holding the folder's lock; when the lock cannot be taken (a folder the
    // caller may only read) nothing is repaired. Never fails; faults show in the counts and
    // name lists.
    static LoadedChainFiles load(const std::filesystem::path &directory);
    // The same reading without any repair; writes nothing.
    static LoadedChainFiles read(const std::filesystem::path &directory);
    // Re-checks every link, hash and sequence number and the head file; writes nothing. A head
    // file that names a later record than the chain holds means records were lost: broken.
    // Damage seen while writers are at work is looked at again once they have let go, so that
    // an append or a prune in progress is not reported as damage.
    static ChainFilesReport verify(const std::filesystem::path &directory);

    // Gives the record the next sequence number and the previous hash, seals it, writes it to
    // its month's current part, prunes the oldest parts and rewrites the head file. The
    // record's own seq, prevHash and hash are ignored. When the head file names a later record
    // than the parts still hold, the chain continues from the head's record, so no sequence
    // number is handed out twice and the loss stays visible to verification.
    static std::expected<ChainAppendOutcome, LedgerStoreError>
    append(const LedgerChainEntry &entry, const std::filesystem::path &directory,
           const LedgerStoreLimits &limits, std::chrono::system_clock::time_point now);

    static std::expected<void, LedgerStoreError> writeHead(const LedgerHeadRecord &head,
                                                           const std::filesystem::path &directory);
    static std::optional<LedgerHeadRecord> readHead(const std::filesystem::path &directory);
};

} // namespace tarnwick
