/*
 * Runs the chain store on real files in temporary folders, from file names and the head file to
 * loading, repair, verification and appending. A typical test builds linked records, writes their
 * lines as a part file, damages the bytes or the folder, and compares both the report and what is
 * left on disk. Reading and verifying leave a torn tail where it is, while loading moves it to a
 * side file, so a test that wants to see the damage must look before it loads. The last test puts
 * links and FIFOs under the store's file names and checks that files outside the folder stay
 * unchanged.
 */
#include "LedgerTestRecords.h"

#include "Support/TempDir.h"
#include "TarnwickProtocol/Ledger/LedgerChainStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnwick;
using namespace ledgertest;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

// A head file that agrees with the last record.
void writeMatchingHead(const TempDir &dir, const LedgerChainEntry &last, const std::string &file) {
    // A failed ASSERT_TRUE leaves only this helper, so the calling test still runs on.
    ASSERT_TRUE(LedgerChainStore::writeHead({file, last.seq, last.hash, "2025-03-14T09:26:53Z"},
                                            dir.path()));
}

bool present(const std::filesystem::path &p) {
    return std::filesystem::exists(p);
}

// Ends the test program when a call waits on a file for longer than any file read may take.
class Watchdog {
public:
    Watchdog() {
        // The handler may interrupt any code, so it uses only write and _exit, which are allowed
        // in a signal handler. It is installed before the alarm is set, since the default action
        // would end the program without the message.
        std::signal(SIGALRM, [](int) {
            const char text[] = "a ledger call waited on a file that is not a regular file\n";
            // The size less one leaves out the terminating null byte.
            [[maybe_unused]] auto written = ::write(2, text, sizeof text - 1);
            ::_exit(1);
        });
        ::alarm(60);
    }
    ~Watchdog() {
        ::alarm(0);
        // The alarm is cancelled first, so it cannot fire once the handler is gone.
        std::signal(SIGALRM, SIG_DFL);
    }
};

} // namespace

TEST(LedgerFolder, PartFileNames) {
    // The part number is padded to at least two digits, and a longer one is written in full.
    EXPECT_EQ(ledgerFileName("2025-03", 1), "ledger-2025-03-p01.jsonl");
    EXPECT_EQ(ledgerFileName("2025-03", 123), "ledger-2025-03-p123.jsonl");
    // Parsing is looser than writing: one digit, or several zeros, is accepted although
    // ledgerFileName would not write it so. A parsed name therefore need not print back to the
    // same text.
    EXPECT_EQ(parseLedgerFileName("ledger-2025-03-p7.jsonl"), (LedgerFileName{"2025-03", 7}));
    EXPECT_EQ(parseLedgerFileName("ledger-2025-03-p000.jsonl"), (LedgerFileName{"2025-03", 0}));
    // This is the largest 32-bit part number. The next one, 4294967296, is among the refused names
    // below and must not wrap to 0.
    EXPECT_EQ(parseLedgerFileName("ledger-2025-12-p4294967295.jsonl"),
              (LedgerFileName{"2025-12", 4294967295u}));
    // Refused are months that are not two digits from 01 to 12, part numbers that are missing,
    // signed or too large, other suffixes, a capital letter, and bytes outside ASCII. The last
    // literal is split after its escapes because the "03" that follows would otherwise be read as
    // more hex digits.
    for (const char *name :
         {"ledger-2025-3-p01.jsonl", "ledger-2025-00-p01.jsonl", "ledger-2025-13-p01.jsonl",
          "ledger-2025-03-p.jsonl", "ledger-2025-03-p+1.jsonl", "ledger-2025-03-p4294967296.jsonl",
          "ledger-2025-03-p01.jsonl.torn", "ledger-head.json", "ledger-2025-03-p-1.jsonl",
          "ledger-2025-03.jsonl", "ledger-.jsonl", "Ledger-2025-03-p01.jsonl",
          "ledger-2025-03-p\xD9\xA1"
          ".jsonl",
          "ledger-2025\xE2\x80\x91"
          "03-p01.jsonl"})
        EXPECT_FALSE(parseLedgerFileName(name)) << name;
}

