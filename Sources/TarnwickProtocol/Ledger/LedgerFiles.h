#pragma once

// File work of the ledger store over POSIX calls: whole-file reads with the identity and times
// of what was read, private creation (0600 files, 0700 folders), appends and truncation, the
// listing of part files, and the scan of one part's lines.

#include "TarnwickProtocol/Ledger/LedgerChainStore.h"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace tarnwick::ledgerstore {

// What identifies one state of a file cheaply: a changed file has another size, another
// modification or change time, or is another file altogether.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};

struct FileContents {
    std::string bytes;
    FileStamp stamp;
};

std::expected<FileContents, std::error_code> readWholeFile(const std::filesystem::path &path);
std::optional<FileStamp> stampOf(const std::filesystem::path &path);

// Appends to an existing file; fails with ENOENT when there is none.
std::error_code appendToExisting(const std::filesystem::path &path, std::string_view bytes,
                                 FileStamp *stampAfter = nullptr);
// Creates a file that must not exist yet, mode 0600, holding the bytes. A file that could not
// be filled is removed again.
std::error_code createPrivate(const std::filesystem::path &path, std::string_view bytes,
                              FileStamp *stampAfter = nullptr);
// Appends to a file, creating it with mode 0600 when missing, and flushes it to the disk.
std::error_code appendDurably(const std::filesystem::path &path, std::string_view bytes);
// Replaces the whole content of an existing file in place; it keeps its mode.
std::error_code overwriteExisting(const std::filesystem::path &path, std::string_view bytes);
std::error_code truncateFile(const std::filesystem::path &path, std::uint64_t size);
// Creates the folder and any missing parents, each with mode 0700.
std::error_code createPrivateDirectories(const std::filesystem::path &path);

// An open folder, for looking up its files' stamps without walking the path each time.
class FolderHandle {
public:
    explicit FolderHandle(const std::filesystem::path &directory);
    ~FolderHandle();
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;
    std::optional<FileStamp> stampOf(const std::string &name) const;

private:
    int fd_;
    std::filesystem::path directory_;
};

struct ListedPart {
    std::string name;
    LedgerFileName parsed;
};
// The part files of the folder in (month, part) order; a listing that fails is empty.
std::vector<ListedPart> listParts(const std::filesystem::path &directory);

// The request key hashes of one part, each with the sequence number of its first record.
class RequestKeyIndex {
public:
    void add(std::string_view key, std::uint64_t seq);
    std::optional<std::uint64_t> find(std::string_view key) const;
    void reserve(std::size_t count) { hex_.reserve(count); }

private:
    struct DigestHash {
        std::size_t operator()(const std::array<std::uint8_t, 32> &d) const;
    };
    // Keys are nearly always 64 lower-case hex digits; those are kept as their 32 bytes.
    std::unordered_map<std::array<std::uint8_t, 32>, std::uint64_t, DigestHash> hex_;
    std::unordered_map<std::string, std::uint64_t> other_;
};

// What an append needs to know of one part, valid while the part's stamp is unchanged.
struct PartDigest {
    FileStamp stamp;
    std::optional<std::uint64_t> lastSeq; // absent when the part holds no record
    std::string lastHash;
    RequestKeyIndex keys;

    void add(const LedgerChainEntry &entry);
};

enum class Repair { none, moveTornLine };

struct PartScan {
    bool readable = false;
    std::int64_t malformedLines = 0;
    bool torn = false;
    bool repaired = false; // the torn line was moved to the side file
    // Filled when readable and no torn line is left in the part.
    std::optional<PartDigest> digest;
};

// Reads and decodes one part. Each decoded record goes to `sink` (when given) in line order.
// With Repair::moveTornLine a torn last line is appended to the side file and, only once that
// has succeeded, the part is truncated where the torn line began.
PartScan scanPart(const std::filesystem::path &path, Repair repair,
                  std::vector<LedgerChainEntry> *sink, bool wantDigest);

// The per-folder store of part digests that lets an append skip re-reading unchanged parts.
// Each folder's entry carries a mutex held for the whole of a load or an append.
struct FolderDigests;
class DigestLock {
public:
    explicit DigestLock(const std::filesystem::path &directory);
    ~DigestLock();
    DigestLock(const DigestLock &) = delete;
    DigestLock &operator=(const DigestLock &) = delete;
    std::unordered_map<std::string, PartDigest> &parts();

private:
    FolderDigests *folder_;
};

} // namespace tarnwick::ledgerstore
