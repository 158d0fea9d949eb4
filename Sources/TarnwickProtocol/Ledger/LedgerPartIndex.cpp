/*
 * Saves the digests of ledger parts in one binary file of the folder and loads them back. Writing
 * serialises a header, one entry per part and a closing checksum into a single buffer, which then
 * replaces the old file in one go. Reading takes the same fields in the same order and gives up on
 * the first thing that does not fit, so the result is the complete list or nothing. The two
 * directions share only this field order, so a change to one needs the same change to the other
 * and a new format number.
 */
#include "TarnwickProtocol/Ledger/LedgerPartIndex.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace tarnwick::ledgerstore {

namespace {

// "OBLX" and the format's number; a format this reader does not know reads as no index.
constexpr std::uint32_t magic = 0x584c424f;
constexpr std::uint32_t version = 1;
constexpr std::size_t digestBytes = 32;

// A check of the whole file against damage (a write cut short, a disk that lost a block);
// eight bytes a step, so that a 10 MB index costs a few milliseconds to check.
std::uint64_t checksum(std::string_view bytes) {
    // Seeding with the length makes inputs that differ only in their number of zero bytes start
    // from different states. For 20 bytes, the first loop takes two words and the second the last
    // four bytes.
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        h = (h ^ word) * 0x100000001b3ULL;
        h ^= h >> 29;
    }
    for (; i < bytes.size(); ++i)
        h = (h ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ULL;
    return h ^ (h >> 32);
}

class Writer {
public:
    // Writes the value as it lies in memory, so the argument's type fixes the width in the file
    // and must match the type that parse() asks for.
    template <typename T> void put(T value) {
        out.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    void text(std::string_view s) {
        put(static_cast<std::uint32_t>(s.size()));
        out.append(s);
    }
    std::string out;
};

// Walks over bytes it does not own. A read that finds too little left consumes nothing and returns
// nullopt.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    template <typename T> std::optional<T> get() {
        if (rest_.size() < sizeof(T))
            return std::nullopt;
        T value;
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return value;
    }
    std::optional<std::string_view> bytes(std::size_t n) {
        if (rest_.size() < n)
            return std::nullopt;
        const std::string_view taken = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return taken;
    }
    std::optional<std::string> text() {
        const auto size = get<std::uint32_t>();
        if (!size)
            return std::nullopt;
        const auto taken = bytes(*size);
        if (!taken)
            return std::nullopt;
        return std::string(*taken);
    }
    bool done() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// Seven fields of eight bytes each, 56 in all, in the order getStamp() reads them.
void putStamp(Writer &w, const FileStamp &s) {
    w.put(s.device);
    w.put(s.inode);
    w.put(s.size);
    w.put(s.modifiedSeconds);
    w.put(s.modifiedNanoseconds);
    w.put(s.changedSeconds);
    w.put(s.changedNanoseconds);
}

std::optional<FileStamp> getStamp(Reader &r) {
    FileStamp s;
    auto u = [&](std::uint64_t &field) {
        const auto v = r.get<std::uint64_t>();
        field = v.value_or(0);
        return v.has_value();
    };
    auto i = [&](std::int64_t &field) {
        const auto v = r.get<std::int64_t>();
        field = v.value_or(0);
        return v.has_value();
    };
    if (!u(s.device) || !u(s.inode) || !u(s.size) || !i(s.modifiedSeconds) ||
        !i(s.modifiedNanoseconds) || !i(s.changedSeconds) || !i(s.changedNanoseconds))
        return std::nullopt;
    return s;
}

std::optional<std::vector<IndexedPart>> parse(std::string_view bytes) {
    if (bytes.size() < sizeof(std::uint64_t))
        return std::nullopt;
    const std::string_view body = bytes.substr(0, bytes.size() - sizeof(std::uint64_t));
    std::uint64_t stored;
    std::memcpy(&stored, bytes.data() + body.size(), sizeof stored);
    if (stored != checksum(body))
        return std::nullopt;
    Reader r(body);
    // An empty optional is unequal to any number, so a body too short for the header is refused
    // here too.
    if (r.get<std::uint32_t>() != magic || r.get<std::uint32_t>() != version)
        return std::nullopt;
    const auto count = r.get<std::uint32_t>();
    if (!count)
        return std::nullopt;
    std::vector<IndexedPart> parts;
    for (std::uint32_t p = 0; p < *count; ++p) {
        IndexedPart part;
        auto name = r.text();
        auto stamp = getStamp(r);
        const auto hasLast = r.get<std::uint8_t>();
        const auto lastSeq = r.get<std::uint64_t>();
        auto lastHash = r.text();
        const auto keyCount = r.get<std::uint64_t>();
        // A later read can still succeed after an earlier one failed, with bytes from the wrong
        // place, so no field is used until all are known to be present.
        if (!name || !stamp || !hasLast || !lastSeq || !lastHash || !keyCount)
            return std::nullopt;
        const auto keyBytes = r.bytes(*keyCount * (digestBytes + sizeof(std::uint64_t)));
        if (!keyBytes)
            return std::nullopt;
        part.name = std::move(*name);
        part.digest.stamp = *stamp;
        // The number is stored as 0 when there is none; the flag tells that from a real 0.
        if (*hasLast)
            part.digest.lastSeq = *lastSeq;
        part.digest.lastHash = std::move(*lastHash);
        RequestKeyIndex::Sorted keys(*keyCount);
        const char *at = keyBytes->data();
        for (auto &[digest, seq] : keys) {
            std::memcpy(digest.data(), at, digestBytes);
            std::memcpy(&seq, at + digestBytes, sizeof seq);
            at += digestBytes + sizeof seq;
        }
        // Sorted and each once, or the lookups would miss keys: a file that says otherwise is
        // not trusted at all.
        for (std::size_t k = 1; k < keys.size(); ++k) {
            if (!(keys[k - 1].first < keys[k].first))
                return std::nullopt;
        }
        part.digest.keys.adoptSorted(std::move(keys));
        parts.push_back(std::move(part));
    }
    // Bytes left after the last entry mean that the count and the content disagree.
    if (!r.done())
        return std::nullopt;
    return parts;
}

} // namespace

