#include "LedgerTestRecords.h"

#include "Support/TempDir.h"
#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Ledger/LedgerChainStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>

using namespace tarnwick;
using namespace ledgertest;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

std::chrono::system_clock::time_point at(int y, unsigned m, unsigned d, int hour, int minute,
                                         int second) {
    using namespace std::chrono;
    return sys_days{year{y} / month{m} / day{d}} + hours{hour} + minutes{minute} + seconds{second} +
           milliseconds{250};
}

const auto now = at(2025, 3, 14, 9, 26, 53);

// A record as its writers hand it over: placeholders in the chain fields.
LedgerChainEntry incoming(std::string id, std::string timestamp = "2025-03-14T09:26:53Z",
                          std::optional<std::string> key = std::nullopt) {
    LedgerChainEntry e = minimalRecord(std::move(id), std::move(timestamp));
    e.seq = 0;
    e.hash = "";
    e.requestKeyHash = key ? std::move(key) : std::optional<std::string>("key-" + e.id);
    return e;
}

ChainAppendOutcome appendOK(const LedgerChainEntry &e, const std::filesystem::path &dir,
                            LedgerStoreLimits limits = LedgerStoreLimits::standard) {
    auto outcome = LedgerChainStore::append(e, dir, limits, now);
    EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error().description());
    return outcome.value_or(ChainAppendOutcome{});
}

std::map<std::string, std::string> snapshot(const std::filesystem::path &dir) {
    std::map<std::string, std::string> files;
    for (const auto &item : std::filesystem::directory_iterator(dir))
        files[item.path().filename().string()] = readFile(item.path());
    return files;
}

} // namespace

TEST(LedgerAppend, FirstRecordCreatesAPrivateFolderPartAndHead) {
    TempDir root;
    const auto dir = root / "app" / "ledger";
    const ChainAppendOutcome outcome = appendOK(incoming("A"), dir);
    EXPECT_EQ(outcome, (ChainAppendOutcome{ChainAppendOutcome::Kind::appended, march1, 1, {}}));
    EXPECT_EQ(modeOf(root / "app"), 0700u);
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(dir / march1), 0600u);
    EXPECT_EQ(modeOf(dir / "ledger-head.json"), 0600u);
    EXPECT_EQ(modeOf(dir / "ledger.lock"), 0600u);

    LedgerChainEntry stored = incoming("A");
    stored.seq = 1;
    stored.prevHash = std::string(genesisPrevHash);
    stored.seal();
    EXPECT_EQ(readFile(dir / march1), lineOf(stored));
    EXPECT_EQ(LedgerChainStore::readHead(dir),
              (LedgerHeadRecord{march1, 1, stored.hash, "2025-03-14T09:26:53Z"}));

    // Whatever the caller put into the chain fields is replaced.
    LedgerChainEntry second = incoming("B");
    second.seq = 99;
    second.prevHash = "x";
    second.hash = "y";
    EXPECT_EQ(appendOK(second, dir).seq, 2u);
    const LoadedChainFiles loaded = LedgerChainStore::load(dir);
    ASSERT_EQ(loaded.entries.size(), 2u);
    EXPECT_EQ(loaded.entries[1].prevHash, stored.hash);
    EXPECT_EQ(verifyRecoveredChain(loaded.entries), ChainStatus::verified);
    const ChainFilesReport report = LedgerChainStore::verify(dir);
    EXPECT_EQ(report.status, ChainStatus::verified);
    EXPECT_TRUE(report.headConsistent);
}

TEST(LedgerAppend, AnExistingFolderKeepsItsMode) {
    TempDir root;
    std::filesystem::create_directory(root / "ledger");
    ::chmod((root / "ledger").c_str(), 0750);
    appendOK(incoming("A"), root / "ledger");
    EXPECT_EQ(modeOf(root / "ledger"), 0750u);
}