TEST(LedgerFolder, HeadFileRoundTripAndFaults) {
    TempDir dir;
    // A folder without a head file gives an empty result.
    EXPECT_FALSE(LedgerChainStore::readHead(dir.path()));
    const LedgerHeadRecord head{march1, 3, "abc", "2025-03-14T09:26:53Z"};
    ASSERT_TRUE(LedgerChainStore::writeHead(head, dir.path()));
    EXPECT_EQ(readFile(dir / "ledger-head.json"),
              R"({"file":"ledger-2025-03-p01.jsonl","lastSeq":3,"tailHash":"abc",)"
              R"("updatedAt":"2025-03-14T09:26:53Z"})"
              "\n");
    // A newly created head is readable and writable by its owner only.
    EXPECT_EQ(modeOf(dir / "ledger-head.json"), 0600u);
    EXPECT_EQ(LedgerChainStore::readHead(dir.path()), head);

    // An existing head is overwritten in place and keeps its mode.
    ::chmod((dir / "ledger-head.json").c_str(), 0640);
    ASSERT_TRUE(LedgerChainStore::writeHead({"x", 1, "h", "t"}, dir.path()));
    EXPECT_EQ(modeOf(dir / "ledger-head.json"), 0640u);
    EXPECT_EQ(LedgerChainStore::readHead(dir.path())->file, "x");

    // Texts that need escapes are written as the canonical printer writes them.
    const LedgerHeadRecord odd{"a\"b\\c\u0001\u00e9", 9223372036854775807ull, "\n", "\u2028"};
    ASSERT_TRUE(LedgerChainStore::writeHead(odd, dir.path()));
    EXPECT_EQ(readFile(dir / "ledger-head.json"),
              JSONValue::object({{"file", odd.file},
                                 {"lastSeq", 9223372036854775807ll},
                                 {"tailHash", odd.tailHash},
                                 {"updatedAt", odd.updatedAt}})
                      .canonical() +
                  "\n");
    EXPECT_EQ(LedgerChainStore::readHead(dir.path()), odd);

    // A number given as text, a negative or fractional number, a missing key, a value that is not
    // an object, text that is not JSON and invalid UTF-8 all read as no head, not as a head with
    // defaults.
    for (const char *text :
         {R"({"file":"f","lastSeq":"3","tailHash":"h","updatedAt":"t"})",
          R"({"file":"f","lastSeq":-1,"tailHash":"h","updatedAt":"t"})",
          R"({"file":"f","lastSeq":1.5,"tailHash":"h","updatedAt":"t"})",
          R"({"file":"f","tailHash":"h","updatedAt":"t"})", R"([1])", "not json", "\xFF"}) {
        dir.write("ledger-head.json", text);
        EXPECT_FALSE(LedgerChainStore::readHead(dir.path())) << text;
    }
    // Unknown keys are ignored, and 0 is a valid last number.
    dir.write("ledger-head.json",
              R"({"extra":true,"file":"f","lastSeq":0,"tailHash":"h","updatedAt":"t"})");
    EXPECT_EQ(LedgerChainStore::readHead(dir.path()), (LedgerHeadRecord{"f", 0, "h", "t"}));
}

