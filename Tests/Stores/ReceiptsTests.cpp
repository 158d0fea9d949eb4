// The receipts file read back as rows, and the move of older receipts into the hash chain.

#include "Stores/StoresTestSupport.h"

#include "Overbrow/Intake/ApprovalReceipt.h"
#include "Overbrow/Stores/LedgerChainWriter.h"
#include "Overbrow/Stores/ReceiptsMigration.h"
#include "Overbrow/Stores/ReceiptsStore.h"

#include "Support/TempDir.h"

#include "TarnwickProtocol/Ledger/LedgerChainStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace overbrow;
using namespace storestest;
namespace fs = std::filesystem;

namespace {

// Joins the JSON by hand without escaping, so the arguments must not contain quotes or
// backslashes. `extra` goes in unchanged before the closing brace and has to bring its own leading
// comma, as in ,"toolName":7.
std::string receipt(const std::string &id, const std::string &timestamp,
                    const std::string &decision = "allow", const std::string &expiry = "decided",
                    const std::string &extra = "") {
    return R"({"agent":"claude-code","decision":")" + decision + R"(","expiryState":")" + expiry +
           R"(","id":")" + id + R"(","summaryDigest":"AB12","timestamp":")" + timestamp + "\"" +
           extra + "}";
}

// Keeps the order of the snapshot, so one comparison checks both which rows were read and how they
// were sorted.
std::vector<std::string> ids(const ReceiptsSnapshot &snapshot) {
    std::vector<std::string> out;
    for (const auto &row : snapshot.rows)
        out.push_back(row.id);
    return out;
}

} // namespace

TEST(ReceiptsStore, ReadsRowsNewestFirstAndCountsTheRest) {
    const std::string text =
        receipt("A", "2025-03-05T10:00:00Z") + "\n" + "\n" +
        receipt("B", "2025-03-05T12:00:00Z", "deny") + "\n" +
        receipt("C", "2025-03-05T12:00:00.250Z") + "\n" + // a fraction never reads
        receipt("D", "2025-03-05T12:00:00Z", "allow", "decided", R"(,"toolName":7)") + "\n" +
        receipt("E", "2025-03-05T14:00:00+02:00") + "\n" + // the same instant as B
        "{}\n[1]\nnot json\n" +
        R"({"agent":"a","decision":"allow","expiryState":"decided","summaryDigest":"x","timestamp":"2025-03-05T10:00:00Z"})";
    const ReceiptsSnapshot snapshot = ReceiptsStore::parse(text);
    // The blank line is not counted. Five receipts, "{}", "[1]", "not json" and the last object
    // make 9; the last four are malformed, the final one because it has no id.
    EXPECT_EQ(snapshot.totalLines, 9);
    EXPECT_EQ(snapshot.malformedLines, 4);
    // Readable times newest first, equal times in file order, unreadable times last.
    EXPECT_EQ(ids(snapshot), (std::vector<std::string>{"B", "D", "E", "A", "C"}));
    // Row 1 is D, which carries the number 7 as its tool name.
    EXPECT_FALSE(snapshot.rows[1].toolName); // a number is no tool name, and no fault
    // A, C, D and E. C is counted although its time could not be read, since that affects only its
    // place in the order.
    EXPECT_EQ(snapshot.counts.at(ReceiptCountKey{"allow", "decided"}), 4);
    EXPECT_EQ(snapshot.counts.at(ReceiptCountKey{"deny", "decided"}), 1);

    // Nothing but line ends equals an empty snapshot, with no malformed lines; a missing file
    // below reads the same way.
    EXPECT_EQ(ReceiptsStore::parse("\n\n\n"), ReceiptsSnapshot::empty());
    testsupport::TempDir dir;
    EXPECT_EQ(ReceiptsStore{dir / "missing.jsonl"}.read(), ReceiptsSnapshot::empty());
}

namespace {

// The members build on each other in the order they are declared: `folder` needs `dir`, and `file`
// needs `folder`. The ledger folder itself is not created here, which the test without a receipts
// file depends on.
struct LedgerFolder {
    testsupport::TempDir dir;
    fs::path folder = dir / "ledger";
    fs::path file = folder / "approvals.jsonl";
    IntakeTime now = utc(2025, 3, 6, 9, 30, 15);

    // Opening the stream truncates, so a second call replaces the earlier rows. The stream closes
    // on return, which puts the rows on disk before a migration reads them.
    void writeReceipts(const std::vector<std::string> &rows) {
        fs::create_directories(folder);
        std::ofstream out(file);
        for (const auto &row : rows)
            out << row << "\n";
    }
    std::vector<tarnwick::LedgerChainEntry> chain() const {
        return tarnwick::LedgerChainStore::load(folder).entries;
    }
};

} // namespace

