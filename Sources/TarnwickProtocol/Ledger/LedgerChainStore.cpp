#include "TarnwickProtocol/Ledger/LedgerChainStore.h"

#include "TarnwickProtocol/Core/ISO8601.h"
#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Ledger/CanonicalRecordLine.h"
#include "TarnwickProtocol/Ledger/LedgerFiles.h"
#include "TarnwickProtocol/Ledger/LedgerFolderCache.h"
#include "TarnwickProtocol/Ledger/LedgerPartIndex.h"
#include "TarnwickProtocol/Ledger/LedgerPartReader.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace tarnwick {

using namespace ledgerstore;
namespace fs = std::filesystem;

// ---- Names -------------------------------------------------------------------------------

std::string ledgerFileName(std::string_view month, std::uint32_t part) {
    char number[16];
    std::snprintf(number, sizeof number, "%02u", static_cast<unsigned>(part));
    std::string name = "ledger-";
    name.append(month).append("-p").append(number).append(".jsonl");
    return name;
}

namespace {
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isMonth(std::string_view text) {
    if (text.size() != 7 || text[4] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6}) {
        if (!isDigit(text[i]))
            return false;
    }
    const int month = (text[5] - '0') * 10 + (text[6] - '0');
    return month >= 1 && month <= 12;
}
} // namespace

std::optional<LedgerFileName> parseLedgerFileName(std::string_view name) {
    constexpr std::string_view prefix = "ledger-", suffix = ".jsonl";
    if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return std::nullopt;
    const std::string_view body =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t split = body.rfind("-p");
    if (split == std::string_view::npos)
        return std::nullopt;
    const std::string_view month = body.substr(0, split);
    const std::string_view part = body.substr(split + 2);
    if (!isMonth(month) || part.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : part) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }
    return LedgerFileName{std::string(month), static_cast<std::uint32_t>(value)};
}

// ---- Errors ------------------------------------------------------------------------------

std::string LedgerStoreError::description() const {
    const std::string reason = code ? ": " + code.message() : std::string();
    switch (kind) {
    case Kind::createFolder:
        return "The ledger folder " + file + " could not be created" + reason + ".";
    case Kind::listFolder:
        return "The ledger folder " + file + " could not be read" + reason + "; nothing was added.";
    case Kind::lockFolder:
        return "The ledger folder " + file + " could not be locked" + reason +
               "; nothing was added.";
    case Kind::writePart:
        return "The ledger file " + file + " could not be written" + reason + ".";
    case Kind::fileWriteUnknown:
        return "The ledger file " + file + " could not be saved" + reason + ".";
    case Kind::writeHead:
        return "The ledger head file " + file + " could not be written" + reason + ".";
    case Kind::unreadablePart:
        return "The ledger file " + file +
               " could not be read, so the end of the chain is unknown; nothing was added" +
               reason + ".";
    case Kind::unrepairedPart:
        return "The ledger file " + file +
               " ends in a damaged line that could not be moved aside; nothing was added.";
    case Kind::sequenceExhausted:
        return "The ledger has used its last sequence number; nothing was added.";
    }
    return "The ledger could not be written.";
}

// ---- Head file ---------------------------------------------------------------------------