TEST(LedgerAppend, RefusesASecondRecordForOneRequest) {
    TempDir dir;
    appendOK(incoming("A", "2025-02-01T00:00:00Z", "k"), dir.path());
    appendOK(incoming("B", "2025-03-01T00:00:00Z", "other"), dir.path());
    const auto before = snapshot(dir.path());
    const ChainAppendOutcome duplicate =
        appendOK(incoming("C", "2025-03-02T00:00:00Z", "k"), dir.path());
    // The sequence number of the stored record, the name of the newest part.
    EXPECT_EQ(duplicate,
              (ChainAppendOutcome{ChainAppendOutcome::Kind::duplicateRequest, march1, 1, {}}));
    EXPECT_EQ(snapshot(dir.path()), before);

    LedgerChainEntry keyless = incoming("D");
    keyless.requestKeyHash.reset();
    EXPECT_EQ(appendOK(keyless, dir.path()).seq, 3u);
    EXPECT_EQ(appendOK(keyless, dir.path()).seq, 4u);
}

TEST(LedgerAppend, ChoosesTheMonth) {
    struct Case {
        const char *what;
        std::vector<std::string> existing; // part names, each holding a chain record
        std::string timestamp;
        std::string expected;
    } cases[] = {
        {"its own month", {}, "2025-03-14T09:26:53Z", "ledger-2025-03-p01.jsonl"},
        {"short stamp, empty folder", {}, "2025-03-1", "ledger-1970-01-p01.jsonl"},
        {"thirteenth month",
         {"ledger-2025-02-p01.jsonl"},
         "2025-13-01T00:00:00Z",
         "ledger-2025-02-p01.jsonl"},
        {"letters", {"ledger-2025-02-p03.jsonl"}, "yesterday at noon", "ledger-2025-02-p03.jsonl"},
        {"a later month",
         {"ledger-2025-02-p03.jsonl"},
         "2025-04-01T00:00:00Z",
         "ledger-2025-04-p01.jsonl"},
        // A clock set back across a month's end must not file a record before older ones.
        {"clock set back",
         {"ledger-2025-04-p02.jsonl"},
         "2025-03-31T23:59:59Z",
         "ledger-2025-04-p02.jsonl"},
        {"numeric part order",
         {"ledger-2025-03-p09.jsonl", "ledger-2025-03-p10.jsonl"},
         "2025-03-20T00:00:00Z",
         "ledger-2025-03-p10.jsonl"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        const auto records = chainOf(k.existing.size());
        for (std::size_t i = 0; i < k.existing.size(); ++i)
            dir.write(k.existing[i], lineOf(records[i]));
        const ChainAppendOutcome outcome = appendOK(incoming("N", k.timestamp), dir.path());
        EXPECT_EQ(outcome.file, k.expected);
        EXPECT_EQ(outcome.seq, k.existing.size() + 1);
        EXPECT_EQ(LedgerChainStore::verify(dir.path()).status, ChainStatus::verified);
    }
}

TEST(LedgerAppend, StartsANewPartAtTheByteLimit) {
    TempDir dir;
    appendOK(incoming("A"), dir.path());
    const std::uint64_t size = std::filesystem::file_size(dir / march1);
    // Below the limit the part still takes a record, even one that carries it past the limit.
    EXPECT_EQ(appendOK(incoming("B"), dir.path(), {size + 1, 36}).file, march1);
    // At the limit the next record opens the part numbered one higher.
    EXPECT_EQ(appendOK(incoming("C"), dir.path(), {2 * size, 36}).file, "ledger-2025-03-p02.jsonl");
    EXPECT_EQ(appendOK(incoming("D"), dir.path(), {2 * size, 36}).file, "ledger-2025-03-p02.jsonl");
    EXPECT_EQ(LedgerChainStore::load(dir.path()).entries.size(), 4u);
}

// The part index is replaced (by rename, so by a file of its own) when the parts before the
// newest change, and left as it is by appends that only add to the newest.
TEST(LedgerAppend, RewritesThePartIndexOnlyWhenTheOlderPartsChange) {
    TempDir dir;
    const auto indexFile = [&]() -> std::optional<ino_t> {
        struct stat st {};
        if (::stat((dir / "ledger-index.bin").c_str(), &st) != 0)
            return std::nullopt;
        return st.st_ino;
    };
    const auto add = [&](const std::string &id, std::uint64_t limit = ledgerMaxFileBytes) {
        const auto e = incoming(id, "2025-03-14T09:26:53Z", crypto::sha256Hex(id));
        return appendOK(e, dir.path(), {limit, 36}).file;
    };
    add("A");
    add("B");
    const std::uint64_t full = std::filesystem::file_size(dir / march1);
    ASSERT_EQ(add("C", full), "ledger-2025-03-p02.jsonl");
    const auto first = indexFile();
    ASSERT_TRUE(first);
    ASSERT_EQ(add("D"), "ledger-2025-03-p02.jsonl");
    EXPECT_EQ(indexFile(), first);

    // An older part's stamp changes: the index no longer holds it as it is.
    const timespec past[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / march1).c_str(), past, 0), 0);
    add("E");
    const auto second = indexFile();
    EXPECT_NE(second, first);
    add("F");
    EXPECT_EQ(indexFile(), second);
    EXPECT_EQ(LedgerChainStore::verify(dir.path()).status, ChainStatus::verified);
}