TEST(ReceiptsMigration, NothingToDoWithoutAReceiptsFile) {
    LedgerFolder ledger;
    EXPECT_EQ(ReceiptsMigration::migrateIfNeeded(ledger.folder, ledger.now),
              ReceiptsMigrationReport::notNeeded());
    // A run with nothing to do must not leave an empty ledger folder behind.
    EXPECT_FALSE(fs::exists(ledger.folder));
}

TEST(ReceiptsMigration, ResealsIntoANewChainAndArchives) {
    LedgerFolder ledger;
    // The rows are out of time order on purpose of the sort: sealed oldest first they become R1 at
    // 10:00, R2 at 11:00 and R3 at 12:00.
    ledger.writeReceipts({
        receipt("R3", "2025-03-05T12:00:00Z", "none", "hookGone"),
        receipt("R1", "2025-03-05T10:00:00Z", "allow", "decided",
                R"(,"class":"x","toolName":"WebFetch","outcome":"allowed")"),
        "{broken", receipt("R2", "2025-03-05T11:00:00Z", "none", "expired"),
        receipt("R1", "2025-03-05T13:00:00Z", "deny"), // the same request again
    });
    const auto report = ReceiptsMigration::migrateIfNeeded(ledger.folder, ledger.now);
    EXPECT_TRUE(report.legacyFileFound);
    // Every line counts, the broken one too: 3 resealed, 1 already chained and 1 unreadable make
    // 5. The unreadable line does not keep the file from being archived.
    EXPECT_EQ(report.rowsRead, 5);
    EXPECT_EQ(report.resealed, 3);
    // The second R1, a deny at 13:00, comes after the allow at 10:00. Its request is in the chain
    // by then, so the first decision stands and the later row is only counted.
    EXPECT_EQ(report.alreadyChained, 1);
    EXPECT_EQ(report.archivedTo, std::optional<std::string>("approvals.jsonl.pre-chain"));
    EXPECT_FALSE(report.error);
    EXPECT_FALSE(fs::exists(ledger.file));
    EXPECT_EQ(mode(ledger.folder / "approvals.jsonl.pre-chain"), 0600u);

    const auto chain = ledger.chain();
    ASSERT_EQ(chain.size(), 3u);
    // Oldest first; each keyed by the hash of its request id.
    EXPECT_EQ(chain[0].timestamp, "2025-03-05T10:00:00Z");
    EXPECT_EQ(chain[0].requestKeyHash, requestKeyHashHex("R1"));
    // The class "x" in the receipt is no known risk; the row is sealed without one instead of
    // being rejected.
    EXPECT_EQ(chain[0].risk, std::nullopt);
    EXPECT_EQ(chain[0].actionKind, tarnwick::LedgerActionKind::network);
    EXPECT_EQ(chain[0].enforcement, tarnwick::LedgerEnforcement::enforced);
    // With the decision "none" the expiry state settles the outcome: "expired" becomes expired,
    // while "hookGone" becomes observed, with the system as the actor.
    EXPECT_EQ(chain[1].decision, tarnwick::LedgerDecision::expired);
    EXPECT_EQ(chain[2].decision, tarnwick::LedgerDecision::observed);
    EXPECT_EQ(chain[2].decidedBy,
              (tarnwick::LedgerActor{tarnwick::LedgerActorKind::system, "hookGone"}));
    // This receipt had no toolName, and the chain entry gets a placeholder instead of an empty
    // name.
    EXPECT_EQ(chain[2].toolName, "unknown");
    EXPECT_EQ(tarnwick::LedgerChainStore::verify(ledger.folder).status,
              tarnwick::ChainStatus::verified);

    // A new receipts file beside the chain: rows already chained are found, the file stays.
    ledger.writeReceipts({receipt("R2", "2025-03-05T11:00:00Z", "none", "expired")});
    // The chain now exists before the run starts, unlike the first time. R2 is recognised by its
    // request hash and not sealed twice.
    const auto again = ReceiptsMigration::migrateIfNeeded(ledger.folder, ledger.now);
    EXPECT_EQ(again.alreadyChained, 1);
    EXPECT_EQ(again.resealed, 0);
    EXPECT_FALSE(again.archivedTo);
    EXPECT_TRUE(fs::exists(ledger.file));
}

