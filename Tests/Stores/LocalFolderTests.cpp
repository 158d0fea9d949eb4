// The application folder: where its paths lie, the modes its writers give it, the appends that
// history rows go through, and the handoff signing key.

#include "Stores/StoresTestSupport.h"

#include "Overbrow/Intake/ReceiptFile.h"
#include "Overbrow/Stores/ClipboardHistory.h"
#include "Overbrow/Stores/HandoffSigningKey.h"
#include "Overbrow/Stores/HistoryDayFiles.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Stores/LocalPaths.h"
#include "Overbrow/Stores/LocalPolicyStore.h"
#include "Overbrow/Stores/ReceiptsMigration.h"
#include "Overbrow/Stores/ReceiptsStore.h"
#include "Overbrow/Stores/StoreFiles.h"

#include "Support/TempDir.h"
#include "Support/TempHome.h"

#include "TarnwickProtocol/Handoff/HandoffSigner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace overbrow;
using namespace storestest;
namespace fs = std::filesystem;

TEST(LocalPaths, DeriveFromTheHomeOrTheDataFolder) {
    const std::string home = "/home/ada";
    const std::string root = "/home/ada/.local/share/TarnwickVantrel";
    EXPECT_EQ(LocalPaths::vantrelRoot(home), root);
    EXPECT_EQ(LocalPaths::vantrelRoot(home + "/"), root);
    EXPECT_EQ(LocalPaths::receiptsLedgerURL(home), fs::path(root) / "ledger/approvals.jsonl");
    EXPECT_EQ(LocalPaths::receiptsLedgerDirectory(home), fs::path(root) / "ledger");
    EXPECT_EQ(LocalPaths::policyURL(home), fs::path(root) / "policy.json");
    // The other notch app's ledger lies beside the root, not in it.
    EXPECT_EQ(LocalPaths::tarnwickLedgerDirectory(home),
              fs::path("/home/ada/.local/share/TarnwickNotch/ledger"));

    // Without a home: the data folder of the running user (the test's own home).
    const fs::path data = testsupport::currentHome().path() / ".local/share";
    EXPECT_EQ(LocalPaths::vantrelRoot(), (data / "TarnwickVantrel").string());
    EXPECT_EQ(HistoryStore::defaultDirectory(), data / "TarnwickVantrel/history");
    EXPECT_EQ(StepStore::defaultDirectory(), data / "TarnwickVantrel/history/steps");
}

TEST(LocalFolder, WritersMakePrivateFoldersAndFiles) {
    const fs::path root = LocalPaths::vantrelRoot();
    ASSERT_FALSE(fs::exists(root)); // nothing pre-creates the folder

    const IntakeTime now = utc(2025, 3, 5);
    ASSERT_TRUE(LocalPolicyStore(LocalPaths::vantrelRoot()).save(R"({"version":1})", now).saved);
    ASSERT_TRUE(LocalPolicyStore(LocalPaths::vantrelRoot()).save(R"({"version":2})", now).saved);
    HistoryStore history(HistoryStore::defaultDirectory());
    ASSERT_EQ(history.record(HistoryEntry::fromFeed(feedRow(tarnwick::HookEventKind::stop, now))),
              HistoryRecordOutcome::recorded());
    ASSERT_TRUE(HandoffSigningKey::loadOrCreate());
    const fs::path ledger = LocalPaths::receiptsLedgerDirectory();
    StoreFiles::makeFolders(ledger);
    std::ofstream(ledger / "approvals.jsonl")
        << R"({"agent":"a","decision":"allow","expiryState":"decided","id":"X","summaryDigest":"D","timestamp":"2025-03-05T10:00:00Z"})"
        << "\n";
    ASSERT_TRUE(ReceiptsMigration::migrateIfNeeded(ledger, now).archivedTo);

    std::vector<fs::path> files;
    for (const auto &item : fs::recursive_directory_iterator(root)) {
        if (item.is_directory())
            EXPECT_EQ(mode(item.path()), 0700u) << item.path();
        else
            files.push_back(item.path());
    }
    EXPECT_EQ(mode(root), 0700u);
    // policy.json, its backup, a history day file, the key, the archive, a chain part and head.
    EXPECT_GE(files.size(), 7u);
    for (const auto &file : files)
        EXPECT_EQ(mode(file), 0600u) << file;
}