TEST(LedgerAppend, PrunesTheOldestParts) {
    TempDir dir;
    const auto records = chainOf(4);
    const std::vector<std::string> names{"ledger-2024-11-p01.jsonl", "ledger-2024-12-p01.jsonl",
                                         "ledger-2025-01-p01.jsonl", "ledger-2025-02-p01.jsonl"};
    for (std::size_t i = 0; i < names.size(); ++i)
        dir.write(names[i], lineOf(records[i]));
    dir.write(names[0] + ".torn", "old\n");

    const ChainAppendOutcome outcome = appendOK(incoming("N"), dir.path(), {ledgerMaxFileBytes, 3});
    EXPECT_EQ(outcome.seq, 5u);
    const LoadedChainFiles loaded = LedgerChainStore::load(dir.path());
    EXPECT_EQ(loaded.files, (std::vector<std::string>{names[2], names[3], march1}));
    EXPECT_TRUE(std::filesystem::exists(dir / (names[0] + ".torn")));
    EXPECT_TRUE(std::filesystem::exists(dir / "ledger-head.json"));
    const ChainFilesReport report = LedgerChainStore::verify(dir.path());
    EXPECT_EQ(report.status, ChainStatus::verified);
    EXPECT_TRUE(report.trimmedGenesis);
    EXPECT_TRUE(report.headConsistent);
    // The record list alone no longer starts from the genesis link.
    EXPECT_EQ(verifyRecoveredChain(loaded.entries), ChainStatus::broken);

    // A limit below one still keeps the part just written.
    EXPECT_EQ(appendOK(incoming("M"), dir.path(), {ledgerMaxFileBytes, 0}).seq, 6u);
    EXPECT_EQ(LedgerChainStore::load(dir.path()).files, std::vector<std::string>{march1});
}

TEST(LedgerAppend, RepairsATornTailAndContinuesTheChain) {
    TempDir dir;
    appendOK(incoming("A"), dir.path());
    appendOK(incoming("B"), dir.path());
    const std::string before = readFile(dir / march1);
    // An interrupted write of a third record.
    dir.write(march1, before + R"({"actionKind":"comm)");
    EXPECT_EQ(appendOK(incoming("C"), dir.path()).seq, 3u);
    EXPECT_EQ(readFile(dir / (march1 + ".torn")), R"({"actionKind":"comm)"
                                                  "\n");
    EXPECT_TRUE(readFile(dir / march1).starts_with(before));
    EXPECT_EQ(LedgerChainStore::verify(dir.path()).status, ChainStatus::verified);
}