TEST(ReceiptsMigration, AReceiptsFileThatIsALinkLeavesItsTargetAlone) {
    LedgerFolder ledger;
    // A second temporary folder keeps the target outside the ledger folder.
    testsupport::TempDir elsewhere;
    const fs::path target = elsewhere.write(
        "receipts.jsonl", receipt("R1", "2025-03-05T10:00:00Z", "allow", "decided") + "\n");
    // The mode is set explicitly so that the result does not depend on the umask. Tightening the
    // archive to 0600 through the link would show up here, because changing permissions follows
    // links by default.
    fs::permissions(target, fs::perms(0644));
    fs::create_directories(ledger.folder);
    fs::create_symlink(target, ledger.file);
    const auto report = ReceiptsMigration::migrateIfNeeded(ledger.folder, ledger.now);
    EXPECT_EQ(report.resealed, 1);
    EXPECT_EQ(report.archivedTo, std::optional<std::string>("approvals.jsonl.pre-chain"));
    // The link moved; the file it points to, outside the folder, kept its mode.
    EXPECT_TRUE(fs::is_symlink(ledger.folder / "approvals.jsonl.pre-chain"));
    EXPECT_EQ(mode(target), 0644u);
}

TEST(ReceiptsMigration, ACrashInTheMiddleLosesAndDoublesNothing) {
    LedgerFolder ledger;
    std::vector<std::string> rows, requests;
    for (int i = 0; i < 600; ++i) {
        requests.push_back("R" + std::to_string(1000 + i));
        char stamp[32];
        // One second per row, from 00:00:00 up to 00:09:59 for i = 599, so no two rows share a
        // time and the sealing order is fixed.
        std::snprintf(stamp, sizeof stamp, "2025-03-05T%02d:%02d:%02dZ", i / 3600, i / 60 % 60,
                      i % 60);
        rows.push_back(receipt(requests.back(), stamp));
    }
    ledger.writeReceipts(rows);

    // The migration runs in a child that is killed once its first record reached the chain.
    const std::string program =
        std::string(std::getenv("OVERBROW_TEST_BINARY_DIR")) + "/Tests/Stores/migration_child";
    const std::string folder = ledger.folder.string();
    // posix_spawn takes pointers to non-const characters, hence the casts. They point into
    // `program` and `folder`, which must outlive the call, and the null pointer ends the list.
    char *args[] = {const_cast<char *>(program.c_str()), const_cast<char *>(folder.c_str()),
                    nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself. The test must stop on failure, because a kill
    // with pid -1 would signal every process the user may reach.
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, args, environ), 0);
    // The name check skips the receipts file in the same folder, and the size check skips a part
    // file that was created but holds no record yet.
    const auto firstPart = [&] {
        std::error_code error;
        for (const auto &item : fs::directory_iterator(ledger.folder, error))
            if (tarnwick::parseLedgerFileName(item.path().filename().string()) &&
                fs::file_size(item.path(), error) > 0)
                return true;
        return false;
    };
    // The limit keeps a child that writes nothing from hanging the test; it is killed and
    // collected all the same. The steady clock is not moved by changes to the system time.
    const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!firstPart() && std::chrono::steady_clock::now() < give)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Waiting first makes sure the child has stopped appending before the next run starts. A child
    // that ended by itself would have left no interrupted migration to test.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";
    const std::size_t sealedBefore = ledger.chain().size();
    // At least one row must still be missing, or the second run would have nothing left to seal.
    ASSERT_LT(sealedBefore, requests.size());

    const auto report = ReceiptsMigration::migrateIfNeeded(ledger.folder, ledger.now);
    EXPECT_FALSE(report.error);
    // If 40 records had reached the chain before the kill, this run would find those 40 and seal
    // the other 560.
    EXPECT_EQ(report.resealed + report.alreadyChained, 600);
    // The chain existed when this run began, so the receipts file stays where it was.
    EXPECT_FALSE(report.archivedTo);
    EXPECT_TRUE(fs::exists(ledger.file));

    // A multiset keeps repeated hashes, so a request sealed twice shows as a count of 2; a plain
    // set would hide it.
    std::multiset<std::string> sealed;
    for (const auto &entry : ledger.chain())
        sealed.insert(entry.requestKeyHash.value_or(""));
    for (const std::string &request : requests)
        EXPECT_EQ(sealed.count(requestKeyHashHex(request)), 1u) << request;
    // The loop finds lost and doubled requests; the total also finds entries that belong to none
    // of them.
    EXPECT_EQ(sealed.size(), requests.size());
    EXPECT_EQ(tarnwick::LedgerChainStore::verify(ledger.folder).status,
              tarnwick::ChainStatus::verified);
}

