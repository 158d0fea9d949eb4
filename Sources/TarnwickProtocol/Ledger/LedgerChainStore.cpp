#include "TarnwickProtocol/Ledger/LedgerChainStore.h"

#include "TarnwickProtocol/Core/ISO8601.h"
#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Ledger/LedgerFiles.h"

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

std::expected<void, LedgerStoreError> LedgerChainStore::writeHead(const LedgerHeadRecord &head,
                                                                  const fs::path &directory) {
    // The head holds a signed 64-bit integer; appends never get this far (see append).
    if (head.lastSeq > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::unexpected(LedgerStoreError{LedgerStoreError::Kind::writeHead,
                                                std::string(ledgerHeadFile),
                                                std::make_error_code(std::errc::value_too_large)});
    JSONObject object;
    object.set("file", head.file);
    object.set("lastSeq", static_cast<long long>(head.lastSeq));
    object.set("tailHash", head.tailHash);
    object.set("updatedAt", head.updatedAt);
    const std::string text = JSONValue(std::move(object)).canonical() + "\n";
    const fs::path path = directory / ledgerHeadFile;
    std::error_code error = overwriteExisting(path, text);
    if (!error)
        return {};
    if (error != std::errc::no_such_file_or_directory)
        return std::unexpected(LedgerStoreError{LedgerStoreError::Kind::writeHead,
                                                std::string(ledgerHeadFile), error});
    if (auto created = createPrivate(path, text))
        return std::unexpected(LedgerStoreError{LedgerStoreError::Kind::fileWriteUnknown,
                                                std::string(ledgerHeadFile), created});
    return {};
}

std::optional<LedgerHeadRecord> LedgerChainStore::readHead(const fs::path &directory) {
    auto contents = readWholeFile(directory / ledgerHeadFile);
    if (!contents)
        return std::nullopt;
    auto value = JSONValue::parseBytes(contents->bytes);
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

// ---- Loading -----------------------------------------------------------------------------

namespace {

LoadedChainFiles loadFolder(const fs::path &directory, Repair repair) {
    LoadedChainFiles loaded;
    std::optional<DigestLock> lock;
    if (repair == Repair::moveTornLine)
        lock.emplace(directory);
    std::unordered_map<std::string, PartDigest> fresh;
    for (const ListedPart &part : listParts(directory)) {
        loaded.files.push_back(part.name);
        PartScan scan = scanPart(directory / part.name, repair, &loaded.entries, lock.has_value());
        if (!scan.readable) {
            loaded.unreadableFiles.push_back(part.name);
            continue;
        }
        loaded.malformedLines += scan.malformedLines;
        if (scan.torn) {
            ++loaded.tornLines;
            if (!scan.repaired)
                loaded.unrepairedFiles.push_back(part.name);
        }
        if (scan.digest)
            fresh.insert_or_assign(part.name, std::move(*scan.digest));
    }
    if (lock)
        lock->parts() = std::move(fresh);
    return loaded;
}

} // namespace

LoadedChainFiles LedgerChainStore::load(const fs::path &directory) {
    return loadFolder(directory, Repair::moveTornLine);
}

LoadedChainFiles LedgerChainStore::read(const fs::path &directory) {
    return loadFolder(directory, Repair::none);
}

ChainFilesReport LedgerChainStore::verify(const fs::path &directory) {
    ChainFilesReport report;

    // The records are checked part by part as they are read, so that a folder at its limits
    // never has to be held in memory whole.
    std::int64_t damaged = 0;
    bool walkBroken = false, first = true;
    std::string previousHash;
    std::uint64_t previousSeq = 0;
    std::vector<LedgerChainEntry> batch;
    for (const ListedPart &part : listParts(directory)) {
        ++report.fileCount;
        batch.clear();
        PartScan scan = scanPart(directory / part.name, Repair::none, &batch, false);
        // A part that cannot be read leaves a hole of unknown size in the chain, which no
        // check of the remaining records could rule out.
        if (!scan.readable)
            ++damaged;
        damaged += scan.malformedLines + (scan.torn ? 1 : 0);
        report.entryCount += static_cast<std::int64_t>(batch.size());
        for (const LedgerChainEntry &entry : batch) {
            if (walkBroken)
                break;
            if (first) {
                report.trimmedGenesis = entry.prevHash != genesisPrevHash;
            } else if (entry.prevHash != previousHash || !(previousSeq < entry.seq)) {
                walkBroken = true;
                break;
            }
            if (entry.hash != entry.computeHash()) {
                walkBroken = true;
                break;
            }
            first = false;
            previousHash = entry.hash;
            previousSeq = entry.seq;
        }
    }
    if (damaged > 0) {
        report.status = ChainStatus::broken;
        report.trimmedGenesis = false;
        return report;
    }
    if (report.entryCount == 0)
        return report;
    if (walkBroken) {
        report.status = ChainStatus::broken;
        return report;
    }
    report.status = ChainStatus::verified;
    const auto head = readHead(directory);
    report.headConsistent = head && head->tailHash == previousHash && head->lastSeq == previousSeq;
    return report;
}

// ---- Append ------------------------------------------------------------------------------

namespace {

LedgerStoreError storeError(LedgerStoreError::Kind kind, std::string file,
                            std::error_code code = {}) {
    return LedgerStoreError{kind, std::move(file), code};
}

// The month the record is filed under: its timestamp's, but never one before the newest part's,
// so that a clock set back across a month's end cannot file a record before older ones.
std::string monthFor(const LedgerChainEntry &entry, const std::vector<ListedPart> &parts) {
    std::optional<std::string> month;
    if (text::graphemeCount(entry.timestamp) >= 10) {
        std::string candidate = text::graphemePrefix(entry.timestamp, 7);
        if (parseLedgerFileName(ledgerFileName(candidate, 1)))
            month = std::move(candidate);
    }
    if (parts.empty())
        return month.value_or("1970-01");
    const std::string &newest = parts.back().parsed.month;
    if (!month || *month < newest)
        return newest;
    return *month;
}

} // namespace

std::expected<ChainAppendOutcome, LedgerStoreError>
LedgerChainStore::append(const LedgerChainEntry &entry, const fs::path &directory,
                         const LedgerStoreLimits &limits,
                         std::chrono::system_clock::time_point now) {
    using Kind = LedgerStoreError::Kind;
    if (auto error = createPrivateDirectories(directory))
        return std::unexpected(storeError(Kind::createFolder, directory.string(), error));

    DigestLock lock(directory);
    auto &digests = lock.parts();

    // Load the folder, reusing what is known of every part whose stamp is unchanged; the others
    // are read again, with the repair of a torn last line, exactly as a full load does.
    std::vector<ListedPart> parts = listParts(directory);
    const FolderHandle folder(directory);
    std::unordered_map<std::string, PartDigest> current;
    std::unordered_map<std::string, std::uint64_t> unchangedSizes;
    std::optional<std::uint64_t> tailSeq, duplicateSeq;
    std::string tailHash;
    for (const ListedPart &part : parts) {
        const std::optional<FileStamp> stamp = folder.stampOf(part.name);
        auto known = digests.find(part.name);
        PartDigest digest;
        if (stamp && known != digests.end() && known->second.stamp == *stamp) {
            digest = std::move(known->second);
            unchangedSizes.emplace(part.name, stamp->size);
        } else {
            PartScan scan = scanPart(directory / part.name, Repair::moveTornLine, nullptr, true);
            // Going on without this part's records would reuse their sequence numbers and
            // fork the chain.
            if (!scan.readable)
                return std::unexpected(storeError(Kind::unreadablePart, part.name));
            if (!scan.digest)
                return std::unexpected(storeError(Kind::unrepairedPart, part.name));
            digest = std::move(*scan.digest);
        }
        if (digest.lastSeq) {
            tailSeq = digest.lastSeq;
            tailHash = digest.lastHash;
        }
        if (!duplicateSeq && entry.requestKeyHash)
            duplicateSeq = digest.keys.find(*entry.requestKeyHash);
        current.insert_or_assign(part.name, std::move(digest));
    }
    digests = std::move(current);

    if (duplicateSeq) {
        return ChainAppendOutcome{ChainAppendOutcome::Kind::duplicateRequest, parts.back().name,
                                  *duplicateSeq, std::nullopt};
    }

    LedgerChainEntry record = entry;
    if (tailSeq) {
        // The head file holds the sequence number as a signed 64-bit integer.
        if (*tailSeq >= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::unexpected(storeError(Kind::sequenceExhausted, parts.back().name));
        record.seq = *tailSeq + 1;
        record.prevHash = tailHash;
    } else {
        record.seq = 1;
        record.prevHash = std::string(genesisPrevHash);
    }
    record.hash = record.computeHash();

    const std::string month = monthFor(record, parts);
    std::uint32_t partNumber = 1;
    const ListedPart *highest = nullptr;
    for (const ListedPart &part : parts) {
        if (part.parsed.month == month && (!highest || part.parsed.part >= highest->parsed.part))
            highest = &part;
    }
    if (highest) {
        partNumber = highest->parsed.part;
        std::uint64_t size = 0;
        if (auto known = unchangedSizes.find(highest->name); known != unchangedSizes.end())
            size = known->second;
        else if (auto stamp = folder.stampOf(highest->name))
            size = stamp->size;
        // The last possible part number takes further records past the byte limit rather than
        // refusing them.
        if (size >= limits.maxFileBytes && partNumber < std::numeric_limits<std::uint32_t>::max())
            ++partNumber;
    }
    const std::string name = ledgerFileName(month, partNumber);
    const fs::path path = directory / name;
    const std::string line = record.canonicalJSON() + "\n";

    FileStamp written;
    std::error_code error = appendToExisting(path, line, &written);
    if (error == std::errc::no_such_file_or_directory) {
        digests.erase(name);
        if (auto created = createPrivate(path, line, &written))
            return std::unexpected(storeError(Kind::fileWriteUnknown, name, created));
        PartDigest digest;
        digest.stamp = written;
        digest.add(record);
        digests.insert_or_assign(name, std::move(digest));
    } else if (error) {
        // Part of the line may have reached the file; the next load treats it as torn.
        digests.erase(name);
        return std::unexpected(storeError(Kind::writePart, name, error));
    } else if (auto known = digests.find(name); known != digests.end()) {
        known->second.add(record);
        known->second.stamp = written;
    }

    // Prune the oldest parts beyond the limit; their side files and the head file stay.
    // At least one part is kept: the one just written is always the newest.
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(limits.maxFiles, 1));
    // The folder holds what the listing above found plus the part just written, which sorts
    // last: its month is never before the newest part's and its number never below.
    std::vector<ListedPart> &after = parts;
    if (after.empty() || after.back().name != name)
        after.push_back({name, LedgerFileName{month, partNumber}});
    if (after.size() > keep) {
        const std::size_t excess = after.size() - keep;
        for (std::size_t i = 0; i < excess; ++i) {
            std::error_code ignored;
            fs::remove(directory / after[i].name, ignored);
            digests.erase(after[i].name);
        }
    }

    ChainAppendOutcome outcome{ChainAppendOutcome::Kind::appended, name, record.seq, std::nullopt};
    LedgerHeadRecord head{name, record.seq, record.hash, iso8601::format(now)};
    if (auto headWritten = writeHead(head, directory); !headWritten)
        outcome.headWriteError = headWritten.error();
    return outcome;
}

} // namespace tarnwick