TEST(LedgerAppend, FailsClearlyRatherThanForkTheChain) {
    {
        SCOPED_TRACE("unreadable part");
        TempDir dir;
        appendOK(incoming("A", "2025-02-01T00:00:00Z"), dir.path());
        std::filesystem::create_directory(dir / march1);
        const auto before = snapshot(dir.path());
        auto outcome =
            LedgerChainStore::append(incoming("B"), dir.path(), LedgerStoreLimits::standard, now);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind, LedgerStoreError::Kind::unreadablePart);
        EXPECT_EQ(outcome.error().file, march1);
        EXPECT_NE(outcome.error().description().find(march1), std::string::npos);
        EXPECT_EQ(snapshot(dir.path()), before);
        // Once the part can be read again, the chain goes on from its true end.
        std::filesystem::remove(dir / march1);
        EXPECT_EQ(appendOK(incoming("B"), dir.path()).seq, 2u);
        EXPECT_EQ(LedgerChainStore::verify(dir.path()).status, ChainStatus::verified);
    }
    {
        SCOPED_TRACE("torn line that cannot be moved aside");
        TempDir dir;
        appendOK(incoming("A"), dir.path());
        dir.write(march1, readFile(dir / march1) + "{\"cut");
        std::filesystem::create_directory(dir / (march1 + ".torn"));
        auto outcome =
            LedgerChainStore::append(incoming("B"), dir.path(), LedgerStoreLimits::standard, now);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind, LedgerStoreError::Kind::unrepairedPart);
        EXPECT_TRUE(readFile(dir / march1).ends_with("{\"cut"));
    }
    {
        SCOPED_TRACE("folder cannot be created");
        TempDir dir;
        dir.write("file", "x");
        auto outcome = LedgerChainStore::append(incoming("A"), dir / "file" / "ledger",
                                                LedgerStoreLimits::standard, now);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind, LedgerStoreError::Kind::createFolder);
    }
    {
        SCOPED_TRACE("last sequence number used");
        TempDir dir;
        LedgerChainEntry last = minimalRecord();
        last.seq = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        last.seal();
        dir.write(march1, lineOf(last));
        auto outcome =
            LedgerChainStore::append(incoming("B"), dir.path(), LedgerStoreLimits::standard, now);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind, LedgerStoreError::Kind::sequenceExhausted);
        EXPECT_EQ(readFile(dir / march1), lineOf(last));
    }
}

// The head file names the last record acknowledged. When the parts no longer hold it, that is
// damage, and its number is never handed out a second time.
TEST(LedgerAppend, NeverHandsOutANumberTheHeadRecorded) {
    TempDir dir;
    for (const char *id : {"A", "B", "C"})
        appendOK(incoming(id), dir.path());
    const auto records = LedgerChainStore::load(dir.path()).entries;
    dir.write(march1, linesOf({records[0], records[1]}));

    ChainFilesReport report = LedgerChainStore::verify(dir.path());
    EXPECT_EQ(report.status, ChainStatus::broken);
    EXPECT_FALSE(report.headConsistent);

    const ChainAppendOutcome next = appendOK(incoming("D"), dir.path());
    EXPECT_EQ(next.seq, 4u);
    const auto after = LedgerChainStore::load(dir.path()).entries;
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after.back().prevHash, records[2].hash);
    // The lost record stays visible, and the head agrees with the new last record.
    report = LedgerChainStore::verify(dir.path());
    EXPECT_EQ(report.status, ChainStatus::broken);
    EXPECT_EQ(LedgerChainStore::readHead(dir.path())->lastSeq, 4u);

    // Every part gone: the chain still goes on from the head.
    std::filesystem::remove(dir / march1);
    EXPECT_EQ(appendOK(incoming("E"), dir.path()).seq, 5u);
}

TEST(LedgerAppend, AHeadFileFailureAfterStoringIsReportedApart) {
    TempDir dir;
    appendOK(incoming("A"), dir.path());
    std::filesystem::remove(dir / "ledger-head.json");
    std::filesystem::create_directory(dir / "ledger-head.json");
    auto outcome =
        LedgerChainStore::append(incoming("B"), dir.path(), LedgerStoreLimits::standard, now);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, ChainAppendOutcome::Kind::appended);
    EXPECT_EQ(outcome->seq, 2u);
    ASSERT_TRUE(outcome->headWriteError);
    EXPECT_EQ(outcome->headWriteError->kind, LedgerStoreError::Kind::writeHead);
    EXPECT_EQ(LedgerChainStore::load(dir.path()).entries.size(), 2u);
}

