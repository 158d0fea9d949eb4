#pragma once

// Reading one part file: its lines, its torn tail, and the records its lines hold.
//
// A part only grows by whole lines, each written with its line feed in one write; an
// interrupted write leaves bytes after the last line feed. Those bytes, and only those, are the
// torn tail. A complete line that does not decode is malformed and stays where it is, at every
// load: it is never taken for a torn tail, however often the part is repaired.

#include "TarnwickProtocol/Ledger/LedgerChainEntry.h"
#include "TarnwickProtocol/Ledger/LedgerFiles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnwick::ledgerstore {

// The bytes of a part cut into lines: every run between line feeds that is not empty, then
// the torn tail (the bytes after the last line feed, when there are any).
class PartText {
public:
    explicit PartText(std::string_view bytes);

    std::string_view bytes() const { return bytes_; }
    bool torn() const { return tornOffset_ < bytes_.size(); }
    std::size_t tornOffset() const { return tornOffset_; }
    std::string_view tornText() const { return bytes_.substr(tornOffset_); }

    // Calls f(line, offset) for each line before the torn tail, in order.
    template <typename F> void forEachLine(F &&f) const {
        std::size_t start = 0;
        while (start < tornOffset_) {
            const std::size_t newline = bytes_.find('\n', start);
            if (newline > start)
                f(bytes_.substr(start, newline - start), start);
            start = newline + 1;
        }
    }

private:
    std::string_view bytes_;
    std::size_t tornOffset_;
};

// The record a stored line holds: read in place when the line has the canonical form the store
// writes, else through the JSON reader; absent when the line does not decode.
std::optional<LedgerChainEntry> decodeLine(std::string_view line);

// The request key hashes of one part, each with the sequence number of its first record.
class RequestKeyIndex {
public:
    // A key as looked up: parsed once, then asked of every part.
    struct Key {
        explicit Key(std::string_view text);
        std::string_view text;
        std::optional<std::array<std::uint8_t, 32>> digest;
    };

    using Digest = std::array<std::uint8_t, 32>;
    struct DigestHash {
        std::size_t operator()(const Digest &d) const;
    };

    // A digest with the sequence number of its first record, as the part index stores them.
    using Sorted = std::vector<std::pair<Digest, std::uint64_t>>;

    // True when the part did not hold the key yet.
    bool add(std::string_view key, std::uint64_t seq);
    bool add(const Key &key, std::uint64_t seq);
    std::optional<std::uint64_t> find(const Key &key) const;
    // Keys that are looked up in place rather than hashed one by one: the keys of a part read
    // from the part index, sorted by digest, each once.
    void adoptSorted(Sorted keys);
    bool hasSorted() const { return !sorted_.empty(); }
    bool allDigests() const { return other_.empty(); }
    // Every key as a digest in digest order, or nothing when some key is not a digest.
    std::optional<Sorted> sortedDigests() const;
    // The keys outside the sorted ones.
    template <typename OnDigest, typename OnText>
    void forEachKey(OnDigest &&onDigest, OnText &&onText) const {
        for (const auto &item : hex_)
            onDigest(item.first);
        for (const auto &item : other_)
            onText(item.first);
    }

private:
    // Keys are nearly always 64 lower-case hex digits; those are kept as their 32 bytes.
    std::unordered_map<Digest, std::uint64_t, DigestHash> hex_;
    std::unordered_map<std::string, std::uint64_t> other_;
    Sorted sorted_;
};

// What an append needs to know of one part, valid while the part's stamp is unchanged.
struct PartDigest {
    FileStamp stamp;
    std::optional<std::uint64_t> lastSeq; // absent when the part holds no record
    std::string lastHash;
    RequestKeyIndex keys;

    // True when the record brought a key the part did not hold yet.
    bool add(std::uint64_t seq, std::string_view hash, const std::optional<std::string> &key);
    bool add(std::uint64_t seq, std::string_view hash, const RequestKeyIndex::Key *key);
};

enum class Repair { none, moveTornLine };

struct PartScan {
    bool readable = false;
    std::int64_t malformedLines = 0;
    bool torn = false;
    bool repaired = false; // the torn tail was moved to the side file
    // Filled when readable and no torn tail is left in the part.
    std::optional<PartDigest> digest;
};

// Reads and decodes one part. Each decoded record goes to `sink` (when given) in line order.
// With Repair::moveTornLine a torn tail is appended to the side file and, only once that has
// succeeded, the part is cut where the tail began, provided it has not changed since it was
// read. The caller holds the folder's lock for a repair.
PartScan scanPart(const Folder &folder, const std::string &name, Repair repair,
                  std::vector<LedgerChainEntry> *sink, bool wantDigest);

} // namespace tarnwick::ledgerstore
