/*
 * Reads one part from the folder, cuts it into lines and turns them into decoded records, a digest
 * of the part, or both. scanPart drives the work: PartText separates whole lines from the torn
 * tail, each line is decoded in place or through JSON, and PartDigest gathers the last record and
 * the request keys. RequestKeyIndex holds those keys in three stores: an adopted sorted list, a
 * hash map of digests and a map of other texts. A digest is tied to the file stamp taken with the
 * bytes, so a repair that cuts the part must renew that stamp.
 */
#include "TarnwickProtocol/Ledger/LedgerPartReader.h"

#include "TarnwickProtocol/Ledger/CanonicalRecordLine.h"

#include <algorithm>
#include <cstring>

namespace tarnwick::ledgerstore {

// The tail starts one past the last line feed: "a\nbc" gives offset 2 and the tail "bc", while
// "a\n" gives offset 2, the size, and so no tail. Without a line feed all bytes are tail.
PartText::PartText(std::string_view bytes) : bytes_(bytes) {
    const std::size_t last = bytes.rfind('\n');
    tornOffset_ = last == std::string_view::npos ? 0 : last + 1;
}

std::optional<LedgerChainEntry> decodeLine(std::string_view line) {
    if (auto canonical = CanonicalRecordLine::read(line))
        return canonical->entry();
    auto value = JSONValue::parseBytes(line);
    if (!value)
        return std::nullopt;
    auto entry = LedgerChainEntry::fromJSON(*value);
    if (!entry)
        return std::nullopt;
    return std::move(*entry);
}

// Takes the first eight bytes of the digest as its hash. Digests that share them only collide,
// since equality still compares all 32 bytes.
std::size_t RequestKeyIndex::DigestHash::operator()(const Digest &d) const {
    std::uint64_t h;
    std::memcpy(&h, d.data(), sizeof h);
    return static_cast<std::size_t>(h);
}

namespace {

// Accepts exactly 64 digits in lower case. An upper-case digit yields nothing, so such a key is
// kept as text and never equals its lower-case form.
std::optional<std::array<std::uint8_t, 32>> hexDigest(std::string_view key) {
    if (key.size() != 64)
        return std::nullopt;
    std::array<std::uint8_t, 32> out{};
    for (std::size_t i = 0; i < 64; ++i) {
        const char c = key[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            return std::nullopt;
        // The first digit of a pair moves up when the second arrives: "a3" gives 10, then 10 * 16
        // + 3 = 163.
        out[i / 2] = static_cast<std::uint8_t>(out[i / 2] << 4 | v);
    }
    return out;
}

// The binary search compares digests only and relies on the list being sorted by them.
std::optional<std::uint64_t> findSorted(const RequestKeyIndex::Sorted &keys,
                                        const RequestKeyIndex::Digest &digest) {
    const auto it =
        std::lower_bound(keys.begin(), keys.end(), digest,
                         [](const auto &item, const auto &d) { return item.first < d; });
    if (it == keys.end() || it->first != digest)
        return std::nullopt;
    return it->second;
}

} // namespace

bool RequestKeyIndex::add(std::string_view key, std::uint64_t seq) {
    return add(Key(key), seq);
}

// The first record of a key wins: a digest already adopted is refused here, and try_emplace leaves
// an existing entry as it is.
bool RequestKeyIndex::add(const Key &key, std::uint64_t seq) {
    if (key.digest) {
        if (findSorted(sorted_, *key.digest))
            return false;
        return hex_.try_emplace(*key.digest, seq).second;
    }
    return other_.try_emplace(std::string(key.text), seq).second;
}

// Replaces the earlier list without sorting or checking it; the caller must pass it in digest
// order.
void RequestKeyIndex::adoptSorted(Sorted keys) {
    sorted_ = std::move(keys);
}

// A single text key makes the whole result absent, because a partial list would pass for a
// complete one. Adopt before adding: add refuses adopted digests, which keeps the merged list free
// of duplicates.
std::optional<RequestKeyIndex::Sorted> RequestKeyIndex::sortedDigests() const {
    if (!other_.empty())
        return std::nullopt;
    Sorted all = sorted_;
    all.insert(all.end(), hex_.begin(), hex_.end());
    std::sort(all.begin(), all.end());
    return all;
}

// The key keeps a view of the text, so the caller's text must outlive it.
RequestKeyIndex::Key::Key(std::string_view text) : text(text), digest(hexDigest(text)) {}

std::optional<std::uint64_t> RequestKeyIndex::find(const Key &key) const {
    if (key.digest) {
        if (auto it = hex_.find(*key.digest); it != hex_.end())
            return it->second;
        return findSorted(sorted_, *key.digest);
    }
    // Leaves before a std::string is built for the lookup.
    if (other_.empty())
        return std::nullopt;
    if (auto it = other_.find(std::string(key.text)); it != other_.end())
        return it->second;
    return std::nullopt;
}

bool PartDigest::add(std::uint64_t seq, std::string_view hash,
                     const std::optional<std::string> &key) {
    if (!key)
        return add(seq, hash, nullptr);
    const RequestKeyIndex::Key parsed(*key);
    return add(seq, hash, &parsed);
}

// Each call overwrites the last record, so records must come in line order. The result is false
// both for a record without a key and for a key already held.
bool PartDigest::add(std::uint64_t seq, std::string_view hash, const RequestKeyIndex::Key *key) {
    lastSeq = seq;
    lastHash.assign(hash);
    return key && keys.add(*key, seq);
}

PartScan scanPart(const Folder &folder, const std::string &name, Repair repair,
                  std::vector<LedgerChainEntry> *sink, bool wantDigest) {
    PartScan scan;
    auto contents = folder.readRegular(name);
    if (!contents)
        return scan;
    scan.readable = true;
    const PartText text(contents->bytes);
    scan.torn = text.torn();

    PartDigest digest;
    digest.stamp = contents->stamp;
    text.forEachLine([&](std::string_view line, std::size_t) {
        if (!sink) {
            // Only the chain fields and the request key are wanted: read them in place.
            if (auto canonical = CanonicalRecordLine::read(line)) {
                std::string scratch;
                std::optional<std::string> key;
                if (canonical->requestKeyHash)
                    key = canonical->requestKeyHash->text();
                digest.add(canonical->seq, canonical->hash.view(scratch), key);
                return;
            }
        }
        auto entry = decodeLine(line);
        if (!entry) {
            // A malformed line is counted but does not stop the scan or withhold the digest, which
            // then covers the lines that did decode.
            ++scan.malformedLines;
            return;
        }
        if (wantDigest)
            digest.add(entry->seq, entry->hash, entry->requestKeyHash);
        // Must come after the digest has read the entry, because the entry is moved away here.
        if (sink)
            sink->push_back(std::move(*entry));
    });

    if (scan.torn && repair == Repair::moveTornLine) {
        // Side file first: the torn text must be safe before the part gives it up.
        std::string tornText(text.tornText());
        // Ends the tail with a line feed, so that the next one appended to the side file starts on
        // its own line.
        tornText.push_back('\n');
        FileStamp after;
        // An error code converts to true on failure, so the part is cut only after the append has
        // succeeded. If the cut fails, the tail stays in the part and repaired stays false.
        if (!folder.appendDurably(name + ".torn", tornText) &&
            !folder.truncateUnchanged(name, text.tornOffset(), contents->stamp, &after)) {
            scan.repaired = true;
            digest.stamp = after;
        }
    }
    // While a torn tail remains there is no digest. After a repair the digest carries the stamp of
    // the shortened file; torn stays true to tell that a tail was found.
    if (wantDigest && (!scan.torn || scan.repaired))
        scan.digest = std::move(digest);
    return scan;
}

} // namespace tarnwick::ledgerstore