// The store remembers what it learnt of each part between appends; any change made behind
// its back must be seen exactly as a fresh load would see it.
TEST(LedgerAppend, NoticesChangesMadeBetweenAppends) {
    TempDir dir;
    for (const char *id : {"A", "B", "C"})
        appendOK(incoming(id), dir.path());
    const auto records = LedgerChainStore::load(dir.path()).entries;

    // The last record removed by hand: the head still names it, so its number is not handed
    // out again and the next record links to it, keeping the loss visible.
    dir.write(march1, linesOf({records[0], records[1]}));
    EXPECT_EQ(appendOK(incoming("D"), dir.path()).seq, 4u);
    EXPECT_EQ(LedgerChainStore::load(dir.path()).entries.back().prevHash, records[2].hash);
    // The removed record's request is no longer held; a request still held is refused.
    EXPECT_EQ(appendOK(incoming("C"), dir.path()).seq, 5u);
    EXPECT_EQ(appendOK(incoming("B"), dir.path()).kind, ChainAppendOutcome::Kind::duplicateRequest);

    // Records added by another writer, in a new part and in the current one.
    auto loaded = LedgerChainStore::load(dir.path()).entries;
    const auto more = chainOf(2, loaded.back().seq + 1, loaded.back().hash);
    dir.write("ledger-2025-03-p02.jsonl", lineOf(more[0]));
    EXPECT_EQ(
        appendOK(incoming("X", "2025-03-15T00:00:00Z", more[0].requestKeyHash), dir.path()).kind,
        ChainAppendOutcome::Kind::duplicateRequest);
    dir.write("ledger-2025-03-p02.jsonl", linesOf(more));
    EXPECT_EQ(appendOK(incoming("E"), dir.path()).seq, more.back().seq + 1);

    // A part deleted by hand, the newest with the record the head names.
    std::filesystem::remove(dir / "ledger-2025-03-p02.jsonl");
    EXPECT_EQ(appendOK(incoming("F"), dir.path()).seq, more.back().seq + 2);

    const ChainFilesReport report = LedgerChainStore::verify(dir.path());
    EXPECT_EQ(report.entryCount, 5);
    EXPECT_EQ(report.status, ChainStatus::broken);
}

// Random appends mixed with changes behind the store's back (each of which changes a part's
// size): every outcome must be what a fresh read of the folder predicts.
TEST(LedgerAppend, RememberedDigestsAgreeWithAFreshRead) {
    TempDir dir;
    std::mt19937 random(20250314);
    const LedgerStoreLimits limits{2500, 4};
    std::vector<std::string> keys;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const LoadedChainFiles before = LedgerChainStore::read(dir.path());
        const int action = static_cast<int>(random() % 10);
        if (action == 0 && !before.files.empty()) {
            // Another writer cut the newest part's last record.
            const auto path = dir / before.files.back();
            std::string bytes = readFile(path);
            if (bytes.size() > 1) {
                bytes.pop_back();
                dir.write(before.files.back(), bytes.substr(0, bytes.rfind('\n') + 1));
            }
            continue;
        }
        if (action == 1 && !before.files.empty()) {
            // An interrupted write left a torn tail.
            dir.write(before.files.back(), readFile(dir / before.files.back()) + "{\"seq\":");
            continue;
        }
        if (action == 2 && before.files.size() > 1) {
            std::filesystem::remove(dir / before.files[random() % before.files.size()]);
            continue;
        }
        // Appends: mostly new requests, sometimes one seen before.
        std::string key = "k" + std::to_string(step);
        if (action == 3 && !keys.empty())
            key = keys[random() % keys.size()];
        keys.push_back(key);
        const std::string timestamp = "2025-0" + std::to_string(1 + step / 60) + "-10T00:00:00Z";
        std::optional<std::uint64_t> held;
        for (const LedgerChainEntry &e : before.entries) {
            if (e.requestKeyHash == key) {
                held = e.seq;
                break;
            }
        }
        // Numbers the head has recorded are never handed out again.
        std::uint64_t next = before.tail() ? before.tail()->seq + 1 : 1;
        if (const auto head = LedgerChainStore::readHead(dir.path()))
            next = std::max(next, head->lastSeq + 1);
        const ChainAppendOutcome outcome =
            appendOK(incoming("N" + std::to_string(step), timestamp, key), dir.path(), limits);
        if (held) {
            EXPECT_EQ(outcome.kind, ChainAppendOutcome::Kind::duplicateRequest);
            EXPECT_EQ(outcome.seq, *held);
        } else if (!held) {
            EXPECT_EQ(outcome.kind, ChainAppendOutcome::Kind::appended);
            EXPECT_EQ(outcome.seq, next);
        }
        const LoadedChainFiles after = LedgerChainStore::read(dir.path());
        EXPECT_EQ(after.tornLines + after.malformedLines, 0);
        if (outcome.kind == ChainAppendOutcome::Kind::appended) {
            ASSERT_TRUE(after.tail());
            EXPECT_EQ(after.tail()->seq, outcome.seq);
            EXPECT_EQ(after.files.back(), outcome.file);
            EXPECT_LE(after.files.size(), 4u);
        }
    }
}