TEST(StoreFiles, AppendNeverFollowsALinkAndClosesATornLine) {
    testsupport::TempDir dir;
    const fs::path elsewhere = dir.write("elsewhere.txt", "keep\n");
    fs::create_symlink(elsewhere, dir / "linked.jsonl");
    const auto refused = StoreFiles::appendPrivate(dir / "linked.jsonl", "row\n");
    ASSERT_FALSE(refused);
    EXPECT_EQ(testsupport::readFile(elsewhere), "keep\n");

    // A row cut short by a crash stays alone on its line; the next one is whole.
    const fs::path day = dir.write("2025-03-05.jsonl", "{\"a\":1}\n{\"b\":");
    ASSERT_TRUE(StoreFiles::appendPrivate(day, "{\"c\":3}\n"));
    EXPECT_EQ(lines(day), (std::vector<std::string>{"{\"a\":1}", "{\"b\":", "{\"c\":3}"}));

    const fs::path fresh = dir / "new.jsonl";
    ASSERT_TRUE(StoreFiles::appendPrivate(fresh, "x\n"));
    EXPECT_EQ(mode(fresh), 0600u);
}

// A FIFO (or any file that is not regular) at a store's name would hold its reader forever,
// and the policy is read for every held request: each reader refuses it at once, with the
// error it gives for a file it cannot read.
TEST(StoreFiles, AFifoAtAStoresNameIsRefusedWithoutWaiting) {
    struct Case {
        const char *store;
        std::string file;
        std::function<void(const fs::path &folder)> read;
    };
    const Case cases[] = {
        {"shared reader", "any.json",
         [](const fs::path &folder) {
             for (const auto links : {StoreFiles::Links::refuse, StoreFiles::Links::follow}) {
                 const auto read = StoreFiles::readWhole(folder / "any.json", links);
                 ASSERT_FALSE(read);
                 EXPECT_EQ(read.error().description, "cannot read " +
                                                         (folder / "any.json").string() +
                                                         ": not a regular file");
             }
         }},
        {"policy", "policy.json",
         [](const fs::path &folder) {
             EXPECT_EQ(LocalPolicyStore(folder).load().source, LocalPolicyStore::Source::starter);
         }},
        {"receipts", "ledger/approvals.jsonl",
         [](const fs::path &folder) {
             EXPECT_TRUE(ReceiptsStore{folder / "ledger" / "approvals.jsonl"}.read().rows.empty());
         }},
        {"migration", "approvals.jsonl",
         [](const fs::path &folder) {
             const auto report =
                 ReceiptsMigration::migrateIfNeeded(folder, std::chrono::system_clock::now());
             EXPECT_EQ(report.error, "approvals.jsonl could not be read (kept in place)");
         }},
        {"history day", "history/2025-03-05.jsonl",
         [](const fs::path &folder) {
             int lines = 0;
             HistoryDayFiles::readDays(folder / "history", {"2025-03-05"}, std::set<std::string>{},
                                       [&](std::string_view) { ++lines; });
             EXPECT_EQ(lines, 0);
         }},
        {"receipt append", "ledger/approvals.jsonl",
         [](const fs::path &folder) {
             const auto appended = ReceiptFile::appendLine(folder / "ledger" / "approvals.jsonl",
                                                           tarnwick::JSONValue::object({}));
             ASSERT_FALSE(appended);
             EXPECT_TRUE(appended.error().ends_with(": not a regular file")) << appended.error();
         }},
        {"clipboard history", "items.json",
         [](const fs::path &folder) {
             EXPECT_FALSE(ClipboardHistory::load(QString::fromStdString(folder.string())));
         }},
        {"signing key", "handoff-signing-key",
         [](const fs::path &folder) {
             const auto key = HandoffSigningKey::loadOrCreate(folder / "handoff-signing-key");
             ASSERT_FALSE(key);
             EXPECT_EQ(key.error().kind, HandoffSigningKey::Error::Kind::unreadable);
         }},
    };
    for (const Case &c : cases) {
        testsupport::TempDir dir;
        EXPECT_TRUE(testsupport::returnsBesideAFifo(dir / c.file, [&] { c.read(dir.path()); }))
            << c.store << " waited for a writer";
    }
}