TEST(ReceiptsMigration, ArchiveNameTakenGetsTheStampedName) {
    LedgerFolder ledger;
    ledger.writeReceipts({receipt("R1", "2025-03-05T10:00:00Z")});
    // The temporary stream closes at the end of the statement, so the name is taken on disk before
    // the migration starts.
    std::ofstream(ledger.folder / "approvals.jsonl.pre-chain") << "older\n";
    const auto report = ReceiptsMigration::migrateIfNeeded(ledger.folder, ledger.now);
    EXPECT_EQ(report.archivedTo,
              std::optional<std::string>("approvals.jsonl.pre-chain-2025-03-06T093015Z"));
    // The earlier archive must survive: the new one takes a name stamped with 09:30:15 from `now`
    // instead of replacing it.
    EXPECT_EQ(testsupport::readFile(ledger.folder / "approvals.jsonl.pre-chain"), "older\n");
}

TEST(ReceiptsMigration, AnUnreadableFileStaysInPlace) {
    LedgerFolder ledger;
    // The bytes 0xFF and 0xFE cannot occur in UTF-8. The file as a whole is refused, not counted
    // as one malformed row, so it is not archived either.
    ledger.writeReceipts({"\xff\xfe not text"});
    const auto report = ReceiptsMigration::migrateIfNeeded(ledger.folder, ledger.now);
    EXPECT_TRUE(report.legacyFileFound);
    EXPECT_EQ(report.error,
              std::optional<std::string>("approvals.jsonl could not be read (kept in place)"));
    EXPECT_TRUE(fs::exists(ledger.file));
}

TEST(ReceiptsMigration, AFailedAppendKeepsTheFileAndNamesTheRow) {
    LedgerFolder ledger;
    ledger.writeReceipts({receipt("R1", "2025-03-05T10:00:00Z")});
    // A folder where the month's part file should go makes every append fail.
    const fs::path part = ledger.folder / tarnwick::ledgerFileName("2025-03", 1);
    fs::create_directories(part);
    const auto report = ReceiptsMigration::migrateIfNeeded(ledger.folder, ledger.now);
    // The message is dereferenced next. It has to name the request, while the cause after the
    // colon is left open.
    ASSERT_TRUE(report.error);
    EXPECT_TRUE(report.error->starts_with("re-seal failed for request R1: ")) << *report.error;
    EXPECT_FALSE(report.archivedTo);
    EXPECT_TRUE(fs::exists(ledger.file));
}

// A decided allow for the request `id`.
static ApprovalReceipt allowedRow(const std::string &id) {
    ApprovalReceipt row;
    row.timestamp = "2025-03-05T10:00:00Z";
    row.decision = "allow";
    row.agent = "codex";
    row.summaryDigest = "AB";
    row.expiryState = "decided";
    // Only the id varies between these rows, so the request hash made from it is what tells them
    // apart.
    row.id = id;
    return row;
}

TEST(LedgerChainWriter, KnowsItsOwnRecordsAndRefusesADuplicate) {
    LedgerFolder ledger;
    // The ledger folder does not exist yet: loading gives no entries, and the first append has to
    // create it.
    LedgerChainWriter writer(ledger.folder, tarnwick::LedgerStoreLimits::standard);
    EXPECT_TRUE(writer.loaded().entries.empty());
    ApprovalReceipt row = allowedRow("REQ");
    ASSERT_TRUE(writer.append(row.chainEntry(), ledger.now));
    EXPECT_TRUE(writer.containsRequestKeyHash(requestKeyHashHex("REQ")));
    EXPECT_FALSE(writer.containsRequestKeyHash(requestKeyHashHex("OTHER")));
    const auto duplicate = writer.append(row.chainEntry(), ledger.now);
    // A duplicate is a regular outcome with its own kind, not a failure, so the result holds a
    // value here as well.
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->kind, tarnwick::ChainAppendOutcome::Kind::duplicateRequest);
    EXPECT_EQ(writer.verify().entryCount, 1);
}

// Reading the whole folder after every append would cost most of a second at a full folder
// for each decision; the writer reads when it is next asked, and then sees the folder as it is.
TEST(LedgerChainWriter, ReadsTheFolderWhenNextAskedNotAfterEachAppend) {
    LedgerFolder ledger;
    LedgerChainWriter writer(ledger.folder, tarnwick::LedgerStoreLimits::standard);
    ApprovalReceipt row = allowedRow("MINE");
    ASSERT_TRUE(writer.append(row.chainEntry(), ledger.now));
    row.id = "THEIRS";
    // This append goes past the writer straight to the folder, as another process would do it.
    ASSERT_TRUE(tarnwick::LedgerChainStore::append(
        row.chainEntry(), ledger.folder, tarnwick::LedgerStoreLimits::standard, ledger.now));
    // One entry is the writer's own, the other came from outside. A list kept up only from its own
    // appends would hold 1.
    EXPECT_EQ(writer.loaded().entries.size(), 2u);
    EXPECT_TRUE(writer.containsRequestKeyHash(requestKeyHashHex("THEIRS")));
}