// Change notices only come for changes made through the folder on this machine: a record
// written by another machine sharing the folder (here, through a second name of the part that
// is gone again before the next append) shows in the part's stamp alone, and must be seen
// before the next number is handed out.
TEST(LedgerAppend, SeesRecordsWrittenWhereNoNoticeComesFrom) {
    TempDir root;
    const auto dir = root / "ledger";
    appendOK(incoming("A"), dir);
    appendOK(incoming("B"), dir);
    const auto writeElsewhere = [&](const LedgerChainEntry &record) {
        ASSERT_EQ(::link((dir / march1).c_str(), (root / "alias.jsonl").c_str()), 0);
        std::ofstream(root / "alias.jsonl", std::ios::app | std::ios::binary) << lineOf(record);
        ASSERT_EQ(::unlink((root / "alias.jsonl").c_str()), 0);
    };

    const auto loaded = LedgerChainStore::read(dir).entries;
    const auto more = chainOf(1, 3, loaded.back().hash);
    writeElsewhere(more[0]);
    const ChainAppendOutcome duplicate =
        appendOK(incoming("X", "2025-03-14T09:26:53Z", more[0].requestKeyHash), dir);
    EXPECT_EQ(duplicate.kind, ChainAppendOutcome::Kind::duplicateRequest);
    EXPECT_EQ(duplicate.seq, 3u);
    writeElsewhere(chainOf(1, 4, more[0].hash)[0]);
    EXPECT_EQ(appendOK(incoming("C"), dir).seq, 5u);
    EXPECT_EQ(LedgerChainStore::verify(dir).status, ChainStatus::verified);
}

// A part or head file that also has a name outside the folder is never written through: the
// bytes would land in that other file as well.
TEST(LedgerAppend, NeverWritesThroughAFileWithAnotherName) {
    for (const std::string &name : {march1, std::string(ledgerHeadFile)}) {
        SCOPED_TRACE(name);
        TempDir root;
        const auto dir = root / "ledger";
        appendOK(incoming("A"), dir);
        const auto outside = root / "outside";
        ASSERT_EQ(::link((dir / name).c_str(), outside.c_str()), 0);
        const std::string before = readFile(outside);

        auto outcome =
            LedgerChainStore::append(incoming("B"), dir, LedgerStoreLimits::standard, now);
        EXPECT_EQ(readFile(outside), before);
        if (name == march1) {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error().kind, LedgerStoreError::Kind::writePart);
            EXPECT_EQ(outcome.error().code, std::make_error_code(std::errc::too_many_links));
            EXPECT_EQ(LedgerChainStore::read(dir).entries.size(), 1u);
        } else {
            // The record is stored; the head stays behind, as after any failed head write.
            ASSERT_TRUE(outcome);
            ASSERT_TRUE(outcome->headWriteError);
            EXPECT_EQ(outcome->headWriteError->code,
                      std::make_error_code(std::errc::too_many_links));
            EXPECT_FALSE(LedgerChainStore::verify(dir).headConsistent);
        }
        // Once the other name is gone the folder takes records again.
        ASSERT_EQ(::unlink(outside.c_str()), 0);
        appendOK(incoming("C"), dir);
        EXPECT_EQ(LedgerChainStore::verify(dir).status, ChainStatus::verified);
        EXPECT_TRUE(LedgerChainStore::verify(dir).headConsistent);
    }
}