namespace {

// With `opened`, the head file already open for overwriting is written rather than the file
// found at its name.
std::expected<void, LedgerStoreError> writeHeadIn(const Folder &folder,
                                                  const LedgerHeadRecord &head,
                                                  FileStamp *stampAfter = nullptr,
                                                  WritableFile *opened = nullptr) {
    // The head holds a signed 64-bit integer; appends never get this far (see append).
    if (head.lastSeq > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::unexpected(LedgerStoreError{LedgerStoreError::Kind::writeHead,
                                                std::string(ledgerHeadFile),
                                                std::make_error_code(std::errc::value_too_large)});
    // The canonical text of the four members, written straight out: their keys are already in
    // byte order, and every append writes the head.
    std::string text = "{\"file\":";
    JSONValue::appendEscapedString(text, head.file);
    text += ",\"lastSeq\":";
    text += std::to_string(head.lastSeq);
    text += ",\"tailHash\":";
    JSONValue::appendEscapedString(text, head.tailHash);
    text += ",\"updatedAt\":";
    JSONValue::appendEscapedString(text, head.updatedAt);
    text += "}\n";
    const std::string name(ledgerHeadFile);
    std::error_code error = opened && opened->isOpen()
                                ? opened->overwrite(text, stampAfter)
                                : folder.overwriteExisting(name, text, stampAfter);
    if (opened)
        opened->close();
    if (!error)
        return {};
    if (error != std::errc::no_such_file_or_directory)
        return std::unexpected(LedgerStoreError{LedgerStoreError::Kind::writeHead, name, error});
    if (auto created = folder.createPrivate(name, text, stampAfter))
        return std::unexpected(
            LedgerStoreError{LedgerStoreError::Kind::fileWriteUnknown, name, created});
    return {};
}

std::optional<LedgerHeadRecord> headFromText(std::string_view text) {
    auto value = JSONValue::parseBytes(text);
    if (!value)
        return std::nullopt;
    const JSONValue *file = (*value)["file"];
    const JSONValue *lastSeq = (*value)["lastSeq"];
    const JSONValue *tailHash = (*value)["tailHash"];
    const JSONValue *updatedAt = (*value)["updatedAt"];
    if (!file || !file->stringValue() || !lastSeq || !lastSeq->intValue() || !tailHash ||
        !tailHash->stringValue() || !updatedAt || !updatedAt->stringValue())
        return std::nullopt;
    if (*lastSeq->intValue() < 0)
        return std::nullopt;
    return LedgerHeadRecord{*file->stringValue(), static_cast<std::uint64_t>(*lastSeq->intValue()),
                            *tailHash->stringValue(), *updatedAt->stringValue()};
}

std::optional<LedgerHeadRecord> readHeadIn(const Folder &folder) {
    auto contents = folder.readRegular(std::string(ledgerHeadFile));
    if (!contents)
        return std::nullopt;
    return headFromText(contents->bytes);
}

// Looks at the stamps of the folder's files by name. The stamps given when the newest part and
// the head were opened for writing, after the change notices were read, each stand for the
// next look at its name, once: a look any later is taken afresh.
class Looks {
public:
    explicit Looks(const Folder &folder) : folder_(folder) {}
    void opened(const std::string &name, const FileStamp &stamp) {
        opened_.emplace_back(name, stamp);
    }
    std::optional<FileStamp> stampOf(const std::string &name) {
        for (auto it = opened_.begin(); it != opened_.end(); ++it) {
            if (it->first == name) {
                const FileStamp stamp = it->second;
                opened_.erase(it);
                return stamp;
            }
        }
        return folder_.stampOf(name);
    }

private:
    const Folder &folder_;
    std::vector<std::pair<std::string, FileStamp>> opened_;
};

// The head as the cache knows it while the file's stamp is unchanged, else as read now into
// `read`; null when there is none. What it points to serves until the cache's head is set.
const LedgerHeadRecord *currentHead(const Folder &folder, Looks &looks, FolderCache &cache,
                                    std::optional<LedgerHeadRecord> &read) {
    const std::string name(ledgerHeadFile);
    const std::optional<FileStamp> stamp = looks.stampOf(name);
    if (stamp && cache.head() && cache.head()->stamp == *stamp)
        return cache.head()->record ? &*cache.head()->record : nullptr;
    cache.head().reset();
    if (!stamp)
        return nullptr;
    auto contents = folder.readRegular(name);
    if (!contents)
        return nullptr;
    read = headFromText(contents->bytes);
    if (contents->stamp == *stamp)
        cache.head() = FolderCache::KnownHead{contents->stamp, read};
    return read ? &*read : nullptr;
}

} // namespace

std::expected<void, LedgerStoreError> LedgerChainStore::writeHead(const LedgerHeadRecord &head,
                                                                  const fs::path &directory) {
    auto folder = Folder::open(directory);
    if (!folder) {
        // Whatever keeps the folder from opening keeps a new head file from being created.
        return std::unexpected(LedgerStoreError{LedgerStoreError::Kind::fileWriteUnknown,
                                                std::string(ledgerHeadFile), folder.error()});
    }
    return writeHeadIn(*folder, head);
}

std::optional<LedgerHeadRecord> LedgerChainStore::readHead(const fs::path &directory) {
    auto folder = Folder::open(directory);
    if (!folder)
        return std::nullopt;
    return readHeadIn(*folder);
}

// ---- Loading -----------------------------------------------------------------------------

namespace {

LoadedChainFiles loadFolder(const fs::path &directory, Repair repair) {
    LoadedChainFiles loaded;
    auto folder = Folder::open(directory);
    if (!folder)
        return loaded;
    // A repair cuts bytes from a part, which is only safe while no writer can be adding to it:
    // without the folder's lock, the folder is read as it stands and nothing is repaired.
    std::optional<FolderCache> cache;
    std::optional<FolderLock> lock;
    if (repair == Repair::moveTornLine) {
        cache.emplace(*folder);
        if (auto taken = FolderLock::acquire(*folder))
            lock.emplace(std::move(*taken));
        else
            cache.reset();
    }
    if (cache)
        cache->takeChanges();
    auto listed = folder->listParts();
    if (!listed) {
        if (cache)
            cache->forget();
        return loaded;
    }
    std::vector<CachedPart> fresh;
    bool complete = true;
    for (ListedPart &part : *listed) {
        loaded.files.push_back(part.name);
        PartScan scan = scanPart(*folder, part.name, lock ? Repair::moveTornLine : Repair::none,
                                 &loaded.entries, cache.has_value());
        if (!scan.readable) {
            loaded.unreadableFiles.push_back(part.name);
            complete = false;
            continue;
        }
        loaded.malformedLines += scan.malformedLines;
        if (scan.torn) {
            ++loaded.tornLines;
            if (!scan.repaired)
                loaded.unrepairedFiles.push_back(part.name);
        }
        if (scan.digest)
            fresh.push_back({std::move(part), std::move(*scan.digest)});
        else
            complete = false;
    }
    if (cache) {
        cache->forget();
        for (const CachedPart &part : fresh)
            cache->keys().add(part.digest.keys);
        cache->parts() = std::move(fresh);
        cache->setKnown(complete);
    }
    return loaded;
}

} // namespace

LoadedChainFiles LedgerChainStore::load(const fs::path &directory) {
    return loadFolder(directory, Repair::moveTornLine);
}

LoadedChainFiles LedgerChainStore::read(const fs::path &directory) {
    return loadFolder(directory, Repair::none);
}

// ---- Verification ------------------------------------------------------------------------

namespace {

// The walk over the chain's records in order; the first failed check ends it.
class ChainWalk {
public:
    bool broken() const { return broken_; }
    bool started() const { return started_; }
    bool trimmedGenesis() const { return trimmed_; }
    std::uint64_t lastSeq() const { return lastSeq_; }
    const std::string &lastHash() const { return lastHash_; }