TEST(StoreFiles, PrivateReadsRefuseALinkThatOthersFollow) {
    testsupport::TempDir dir;
    const std::string policy = R"({"version":2,"defaults":{"effect":"block"}})";
    const fs::path target = dir.write("elsewhere.json", policy);
    fs::create_symlink(target, dir / "linked.json");
    const auto refused = StoreFiles::readWhole(dir / "linked.json", StoreFiles::Links::refuse);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description, "cannot read " + (dir / "linked.json").string() +
                                               ": it is a link, which is not followed");
    EXPECT_EQ(StoreFiles::readWhole(dir / "linked.json", StoreFiles::Links::follow), policy);
    // The policy is written privately: a link at its name reads as no policy at all.
    fs::create_symlink(target, dir / "policy.json");
    EXPECT_EQ(LocalPolicyStore(dir.path()).load().source, LocalPolicyStore::Source::starter);
}

TEST(HandoffSigningKey, MadeOnceAndKept) {
    testsupport::TempDir dir;
    const fs::path file = dir / "app" / "handoff-signing-key";
    const auto first = HandoffSigningKey::loadOrCreate(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(fs::file_size(file), 32u);
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(mode(file.parent_path()), 0700u);
    const auto second = HandoffSigningKey::loadOrCreate(file);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->publicKey(), first->publicKey());
}

TEST(HandoffSigningKey, RunsMakingTheKeyAtOnceAllGetTheOneWholeKey) {
    // A key file is never seen half written: not by a run that starts meanwhile, and not by
    // a later run after a crash, either of which would refuse it for good.
    testsupport::TempDir dir;
    for (int round = 0; round < 30; ++round) {
        const fs::path file = dir / ("key-" + std::to_string(round));
        std::vector<std::optional<std::string>> keys(4);
        std::vector<std::thread> runs;
        for (std::size_t i = 0; i < keys.size(); ++i)
            runs.emplace_back([&, i] {
                if (const auto signer = HandoffSigningKey::loadOrCreate(file))
                    keys[i] = signer->publicKey();
            });
        for (auto &run : runs)
            run.join();
        for (const auto &key : keys) {
            ASSERT_TRUE(key) << "round " << round;
            EXPECT_EQ(key, keys[0]);
        }
        EXPECT_EQ(fs::file_size(file), 32u);
    }
    // Nothing but the keys is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 30);
}

TEST(HandoffSigningKey, AFileOfTheWrongLengthIsRefusedAndKept) {
    testsupport::TempDir dir;
    struct Case {
        const char *name;
        std::string contents;
    };
    for (const Case &c : {Case{"short", std::string(31, 'k')}, Case{"long", std::string(33, 'k')},
                          Case{"empty", std::string()}}) {
        const fs::path file = dir.write(c.name, c.contents);
        const auto loaded = HandoffSigningKey::loadOrCreate(file);
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.error().kind, HandoffSigningKey::Error::Kind::wrongLength);
        EXPECT_NE(loaded.error().message.find("left in place"), std::string::npos);
        EXPECT_EQ(testsupport::readFile(file), c.contents) << c.name;
    }
    // A link is never followed, to a key or anywhere else.
    const fs::path key = dir / "real-key";
    ASSERT_TRUE(HandoffSigningKey::loadOrCreate(key));
    fs::create_symlink(key, dir / "linked-key");
    const auto linked = HandoffSigningKey::loadOrCreate(dir / "linked-key");
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().kind, HandoffSigningKey::Error::Kind::unreadable);
}