// A missing, unreadable or refused index gives an empty list, just as an index without parts does.
// The stamps are returned as stored, not compared with the part files.
std::vector<IndexedPart> readPartIndex(const Folder &folder) {
    auto contents = folder.readRegular(std::string(ledgerIndexFile));
    if (!contents)
        return {};
    return parse(contents->bytes).value_or(std::vector<IndexedPart>{});
}

std::error_code
writePartIndex(const Folder &folder,
               const std::vector<std::pair<std::string, const PartDigest *>> &parts) {
    // Gathered first because the count of entries precedes them in the file. Parts that give no
    // sorted digests are left out.
    std::vector<std::pair<const std::string *, RequestKeyIndex::Sorted>> kept;
    for (const auto &[name, digest] : parts) {
        if (auto keys = digest->keys.sortedDigests())
            kept.emplace_back(&name, std::move(*keys));
    }
    Writer w;
    w.put(magic);
    w.put(version);
    w.put(static_cast<std::uint32_t>(kept.size()));
    std::size_t at = 0;
    for (const auto &[name, digest] : parts) {
        // The kept entries follow the order of `parts`, so one position is enough. With parts A,
        // B, C and no digests for B, `at` is 1 at B and points to C, so B is skipped and C matches
        // next.
        if (at == kept.size() || kept[at].first != &name)
            continue;
        const RequestKeyIndex::Sorted &keys = kept[at++].second;
        w.text(name);
        putStamp(w, digest->stamp);
        w.put(static_cast<std::uint8_t>(digest->lastSeq.has_value()));
        w.put(digest->lastSeq.value_or(0));
        w.text(digest->lastHash);
        w.put(static_cast<std::uint64_t>(keys.size()));
        for (const auto &[key, seq] : keys) {
            w.out.append(reinterpret_cast<const char *>(key.data()), digestBytes);
            w.put(seq);
        }
    }
    // The checksum is computed before it is appended, so it covers everything but itself, as
    // parse() expects.
    w.put(checksum(w.out));
    return folder.replaceWhole(std::string(ledgerIndexFile), w.out);
}

} // namespace tarnwick::ledgerstore