    // `hashHolds` is asked only while the walk goes on: it is the expensive check.
    template <typename HashHolds>
    void step(std::uint64_t seq, std::string_view prevHash, std::string_view hash,
              HashHolds &&hashHolds) {
        if (broken_)
            return;
        if (!started_) {
            trimmed_ = prevHash != genesisPrevHash;
        } else if (prevHash != lastHash_ || !(lastSeq_ < seq)) {
            broken_ = true;
            return;
        }
        if (!hashHolds()) {
            broken_ = true;
            return;
        }
        started_ = true;
        lastHash_.assign(hash);
        lastSeq_ = seq;
    }

private:
    bool broken_ = false, started_ = false, trimmed_ = false;
    std::uint64_t lastSeq_ = 0;
    std::string lastHash_;
};

// One reading of the head and every part. `partGone` tells that a listed part was no longer
// there to be read, as when it was pruned meanwhile.
ChainFilesReport verifyPass(const Folder &folder, bool &partGone) {
    ChainFilesReport report;
    partGone = false;
    // The head first: an append that lands while the parts are read can only put the chain
    // ahead of the head read here, never behind it.
    const std::optional<LedgerHeadRecord> head = readHeadIn(folder);
    std::vector<ListedPart> parts = folder.listParts().value_or(std::vector<ListedPart>{});

    // The records are checked part by part as they are read, so that a folder at its limits
    // never has to be held in memory whole.
    std::int64_t damaged = 0;
    ChainWalk walk;
    std::string prevScratch, hashScratch;
    for (const ListedPart &part : parts) {
        ++report.fileCount;
        auto contents = folder.readRegular(part.name);
        // A part that cannot be read leaves a hole of unknown size in the chain, which no
        // check of the remaining records could rule out.
        if (!contents) {
            partGone = partGone || contents.error() == std::errc::no_such_file_or_directory;
            ++damaged;
            continue;
        }
        const PartText text(contents->bytes);
        if (text.torn())
            ++damaged;
        text.forEachLine([&](std::string_view line, std::size_t) {
            if (auto stored = CanonicalRecordLine::read(line)) {
                ++report.entryCount;
                walk.step(stored->seq, stored->prevHash.view(prevScratch),
                          stored->hash.view(hashScratch), [&] { return stored->hashHolds(); });
                return;
            }
            auto entry = decodeLine(line);
            if (!entry) {
                ++damaged;
                return;
            }
            ++report.entryCount;
            walk.step(entry->seq, entry->prevHash, entry->hash,
                      [&] { return entry->hash == entry->computeHash(); });
        });
    }

    if (damaged > 0) {
        report.status = ChainStatus::broken;
        return report;
    }
    const std::uint64_t lastSeq = walk.started() ? walk.lastSeq() : 0;
    // A head that names a later record than the chain holds: acknowledged records are gone.
    const bool headAhead = head && head->lastSeq > lastSeq;
    if (report.entryCount == 0) {
        if (headAhead) {
            report.status = ChainStatus::broken;
            report.headConsistent = false;
        }
        return report;
    }
    report.trimmedGenesis = walk.trimmedGenesis();
    if (walk.broken()) {
        report.status = ChainStatus::broken;
        return report;
    }
    if (headAhead) {
        report.status = ChainStatus::broken;
        report.headConsistent = false;
        return report;
    }
    report.status = ChainStatus::verified;
    report.headConsistent = head && head->tailHash == walk.lastHash() && head->lastSeq == lastSeq;
    return report;
}

// Passes until one finds every listed part in place; a folder pruned at every pass is reported
// as the last pass found it.
ChainFilesReport verifyPasses(const Folder &folder) {
    constexpr int passes = 16;
    ChainFilesReport report;
    bool partGone = true;
    for (int pass = 0; pass < passes && partGone; ++pass)
        report = verifyPass(folder, partGone);
    return report;
}

} // namespace

ChainFilesReport LedgerChainStore::verify(const fs::path &directory) {
    auto folder = Folder::open(directory);
    if (!folder)
        return {};
    ChainFilesReport report = verifyPasses(*folder);
    if (report.status != ChainStatus::broken && report.headConsistent)
        return report;
    // What looks like damage may be a writer's work in progress: a line half written, a part
    // pruned, a head not yet rewritten. The verdict is taken again once the writers have let
    // go of the folder, holding them off meanwhile. The lock file is never created here: a
    // folder without one has had no writer that takes it, and is simply read again.
    const std::optional<FolderLock> writers = FolderLock::share(*folder);
    return verifyPasses(*folder);
}

// ---- Append ------------------------------------------------------------------------------

namespace {

LedgerStoreError storeError(LedgerStoreError::Kind kind, std::string file,
                            std::error_code code = {}) {
    return LedgerStoreError{kind, std::move(file), code};
}

// The month the record is filed under: its timestamp's, but never one before the newest part's,
// so that a clock set back across a month's end cannot file a record before older ones.
std::string monthFor(const LedgerChainEntry &entry, const std::vector<CachedPart> &parts) {
    std::optional<std::string> month;
    if (text::graphemeCount(entry.timestamp) >= 10) {
        std::string candidate = text::graphemePrefix(entry.timestamp, 7);
        if (isMonth(candidate))
            month = std::move(candidate);
    }
    if (parts.empty())
        return month.value_or("1970-01");
    const std::string &newest = parts.back().listed.parsed.month;
    if (!month || *month < newest)
        return newest;
    return *month;
}

// The time of an append as the head gives it, in whole seconds: appends come many to a second,
// so the text is made once for each.
std::string updatedAtText(std::chrono::system_clock::time_point now) {
    thread_local std::chrono::sys_seconds second{};
    thread_local std::string text;
    const auto whole = std::chrono::floor<std::chrono::seconds>(now);
    if (text.empty() || whole != second) {
        text = iso8601::format(whole);
        second = whole;
    }
    return text;
}

// Reads a part again (with the repair of a torn tail) unless its stamp shows it unchanged, and
// keeps the folder's key counts in step with what the part holds.
std::expected<void, LedgerStoreError> revalidate(const Folder &folder, Looks &looks,
                                                 CachedPart &part, KeyCounts &keys,
                                                 bool knownDigest) {
    if (knownDigest) {
        const std::optional<FileStamp> stamp = looks.stampOf(part.listed.name);
        if (stamp && *stamp == part.digest.stamp)
            return {};
    }
    PartScan scan = scanPart(folder, part.listed.name, Repair::moveTornLine, nullptr, true);
    // Going on without this part's records would reuse their sequence numbers and fork the
    // chain.
    if (!scan.readable)
        return std::unexpected(
            storeError(LedgerStoreError::Kind::unreadablePart, part.listed.name));
    if (!scan.digest)
        return std::unexpected(
            storeError(LedgerStoreError::Kind::unrepairedPart, part.listed.name));
    if (knownDigest)
        keys.remove(part.digest.keys);
    part.digest = std::move(*scan.digest);
    keys.add(part.digest.keys);
    return {};
}

// Brings the cache up to what a full load of the folder would find, looking only at the parts
// that may have changed since the last call.
std::expected<void, LedgerStoreError> catchUp(const Folder &folder, Looks &looks,
                                              FolderCache &cache,
                                              const FolderCache::Changes &changes) {
    const bool everything = changes.everything || !cache.known();
    // Knowing nothing yet, the parts that no longer take records are taken from the part
    // index where their stamps still match it.
    std::vector<IndexedPart> fromIndex;
    if (!cache.known()) {
        cache.forget();
        fromIndex = readPartIndex(folder);
        cache.indexed().clear();
        for (const IndexedPart &part : fromIndex)
            cache.indexed().emplace_back(part.name, part.digest.stamp);
    }
    auto takeIndexed = [&](CachedPart &part) {
        const auto it = std::find_if(fromIndex.begin(), fromIndex.end(), [&](const IndexedPart &p) {
            return p.name == part.listed.name;
        });
        if (it == fromIndex.end())
            return false;
        const std::optional<FileStamp> stamp = folder.stampOf(part.listed.name);
        if (!stamp || *stamp != it->digest.stamp)
            return false;
        part.digest = std::move(it->digest);
        cache.keys().add(part.digest.keys);
        return true;
    };
    std::vector<CachedPart> &parts = cache.parts();
    KeyCounts &keys = cache.keys();
    auto touched = [&](const std::string &name) {
        return std::find(changes.touched.begin(), changes.touched.end(), name) !=
               changes.touched.end();
    };

    if (!everything && !changes.names) {
        for (CachedPart &part : parts) {
            if (touched(part.listed.name)) {
                if (auto done = revalidate(folder, looks, part, keys, true); !done)
                    return done;
            }
        }
        return {};
    }

    auto listed = folder.listParts();
    if (!listed) {
        return std::unexpected(
            storeError(LedgerStoreError::Kind::listFolder, folder.path().string(), listed.error()));
    }
    // Parts that are still there keep their entries (and their keys' counts); the others' keys
    // are counted out, and new parts are read.
    std::vector<CachedPart> next;
    next.reserve(listed->size());
    std::vector<bool> kept(parts.size(), false);
    std::size_t cursor = 0;
    for (ListedPart &listedPart : *listed) {
        // Both lists are in folder order, so the old entry is usually the next one.
        std::optional<std::size_t> old;
        for (std::size_t i = cursor; i < parts.size(); ++i) {
            if (!kept[i] && parts[i].listed.name == listedPart.name) {
                old = i;
                cursor = i + 1;
                break;
            }
        }
        if (old) {
            kept[*old] = true;
            CachedPart part = std::move(parts[*old]);
            const bool sameFile = part.listed.listedInode == listedPart.listedInode;
            part.listed = std::move(listedPart);
            next.push_back(std::move(part));
            if (everything || !sameFile || touched(next.back().listed.name)) {
                if (auto done = revalidate(folder, looks, next.back(), keys, true); !done)
                    return done;
            }
        } else {
            next.push_back({std::move(listedPart), {}});
            if (takeIndexed(next.back()))
                continue;
            if (auto done = revalidate(folder, looks, next.back(), keys, false); !done)
                return done;
        }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!kept[i])
            keys.remove(parts[i].digest.keys);
    }
    parts = std::move(next);
    return {};
}

// The change notices only cover changes made through this folder on this machine: a record
// written through another name of a part (a hard link) or by another machine sharing the folder
// shows in the part's stamp alone. Records only ever land in the newest part, so the parts are
// looked at with one stat each from the newest back, each changed one read again as a load
// would, up to the first one unchanged. False when a part is gone, so that the folder must be
// listed again.
std::expected<bool, LedgerStoreError> checkFromNewest(const Folder &folder, Looks &looks,
                                                      FolderCache &cache) {
    std::vector<CachedPart> &parts = cache.parts();
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        const std::optional<FileStamp> stamp = looks.stampOf(part->listed.name);
        if (!stamp)
            return false;
        if (*stamp == part->digest.stamp)
            return true;
        if (auto done = revalidate(folder, looks, *part, cache.keys(), true); !done)
            return std::unexpected(done.error());
    }
    return true;
}