TEST(LedgerLoading, ListsPartsInMonthThenNumericPartOrder) {
    TempDir dir;
    const auto records = chainOf(3);
    // The parts are written out of order. The entries come back as 1, 2, 3 only when February's
    // part 10 is read first, then March's part 2, then March's part 10.
    dir.write("ledger-2025-03-p02.jsonl", lineOf(records[1]));
    dir.write("ledger-2025-02-p10.jsonl", lineOf(records[0]));
    dir.write("ledger-2025-03-p10.jsonl", lineOf(records[2]));
    // The head, a side file and a stray file share the folder, but none of them may be listed as a
    // part.
    dir.write("ledger-head.json", "{}");
    dir.write("ledger-2025-03-p02.jsonl.torn", "junk\n");
    dir.write("notes.txt", "x");
    const LoadedChainFiles loaded = LedgerChainStore::load(dir.path());
    EXPECT_EQ(loaded.files,
              (std::vector<std::string>{"ledger-2025-02-p10.jsonl", "ledger-2025-03-p02.jsonl",
                                        "ledger-2025-03-p10.jsonl"}));
    EXPECT_EQ(loaded.entries, records);
    EXPECT_EQ(loaded.tail()->seq, 3u);

    // A folder that does not exist counts as an empty ledger, not as an error.
    const LoadedChainFiles none = LedgerChainStore::load(dir / "missing");
    EXPECT_EQ(none, LoadedChainFiles{});
    EXPECT_EQ(LedgerChainStore::verify(dir / "missing"), ChainFilesReport{});
}

TEST(LedgerLoading, MovesATornLastLineToTheSideFile) {
    TempDir dir;
    const auto records = chainOf(4);
    const std::string good = linesOf({records[0], records[1], records[2]});
    // The first 20 bytes of the fourth line have no line feed, which is what makes the tail torn.
    const std::string cut = lineOf(records[3]).substr(0, 20);
    dir.write(march1, good + cut);
    // The side file already has content, so the test can tell appending from overwriting.
    dir.write(march1 + ".torn", "earlier\n");

    // Reading only counts it and writes nothing.
    const LoadedChainFiles seen = LedgerChainStore::read(dir.path());
    EXPECT_EQ(seen.entries.size(), 3u);
    EXPECT_EQ(seen.tornLines, 1);
    EXPECT_EQ(readFile(dir / march1), good + cut);
    // The torn tail alone breaks the chain status, although the three whole records link
    // correctly.
    EXPECT_EQ(LedgerChainStore::verify(dir.path()).status, ChainStatus::broken);

    const LoadedChainFiles loaded = LedgerChainStore::load(dir.path());
    EXPECT_EQ(loaded.entries.size(), 3u);
    // The count tells what this load found, even though the tail has been moved by the time it
    // returns.
    EXPECT_EQ(loaded.tornLines, 1);
    EXPECT_TRUE(loaded.unrepairedFiles.empty());
    EXPECT_EQ(readFile(dir / march1), good);
    // The fragment gets a line feed of its own, so the next one added starts on a new line.
    EXPECT_EQ(readFile(dir / (march1 + ".torn")), "earlier\n" + cut + "\n");

    const LoadedChainFiles again = LedgerChainStore::load(dir.path());
    EXPECT_EQ(again.entries.size(), 3u);
    // The part now ends in a line feed, so a second load finds nothing to move.
    EXPECT_EQ(again.tornLines, 0);
}