// Part names take any zero padding; a part written as p1 is part 1 and takes the month's next
// records itself, rather than gaining a twin p01 that sorts level with it.
TEST(LedgerAppend, WritesOnIntoAPartNamedWithOtherPadding) {
    for (const std::string name : {"ledger-2025-03-p1.jsonl", "ledger-2025-03-p001.jsonl"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const auto records = chainOf(2);
        dir.write(name, linesOf(records));
        EXPECT_EQ(appendOK(incoming("N"), dir.path()).file, name);
        EXPECT_EQ(appendOK(incoming("M"), dir.path()).file, name);
        const LoadedChainFiles loaded = LedgerChainStore::load(dir.path());
        EXPECT_EQ(loaded.files, std::vector<std::string>{name});
        EXPECT_EQ(loaded.entries.size(), 4u);
        EXPECT_EQ(LedgerChainStore::readHead(dir.path())->file, name);
        EXPECT_EQ(LedgerChainStore::verify(dir.path()).status, ChainStatus::verified);
    }
}

// Appends keep the folder open between calls; each still goes to whatever the path names at
// that moment, and the folder that was there before is left exactly as it stood.
TEST(LedgerAppend, WritesToTheFolderThePathNamesAtEachAppend) {
    namespace fs = std::filesystem;
    struct Case {
        const char *name;
        // Changes what `dir` names; returns where the folder that was there went.
        std::function<fs::path(const fs::path &root, const fs::path &dir, const fs::path &other)>
            change;
        std::uint64_t nextSeq; // of the next append: 6 continues the other ledger's chain
    };
    const std::vector<Case> cases = {
        {"renamed away",
         [](const fs::path &root, const fs::path &dir, const fs::path &) {
             fs::rename(dir, root / "away");
             return root / "away";
         },
         1},
        {"removed and made again, empty",
         [](const fs::path &root, const fs::path &dir, const fs::path &) {
             fs::copy(dir, root / "away");
             fs::remove_all(dir);
             fs::create_directory(dir);
             return root / "away";
         },
         1},
        {"replaced by another ledger",
         [](const fs::path &root, const fs::path &dir, const fs::path &other) {
             fs::rename(dir, root / "away");
             fs::rename(other, dir);
             return root / "away";
         },
         6},
        {"replaced by a link to another ledger",
         [](const fs::path &root, const fs::path &dir, const fs::path &other) {
             fs::rename(dir, root / "away");
             fs::create_directory_symlink(other, dir);
             return root / "away";
         },
         6},
        {"a folder above it replaced",
         [](const fs::path &root, const fs::path &dir, const fs::path &other) {
             fs::rename(dir.parent_path(), root / "outer-away");
             fs::create_directory(dir.parent_path());
             fs::rename(other, dir);
             return root / "outer-away" / dir.filename();
         },
         6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path dir = root / "outer" / "ledger";
        const fs::path other = root.write("other/" + march1, linesOf(chainOf(5))).parent_path();
        for (const char *id : {"A", "B", "C"})
            appendOK(incoming(id), dir);
        const fs::path moved = c.change(root.path(), dir, other);
        const auto before = snapshot(moved);

        EXPECT_EQ(appendOK(incoming("N"), dir).seq, c.nextSeq);
        EXPECT_EQ(appendOK(incoming("M"), dir).seq, c.nextSeq + 1);
        const LoadedChainFiles now = LedgerChainStore::read(dir);
        ASSERT_GE(now.entries.size(), 2u);
        EXPECT_EQ(now.entries.back().id, "M");
        EXPECT_EQ(LedgerChainStore::verify(dir).status, ChainStatus::verified);
        EXPECT_EQ(snapshot(moved), before);
        EXPECT_EQ(LedgerChainStore::read(moved).entries.size(), 3u);
    }
}

// The part that takes records and the head are looked at through the files opened to write
// them: a file put in place of either between appends, in place or through another name, is
// read as it now is, and one that may not be written is refused as before.
TEST(LedgerAppend, SeesThePartAndHeadReplacedBetweenAppends) {
    namespace fs = std::filesystem;
    const std::string head(ledgerHeadFile);
    // The head's text for a record numbered `seq`, as the store writes it.
    const auto headText = [](std::uint64_t seq) {
        TempDir scratch;
        EXPECT_TRUE(LedgerChainStore::writeHead({march1, seq, "H", "2025-03-14T09:26:53Z"},
                                                scratch.path()));
        return readFile(scratch / std::string(ledgerHeadFile));
    };
    // Puts `bytes` in place of `name` under a new file, as a writer that renames would.
    const auto renameOver = [](const fs::path &dir, const std::string &name,
                               const std::string &bytes) {
        std::ofstream(dir / "incoming", std::ios::binary) << bytes;
        fs::rename(dir / "incoming", dir / name);
    };
    // Rewrites `name` through a second name outside the folder, gone again afterwards: no
    // change notice comes for the folder.
    const auto rewriteElsewhere = [](const fs::path &dir, const std::string &name,
                                     const std::string &bytes) {
        const fs::path alias = dir.parent_path() / "alias";
        ASSERT_EQ(::link((dir / name).c_str(), alias.c_str()), 0);
        std::ofstream(alias, std::ios::binary | std::ios::trunc) << bytes;
        ASSERT_EQ(::unlink(alias.c_str()), 0);
    };
    const auto linkTo = [](const fs::path &dir, const std::string &name, const std::string &bytes) {
        const fs::path target = dir.parent_path() / "target";
        std::ofstream(target, std::ios::binary) << bytes;
        fs::remove(dir / name);
        fs::create_symlink(target, dir / name);
    };

    struct Expected {
        std::optional<std::uint64_t> seq;              // absent: the append fails
        std::optional<LedgerStoreError::Kind> failure; // of the append or of its head write
    };
    struct Case {
        const char *name;
        std::function<void(const fs::path &dir, const std::vector<LedgerChainEntry> &held)> change;
        Expected expected;
    };
    using Kind = LedgerStoreError::Kind;
    const auto withOneMore = [](const std::vector<LedgerChainEntry> &held) {
        return linesOf(held) + lineOf(chainOf(1, 4, held.back().hash)[0]);
    };
    const std::vector<Case> cases = {
        {"part renamed over by one holding another record",
         [&](const fs::path &dir, const auto &held) { renameOver(dir, march1, withOneMore(held)); },
         {5, std::nullopt}},
        {"part rewritten through another name",
         [&](const fs::path &dir, const auto &held) {
             rewriteElsewhere(dir, march1, withOneMore(held));
         },
         {5, std::nullopt}},
        {"part replaced by a link",
         [&](const fs::path &dir, const auto &held) { linkTo(dir, march1, withOneMore(held)); },
         {std::nullopt, Kind::unreadablePart}},
        {"head renamed over by one naming a later record",
         [&](const fs::path &dir, const auto &) { renameOver(dir, head, headText(10)); },
         {11, std::nullopt}},
        {"head rewritten through another name",
         [&](const fs::path &dir, const auto &) { rewriteElsewhere(dir, head, headText(10)); },
         {11, std::nullopt}},
        {"head replaced by a link",
         [&](const fs::path &dir, const auto &) { linkTo(dir, head, headText(10)); },
         {4, Kind::writeHead}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const auto dir = root / "ledger";
        for (const char *id : {"A", "B", "C"})
            appendOK(incoming(id), dir);
        c.change(dir, LedgerChainStore::read(dir).entries);
        const std::string target = fs::exists(root / "target") ? readFile(root / "target") : "";

        auto outcome =
            LedgerChainStore::append(incoming("N"), dir, LedgerStoreLimits::standard, now);
        if (!c.expected.seq) {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error().kind, *c.expected.failure);
        } else {
            ASSERT_TRUE(outcome) << outcome.error().description();
            EXPECT_EQ(outcome->seq, *c.expected.seq);
            EXPECT_EQ(outcome->headWriteError.has_value(), c.expected.failure.has_value());
            if (outcome->headWriteError) {
                EXPECT_EQ(outcome->headWriteError->kind, *c.expected.failure);
            }
            EXPECT_EQ(LedgerChainStore::read(dir).entries.back().seq, *c.expected.seq);
        }
        // Nothing is written through a link.
        if (!target.empty()) {
            EXPECT_EQ(readFile(root / "target"), target);
        }
    }
}