// A call that cannot finish leaves the cache describing nothing, so that the next call reads
// the folder afresh.
std::expected<void, LedgerStoreError> bringUpToDate(const Folder &folder, Looks &looks,
                                                    FolderCache &cache,
                                                    const FolderCache::Changes &changes) {
    const bool onlyTouched = cache.known() && !changes.everything && !changes.names;
    auto done = catchUp(folder, looks, cache, changes);
    // A newest part that was noticed as written has just been looked at again.
    const std::vector<CachedPart> &parts = cache.parts();
    const bool newestLooked = done && onlyTouched && !parts.empty() &&
                              std::find(changes.touched.begin(), changes.touched.end(),
                                        parts.back().listed.name) != changes.touched.end();
    if (done && !newestLooked) {
        auto checked = checkFromNewest(folder, looks, cache);
        if (!checked)
            done = std::unexpected(checked.error());
        else if (!*checked)
            done = catchUp(folder, looks, cache, FolderCache::Changes{false, true, {}});
    }
    if (!done)
        cache.forget();
    else
        cache.setKnown(true);
    return done;
}

// Every part but the newest takes no more records: the index holds those, and is written again
// whenever they (or their stamps) differ from what it holds, that is when a part is begun or
// pruned, and once for a folder that has no index yet. A failed write is tried again only
// when the parts change once more; until then the first append of a process reads them.
void refreshPartIndex(const Folder &folder, FolderCache &cache) {
    const std::vector<CachedPart> &parts = cache.parts();
    // Nearly always the index already holds these parts at these stamps: that is checked in
    // place, without copying their names.
    const std::vector<std::pair<std::string, FileStamp>> &indexed = cache.indexed();
    std::size_t held = 0;
    bool same = true;
    for (std::size_t i = 0; same && i + 1 < parts.size(); ++i) {
        if (!parts[i].digest.keys.allDigests())
            continue;
        same = held < indexed.size() && indexed[held].first == parts[i].listed.name &&
               indexed[held].second == parts[i].digest.stamp;
        ++held;
    }
    if (same && held == indexed.size())
        return;
    std::vector<std::pair<std::string, FileStamp>> wanted;
    std::vector<std::pair<std::string, const PartDigest *>> contents;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (!parts[i].digest.keys.allDigests())
            continue;
        wanted.emplace_back(parts[i].listed.name, parts[i].digest.stamp);
        contents.emplace_back(parts[i].listed.name, &parts[i].digest);
    }
    writePartIndex(folder, contents);
    cache.indexed() = std::move(wanted);
}

} // namespace