TEST(LedgerLoading, TellsTornLinesFromMalformedOnes) {
    const auto records = chainOf(3);
    const std::string a = lineOf(records[0]), b = lineOf(records[1]), c = lineOf(records[2]);
    // A complete JSON line that is not a record.
    const std::string notRecord = R"({"seq":"x"})"
                                  "\n";
    // Two whole lines: an object with invalid bytes in its text, and the third record with one bad
    // byte put in after its fifth. Both count as malformed, and the records around them are still
    // read.
    const std::string badUTF8 = "{\"id\":\"\xC3\x28\"}\n" + c.substr(0, 5) + "\xFF" + c.substr(5);
    // The counts are those of the first load. An empty sideFile means that no side file may exist
    // at all. Note the record without its line feed: its JSON is whole, yet it counts as torn, and
    // the side file then holds exactly its complete line.
    struct Case {
        const char *what;
        std::string part;
        std::size_t entries;
        std::int64_t torn, malformed;
        std::string afterLoad; // the part's bytes after a load
        std::string sideFile;
    } cases[] = {
        {"middle line not JSON", a + "garbage\n" + c, 2, 0, 1, a + "garbage\n" + c, ""},
        {"middle bad, last torn", a + "garbage\n" + b + "{\"seq\"", 2, 1, 1, a + "garbage\n" + b,
         "{\"seq\"\n"},
        {"last line a whole JSON non-record", a + b + notRecord, 2, 0, 1, a + b + notRecord, ""},
        {"last record without its line feed", a + b + c.substr(0, c.size() - 1), 2, 1, 0, a + b, c},
        // Only bytes after the last line feed are torn: a complete line is kept, however bad.
        {"last line not JSON, with line feeds after it", a + "{oops\n\n\n", 1, 0, 1,
         a + "{oops\n\n\n", ""},
        {"bad line right before a torn tail", a + "garbage\n" + "{\"seq\"", 1, 1, 1,
         a + "garbage\n", "{\"seq\"\n"},
        {"only one bad line", "nonsense", 0, 1, 0, "", "nonsense\n"},
        {"blank lines", "\n\n" + a + "\n\n" + b + "\n", 2, 0, 0, "\n\n" + a + "\n\n" + b + "\n",
         ""},
        {"invalid UTF-8 spoils only its lines", a + badUTF8 + b, 2, 0, 2, a + badUTF8 + b, ""},
        {"invalid UTF-8 in the last line", a + b + "\xFE\xFF\n", 2, 0, 1, a + b + "\xFE\xFF\n", ""},
        {"invalid UTF-8 in a torn tail", a + b + "\xFE\xFF", 2, 1, 0, a + b, "\xFE\xFF\n"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh folder for each case, so that no side file is carried over from the one before.
        TempDir dir;
        dir.write(march1, k.part);
        const LoadedChainFiles loaded = LedgerChainStore::load(dir.path());
        EXPECT_EQ(loaded.entries.size(), k.entries);
        EXPECT_EQ(loaded.tornLines, k.torn);
        EXPECT_EQ(loaded.malformedLines, k.malformed);
        // The part stays listed even when the repair leaves it empty, as with the single bad line.
        EXPECT_EQ(loaded.files, std::vector<std::string>{march1});
        EXPECT_EQ(readFile(dir / march1), k.afterLoad);
        if (k.sideFile.empty()) {
            EXPECT_FALSE(present(dir / (march1 + ".torn")));
        } else {
            EXPECT_EQ(readFile(dir / (march1 + ".torn")), k.sideFile);
            EXPECT_EQ(modeOf(dir / (march1 + ".torn")), 0600u);
        }
        // A repaired part stays as it is: its malformed lines are kept at every later load.
        const LoadedChainFiles again = LedgerChainStore::load(dir.path());
        EXPECT_EQ(again.entries, loaded.entries);
        EXPECT_EQ(again.tornLines, 0);
        EXPECT_EQ(again.malformedLines, k.malformed);
        EXPECT_EQ(readFile(dir / march1), k.afterLoad);
    }
}

TEST(LedgerLoading, LeavesThePartAloneWhenTheSideFileCannotBeWritten) {
    TempDir dir;
    const auto records = chainOf(2);
    // One whole record and 30 bytes of the second, without a line feed.
    const std::string bytes = lineOf(records[0]) + lineOf(records[1]).substr(0, 30);
    dir.write(march1, bytes);
    // A folder in the side file's place makes writing it fail.
    std::filesystem::create_directory(dir / (march1 + ".torn"));
    const LoadedChainFiles loaded = LedgerChainStore::load(dir.path());
    EXPECT_EQ(loaded.tornLines, 1);
    // The torn bytes are cut from the part only once they are kept elsewhere. Here that fails, so
    // the part is named and keeps every byte.
    EXPECT_EQ(loaded.unrepairedFiles, std::vector<std::string>{march1});
    EXPECT_EQ(readFile(dir / march1), bytes);
}

TEST(LedgerLoading, UnreadablePartsAreNamed) {
    TempDir dir;
    const auto records = chainOf(2);
    dir.write("ledger-2025-02-p01.jsonl", lineOf(records[0]));
    // A folder under a part's name cannot be read as a file (permissions do not stop root).
    std::filesystem::create_directory(dir / march1);
    const LoadedChainFiles loaded = LedgerChainStore::load(dir.path());
    EXPECT_EQ(loaded.entries.size(), 1u);
    // Both parts are listed, though only February's yields a record.
    EXPECT_EQ(loaded.files.size(), 2u);
    EXPECT_EQ(loaded.unreadableFiles, std::vector<std::string>{march1});
    // An unreadable part adds nothing to the line counts, so a caller has to look at
    // unreadableFiles as well.
    EXPECT_EQ(loaded.tornLines + loaded.malformedLines, 0);
}

TEST(LedgerVerification, ReportsEachKindOfDamage) {
    const auto records = chainOf(5);
    const std::string feb = "ledger-2025-02-p01.jsonl";
    // Works on a copy, so the shared records stay intact for the other cases. The index counts
    // from 0: without(2) drops sequence number 3.
    auto without = [&](std::size_t i) {
        auto copy = records;
        copy.erase(copy.begin() + static_cast<long>(i));
        return copy;
    };
    auto edited = records;
    // The stored hash is left as it was, so it no longer matches the content.
    edited[2].agent = "someone else";
    auto swapped = records;
    // Both records are unchanged and sealed. Only their links and numbers are out of order.
    std::swap(swapped[1], swapped[2]);
    auto resealed = records; // edited and resealed: the next link no longer fits
    resealed[2].summary = "changed";
    resealed[2].seal();

    struct Case {
        const char *what;
        std::string part;
        // When set, the head names the fifth record, whatever the part holds.
        bool head;
        ChainStatus status;
        // trimmed means that the first record does not start from the genesis link while the rest
        // holds together. headConsistent compares the head with the last record: a missing head is
        // inconsistent when there are records, but consistent when there are none.
        bool trimmed, headConsistent;
        std::int64_t entries;
    } cases[] = {
        {"intact", linesOf(records), true, ChainStatus::verified, false, true, 5},
        {"edited line", linesOf(edited), true, ChainStatus::broken, false, true, 5},
        {"edited and resealed line", linesOf(resealed), true, ChainStatus::broken, false, true, 5},
        {"removed line", linesOf(without(2)), true, ChainStatus::broken, false, true, 4},
        {"removed first line (pruned)", linesOf(without(0)), true, ChainStatus::verified, true,
         true, 4},
        // The head names a record the parts no longer hold: an acknowledged record is gone.
        {"removed last line", linesOf(without(4)), true, ChainStatus::broken, false, false, 4},
        {"reordered lines", linesOf(swapped), true, ChainStatus::broken, false, true, 5},
        {"torn tail", linesOf(records) + "{\"se", true, ChainStatus::broken, false, true, 5},
        {"malformed line", linesOf(records) + "{}\n", true, ChainStatus::broken, false, true, 5},
        {"no head file", linesOf(records), false, ChainStatus::verified, false, false, 5},
        {"only damage", "xx\n", false, ChainStatus::broken, false, true, 0},
        {"nothing", "", false, ChainStatus::empty, false, true, 0},
        {"every record gone, the head left", "", true, ChainStatus::broken, false, false, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        // The part is written even when its text is empty, which is why fileCount is 1 in every
        // case.
        dir.write(march1, k.part);
        if (k.head)
            writeMatchingHead(dir, records.back(), march1);
        const ChainFilesReport report = LedgerChainStore::verify(dir.path());
        EXPECT_EQ(report.status, k.status);
        EXPECT_EQ(report.trimmedGenesis, k.trimmed);
        EXPECT_EQ(report.headConsistent, k.headConsistent);
        EXPECT_EQ(report.entryCount, k.entries);
        EXPECT_EQ(report.fileCount, 1);
        // Waiting for the writers before reporting damage never leaves a lock file behind.
        EXPECT_FALSE(present(dir / "ledger.lock"));
    }

    // A part that cannot be read leaves a hole of unknown size: broken, even when it was the
    // oldest part and the rest would look pruned.
    TempDir dir;
    std::filesystem::create_directory(dir / feb);
    // March holds records 2 to 5, which would pass as a pruned ledger if the unreadable February
    // part were left out of account.
    dir.write(march1, linesOf(without(0)));
    writeMatchingHead(dir, records.back(), march1);
    const ChainFilesReport report = LedgerChainStore::verify(dir.path());
    EXPECT_EQ(report.status, ChainStatus::broken);
    // The unreadable part is counted as a file, but it adds no entries.
    EXPECT_EQ(report.fileCount, 2);
    EXPECT_EQ(report.entryCount, 4);
}

TEST(LedgerVerification, SequenceNumbersMustRiseAndTheHeadMustAgree) {
    // Links and seals every record correctly whatever its number, so only the numbering can make a
    // chain fail.
    auto numbered = [](std::vector<std::uint64_t> seqs) {
        std::vector<LedgerChainEntry> out;
        std::string prev(genesisPrevHash);
        for (std::uint64_t s : seqs) {
            LedgerChainEntry e = minimalRecord("R" + std::to_string(s));
            e.seq = s;
            out.push_back(e.chained(prev));
            prev = out.back().hash;
        }
        return out;
    };
    TempDir gaps;
    // The gap between 2 and 4 is accepted: numbers must rise, but need not be consecutive while
    // the links hold.
    const auto rising = numbered({1, 2, 4});
    gaps.write(march1, linesOf(rising));
    writeMatchingHead(gaps, rising.back(), march1);
    EXPECT_EQ(LedgerChainStore::verify(gaps.path()).status, ChainStatus::verified);

    TempDir behind;
    behind.write(march1, linesOf(rising));
    // The head says 3 while the last record is 4, so it lags behind the parts. That makes it
    // inconsistent but leaves the chain verified, unlike a head that names a record the parts have
    // lost.
    ASSERT_TRUE(LedgerChainStore::writeHead({march1, 3, rising.back().hash, "t"}, behind.path()));
    const ChainFilesReport report = LedgerChainStore::verify(behind.path());
    EXPECT_EQ(report.status, ChainStatus::verified);
    EXPECT_FALSE(report.headConsistent);

    TempDir falling;
    // Each link fits, yet 2 after 3 is enough to break the chain.
    falling.write(march1, linesOf(numbered({1, 3, 2})));
    EXPECT_EQ(LedgerChainStore::verify(falling.path()).status, ChainStatus::broken);
}

// Parts, side files, the head file and the lock file are opened without following links and
// without waiting, and anything but a regular file under their names is refused: a link could
// lead a write out of the folder, and a FIFO would hold every call until someone wrote to it.
TEST(LedgerFolder, RefusesAnythingButRegularFiles) {
    // Declared first so that it covers every case: opening a FIFO in the ordinary way could block
    // the test forever.
    const Watchdog watchdog;
    const auto record = chainOf(1)[0];
    // One good line and a fragment, so a load or an append has to write the side file before it
    // can go on.
    const std::string torn = lineOf(record) + "{\"cut";
    struct Case {
        const char *what;
        std::function<void(const TempDir &dir, const TempDir &outside)> setup;
        std::optional<LedgerStoreError::Kind> refused; // absent: appended, the head not written
    } cases[] = {
        {"a FIFO named like a part",
         [](const TempDir &dir, const TempDir &) { ::mkfifo((dir / march1).c_str(), 0600); },
         LedgerStoreError::Kind::unreadablePart},
        {"a link named like a part",
         [](const TempDir &dir, const TempDir &outside) {
             // The target is a valid part with one record, so it is the link that is refused and
             // not the content.
             std::filesystem::create_symlink(outside / "part", dir / march1);
         },
         LedgerStoreError::Kind::unreadablePart},
        {"a link in the side file's place",
         [&](const TempDir &dir, const TempDir &outside) {
             dir.write(march1, torn);
             // If the link were followed, the fragment would land in the victim file.
             std::filesystem::create_symlink(outside / "victim", dir / (march1 + ".torn"));
         },
         LedgerStoreError::Kind::unrepairedPart},
        {"a second name of a file elsewhere in the side file's place",
         [&](const TempDir &dir, const TempDir &outside) {
             // A hard link is a regular file and not a symbolic link, so neither of those two
             // checks alone would stop a write from reaching the victim.
             dir.write(march1, torn);
             ::link((outside / "victim").c_str(), (dir / (march1 + ".torn")).c_str());
         },
         LedgerStoreError::Kind::unrepairedPart},
        {"a FIFO in the side file's place",
         [&](const TempDir &dir, const TempDir &) {
             dir.write(march1, torn);
             ::mkfifo((dir / (march1 + ".torn")).c_str(), 0600);
         },
         LedgerStoreError::Kind::unrepairedPart},
        {"a FIFO in the lock file's place",
         [&](const TempDir &dir, const TempDir &) {
             // The part is intact, which leaves the lock file as the only obstacle.
             dir.write(march1, lineOf(record));
             ::mkfifo((dir / "ledger.lock").c_str(), 0600);
         },
         LedgerStoreError::Kind::lockFolder},
        {"a FIFO in the head file's place",
         [&](const TempDir &dir, const TempDir &) {
             // The head is not needed to append: the record goes into the part, and the failed
             // head write is reported beside the success.
             dir.write(march1, lineOf(record));
             ::mkfifo((dir / "ledger-head.json").c_str(), 0600);
         },
         std::nullopt},
        {"a link in the head file's place",
         [&](const TempDir &dir, const TempDir &outside) {
             dir.write(march1, lineOf(record));
             std::filesystem::create_symlink(outside / "victim", dir / "ledger-head.json");
         },
         std::nullopt},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir, outside;
        // One file must never be written to, the other must never be read as a part. Both are
        // compared again after the calls.
        outside.write("victim", "untouched\n");
        outside.write("part", lineOf(record));
        k.setup(dir, outside);

        // In every case the head is absent, a FIFO or a link, so there is none to read.
        EXPECT_FALSE(LedgerChainStore::readHead(dir.path()));
        // The results are dropped on purpose: these calls have to return without waiting and
        // without touching the outside files. The load cannot repair the side file cases, so the
        // append below still meets the torn tail.
        LedgerChainStore::read(dir.path());
        LedgerChainStore::verify(dir.path());
        LedgerChainStore::load(dir.path());
        auto entry = minimalRecord("N");
        entry.requestKeyHash = "new";
        const auto outcome =
            LedgerChainStore::append(entry, dir.path(), LedgerStoreLimits::standard, {});
        if (k.refused) {
            ASSERT_FALSE(outcome);
            // The kind tells which file stopped the append: the part itself, its side file or the
            // lock.
            EXPECT_EQ(outcome.error().kind, *k.refused);
        } else {
            ASSERT_TRUE(outcome);
            // The entry came in with number 1. The store gives it the next one after the single
            // record already there.
            EXPECT_EQ(outcome->seq, 2u);
            EXPECT_TRUE(outcome->headWriteError);
        }
        EXPECT_EQ(readFile(outside / "victim"), "untouched\n");
        EXPECT_EQ(readFile(outside / "part"), lineOf(record));
    }

    // Read and verified, a part that is not a regular file counts as one that cannot be read.
    TempDir dir;
    ::mkfifo((dir / march1).c_str(), 0600);
    // The part is named as unreadable, not skipped, so the verification below cannot take the
    // folder for an empty ledger.
    EXPECT_EQ(LedgerChainStore::read(dir.path()).unreadableFiles, std::vector<std::string>{march1});
    EXPECT_EQ(LedgerChainStore::verify(dir.path()).status, ChainStatus::broken);
}