std::expected<ChainAppendOutcome, LedgerStoreError>
LedgerChainStore::append(const LedgerChainEntry &entry, const fs::path &directory,
                         const LedgerStoreLimits &limits,
                         std::chrono::system_clock::time_point now) {
    using Kind = LedgerStoreError::Kind;
    // The folder is nearly always there: it is made only when it cannot be opened.
    auto opened = openFolderKept(directory);
    if (!opened) {
        if (auto error = createPrivateDirectories(directory))
            return std::unexpected(storeError(Kind::createFolder, directory.string(), error));
        opened = openFolderKept(directory);
    }
    if (!opened)
        return std::unexpected(storeError(Kind::listFolder, directory.string(), opened.error()));
    const Folder &folder = **opened;

    // Threads of this process queue on the cache, processes on the folder's lock; everything
    // below, from reading the folder to writing the head, happens under both.
    FolderCache cache(folder);
    auto lock = FolderLock::acquire(folder, cache.keptLock());
    if (!lock)
        return std::unexpected(storeError(Kind::lockFolder, directory.string(), lock.error()));
    const FolderCache::Changes changes = cache.takeChanges();
    // The part that takes records and the head are opened for writing before they are looked
    // at, once the notices are read, and their stamps as opened serve as those looks. A file
    // that cannot be opened so (gone, another name of it, not a regular file, not writable) is
    // looked at and written as it would be without.
    Looks looks(folder);
    WritableFile newestFile, headFile;
    const std::string headName(ledgerHeadFile);
    if (cache.known() && !cache.parts().empty()) {
        const std::string &newest = cache.parts().back().listed.name;
        if (auto file = folder.openToAppend(newest)) {
            looks.opened(newest, file->stampWhenOpened());
            newestFile = std::move(*file);
        }
    }
    if (auto file = folder.openToOverwrite(headName)) {
        looks.opened(headName, file->stampWhenOpened());
        headFile = std::move(*file);
    }
    if (auto done = bringUpToDate(folder, looks, cache, changes); !done)
        return std::unexpected(done.error());
    std::vector<CachedPart> &parts = cache.parts();

    const CachedPart *tailPart = nullptr;
    for (const CachedPart &part : parts) {
        if (part.digest.lastSeq)
            tailPart = &part;
    }
    std::optional<RequestKeyIndex::Key> key;
    if (entry.requestKeyHash)
        key.emplace(*entry.requestKeyHash);
    std::optional<std::uint64_t> duplicateSeq;
    if (key && cache.keys().mayHold(*key)) {
        for (const CachedPart &part : parts) {
            if ((duplicateSeq = part.digest.keys.find(*key)))
                break;
        }
    }
    if (duplicateSeq) {
        return ChainAppendOutcome{ChainAppendOutcome::Kind::duplicateRequest,
                                  parts.back().listed.name, *duplicateSeq, std::nullopt};
    }

    // The chain continues from its last record, or from the head's when the head names a later
    // one: that record was acknowledged and has since been lost, and its number must not be
    // handed out again.
    std::uint64_t lastSeq = tailPart ? *tailPart->digest.lastSeq : 0;
    std::string prevHash = tailPart ? tailPart->digest.lastHash : std::string(genesisPrevHash);
    bool chained = tailPart != nullptr;
    std::optional<LedgerHeadRecord> headRead;
    if (const LedgerHeadRecord *head = currentHead(folder, looks, cache, headRead);
        head && head->lastSeq > lastSeq) {
        lastSeq = head->lastSeq;
        prevHash = head->tailHash;
        chained = true;
    }
    LedgerChainEntry record = entry;
    // The head file holds the sequence number as a signed 64-bit integer.
    if (chained && lastSeq >= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::unexpected(storeError(
            Kind::sequenceExhausted, parts.empty() ? std::string() : parts.back().listed.name));
    record.seq = lastSeq + 1;
    record.prevHash = std::move(prevHash);
    const std::string line = record.sealedLine();

    const std::string month = monthFor(record, parts);
    std::uint32_t partNumber = 1;
    const CachedPart *highest = nullptr;
    for (const CachedPart &part : parts) {
        if (part.listed.parsed.month == month &&
            (!highest || part.listed.parsed.part >= highest->listed.parsed.part))
            highest = &part;
    }
    if (highest) {
        partNumber = highest->listed.parsed.part;
        // The last possible part number takes further records past the byte limit rather than
        // refusing them.
        if (highest->digest.stamp.size >= limits.maxFileBytes &&
            partNumber < std::numeric_limits<std::uint32_t>::max())
            ++partNumber;
    }
    // Names take any zero padding: a part found as p1 is the part this store would call p01,
    // and it takes the record rather than gaining a twin that sorts level with it.
    const std::string name = highest && highest->listed.parsed.part == partNumber
                                 ? highest->listed.name
                                 : ledgerFileName(month, partNumber);

    // The part written to sorts last: its month is never before the newest part's and its
    // number never below.
    const bool existing = !parts.empty() && parts.back().listed.name == name;
    // The file opened before is written only while what is known of the part is what that file
    // held when it was opened.
    const bool opensKnown = existing && newestFile.isOpen() &&
                            parts.back().digest.stamp == newestFile.stampWhenOpened();
    FileStamp written;
    std::error_code error = opensKnown ? newestFile.append(line, &written)
                            : existing ? folder.appendToExisting(name, line, &written)
                                       : std::make_error_code(std::errc::no_such_file_or_directory);
    newestFile.close();
    if (error == std::errc::no_such_file_or_directory) {
        if (existing) {
            // Gone since it was looked at: the new file starts with nothing of the old one's.
            cache.keys().remove(parts.back().digest.keys);
            parts.pop_back();
        }
        if (auto created = folder.createPrivate(name, line, &written)) {
            cache.forget();
            return std::unexpected(storeError(Kind::fileWriteUnknown, name, created));
        }
        parts.push_back({ListedPart{name, LedgerFileName{month, partNumber}, written.inode}, {}});
    } else if (error) {
        // Part of the line may have reached the file; the next load treats it as torn.
        cache.forget();
        return std::unexpected(storeError(Kind::writePart, name, error));
    }
    PartDigest &digest = parts.back().digest;
    // The key parsed for the look-up above is the record's own.
    if (digest.add(record.seq, record.hash, key ? &*key : nullptr))
        cache.keys().add(*key);
    digest.stamp = written;

    // Prune the oldest parts beyond the limit; their side files and the head file stay.
    // At least one part is kept: the one just written is always the newest.
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(limits.maxFiles, 1));
    if (parts.size() > keep) {
        const std::size_t excess = parts.size() - keep;
        for (std::size_t i = 0; i < excess; ++i) {
            folder.remove(parts[i].listed.name);
            cache.keys().remove(parts[i].digest.keys);
        }
        parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(excess));
    }

    ChainAppendOutcome outcome{ChainAppendOutcome::Kind::appended, name, record.seq, std::nullopt};
    LedgerHeadRecord headRecord{name, record.seq, std::move(record.hash), updatedAtText(now)};
    FileStamp headStamp;
    if (auto headWritten = writeHeadIn(folder, headRecord, &headStamp, &headFile); !headWritten) {
        outcome.headWriteError = headWritten.error();
        cache.head().reset();
    } else {
        cache.head() = FolderCache::KnownHead{headStamp, std::move(headRecord)};
    }
    refreshPartIndex(folder, cache);
    return outcome;
}

} // namespace tarnwick
