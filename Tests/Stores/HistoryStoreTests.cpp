// The seven-day history on disk: day files and their appends, the recorder, loading and the
// queries, the step store, pruning, the scrub of stored rows and the recorder's start.

#include "Stores/StoresTestSupport.h"

#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Stores/HistoryStore.h"

#include "Support/TempDir.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <tuple>
#include <unordered_set>

using namespace overbrow;
using namespace storestest;
using tarnwick::HookEventKind;
namespace fs = std::filesystem;

namespace {

struct History {
    TimeZone zone{"Europe/Berlin"};
    testsupport::TempDir dir;
    fs::path folder = dir / "history";
    HistoryStore store{folder};
    IntakeTime now = utc(2025, 3, 10, 12);

    fs::path day(const std::string &stem) const { return folder / (stem + ".jsonl"); }
    fs::path stepDay(const std::string &stem) const { return folder / "steps" / (stem + ".jsonl"); }
    void write(const fs::path &file, const std::string &text) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
};

std::string rowLine(const QUuid &id, const std::string &timestamp, const std::string &summary,
                    const std::string &extra = R"(,"redaction":1)") {
    return R"({"agent":"claude-code","id":")" + uuidText(id) +
           R"(","kind":"stop","pid":4242,"summary":")" + summary + R"(","timestamp":")" +
           timestamp + R"(","tty":"ttys001")" + extra + "}";
}

RegistrySessionKey session() {
    return {"claude-code", 4242, std::string("ttys001")};
}

} // namespace

TEST(HistoryDayFiles, DaysNamesAndTimes) {
    TimeZone zone("America/New_York");
    // 03:30 UTC is still the evening before in New York.
    EXPECT_EQ(HistoryStore::dayString(utc(2025, 3, 10, 3, 30)), "2025-03-09");
    EXPECT_TRUE(HistoryStore::retainedDays(0, utc(2025, 3, 10)).empty());
    // Across the change to summer time, whole calendar days.
    EXPECT_EQ(HistoryStore::retainedDays(7, utc(2025, 3, 10, 15)),
              (std::vector<std::string>{"2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07",
                                        "2025-03-08", "2025-03-09", "2025-03-10"}));
    struct Case {
        const char *stem;
        bool valid;
    };
    for (const Case &c :
         {Case{"2025-03-10", true}, Case{"2025-13-45", true}, Case{"2025_03_10", false},
          Case{"2025-3-10", false}, Case{"\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA5-03-10", true}})
        EXPECT_EQ(HistoryStore::isValidDay(c.stem), c.valid) << c.stem;
    EXPECT_EQ(HistoryDayFiles::readTime("2025-03-05T10:00:00Z"), std::nullopt);
    EXPECT_EQ(HistoryDayFiles::readTime("2025-03-05T10:00:00.250Z"),
              utc(2025, 3, 5, 10, 0, 0, 250));
}

TEST(HistoryStore, RecordsDuplicatesAndCorrections) {
    History h;
    HookFeedEntry held = feedRow(HookEventKind::permissionRequest, utc(2025, 3, 10, 9));
    const HistoryEntry first = HistoryEntry::fromFeed(held);
    EXPECT_EQ(h.store.record(first), HistoryRecordOutcome::recorded());
    EXPECT_EQ(mode(h.day("2025-03-10")), 0600u);
    EXPECT_EQ(h.store.record(first), HistoryRecordOutcome::duplicate());

    HistoryEntry later = first;
    later.summary = "changed without an outcome";
    EXPECT_EQ(h.store.record(later), HistoryRecordOutcome::duplicate());

    const HookFeedEntry other = feedRow(HookEventKind::stop, utc(2025, 3, 10, 10));
    h.store.absorb({other});
    held.outcome = HookEntryOutcome::denied;
    held.outcomeAt = utc(2025, 3, 10, 9, 1);
    h.store.absorb({held});
    EXPECT_EQ(h.store.entries().size(), 2u);
    EXPECT_EQ(h.store.entries()[0].id, held.id); // the correction keeps its place
    EXPECT_EQ(h.store.entries()[0].outcome, HistoryOutcome::of(HistoryOutcome::Kind::denied));

    HistoryEntry flipped = h.store.entries()[0];
    flipped.outcome = HistoryOutcome::of(HistoryOutcome::Kind::allowed);
    EXPECT_EQ(h.store.record(flipped), HistoryRecordOutcome::duplicate());

    EXPECT_EQ(lines(h.day("2025-03-10")).size(), 3u);
    HistoryStore reread(h.folder);
    reread.load(7, h.now);
    ASSERT_EQ(reread.entries().size(), 2u);
    EXPECT_EQ(reread.entries()[0].outcome, HistoryOutcome::of(HistoryOutcome::Kind::denied));
}

TEST(HistoryStore, KeepsTimeOrderAsEntriesArriveLateOrCorrected) {
    History h;
    std::map<std::string, HistoryEntry> made;
    const auto record = [&](const std::string &name, int minute, bool decided = false) {
        if (!made.contains(name))
            made[name] = HistoryEntry::fromFeed(
                feedRow(HookEventKind::permissionRequest, utc(2025, 3, 10, 10, minute), name));
        HistoryEntry &entry = made[name];
        entry.timestamp = utc(2025, 3, 10, 10, minute);
        if (decided)
            entry.outcome = HistoryOutcome::of(HistoryOutcome::Kind::allowed);
        return h.store.record(entry);
    };
    const auto order = [&] {
        std::vector<std::string> names;
        for (const HistoryEntry &entry : h.store.entries())
            names.push_back(entry.summary);
        return names;
    };
    using Names = std::vector<std::string>;
    record("a", 10);
    record("b", 15);
    record("late", 12);
    record("same as b", 15); // after the entries of its time
    record("earliest", 0);
    record("held", 13);
    EXPECT_EQ(order(), (Names{"earliest", "a", "late", "held", "b", "same as b"}));
    EXPECT_EQ(record("held", 13, true), HistoryRecordOutcome::corrected());
    // A correction stays where it was even when its time moved; the next entry puts the list
    // back in time order.
    EXPECT_EQ(record("late", 40, true), HistoryRecordOutcome::corrected());
    EXPECT_EQ(order(), (Names{"earliest", "a", "late", "held", "b", "same as b"}));
    record("next", 20);
    EXPECT_EQ(order(), (Names{"earliest", "a", "held", "b", "same as b", "next", "late"}));
    record("last", 50);
    EXPECT_EQ(record("held", 13, true), HistoryRecordOutcome::duplicate());
    EXPECT_EQ(order(), (Names{"earliest", "a", "held", "b", "same as b", "next", "late", "last"}));

    // What a load of the day file gives is what memory holds.
    HistoryStore reread(h.folder);
    reread.load(7, h.now);
    EXPECT_EQ(reread.entries(), h.store.entries());
}

TEST(HistoryStore, NoSecretReachesTheDayFilesInTheClear) {
    History h;
    // Each secret with the part of it that must never be on disk.
    const std::pair<std::string, std::string> secrets[] = {
        {"ghp_16C7e42F292c6912E7710c838347Ae178B4a", "16C7e42F292c6912E7710c838347Ae178B4a"},
        {"sk-proj-abcdefghijklmnop1234", "abcdefghijklmnop1234"},
        {"AKIAIOSFODNN7EXAMPLE", "IOSFODNN7EXAMPLE"},
        {"https://me:s3cretpw99@github.com/x.git", "s3cretpw99"},
        {"Authorization: Bearer abcdefSECRETtoken", "abcdefSECRETtoken"},
        {"-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEAu1SU1LfVLPHCozMxH2Mo\n"
         "4lgOEePzNm0tRgeLezV6ffAt0gunVTLw7onLRnrq0/IzW7yWR7QkrmBL7jTKEn5u\n"
         "-----END RSA PRIVATE KEY-----",
         "u1SU1LfVLPHCozMxH2Mo"},
    };
    int second = 0;
    for (const auto &[secret, core] : secrets) {
        using tarnwick::JSONValue;
        const std::string payload =
            JSONValue::object(
                {{"cwd", "/home/" + secret},
                 {"tool_input", JSONValue::object({{"command", "echo " + secret},
                                                   {"api_key", "value-" + core},
                                                   {"nested", JSONValue::array({secret})}})},
                 {"tool_response", JSONValue::object({{"stdout", "out " + secret + " end"}})}})
                .canonical();
        for (const auto kind : {HookEventKind::postToolUse, HookEventKind::permissionRequest}) {
            HookFeedEntry row = feedRow(kind, h.now + std::chrono::seconds(second++),
                                        "Bash: echo " + secret, payload);
            row.agent = "claude " + secret;
            row.tty = row.sessionID = row.toolName = secret;
            row.cwd = "/work/" + secret;
            h.store.absorb({row});
            row.outcome = HookEntryOutcome::allowed;
            row.outcomeAt = row.timestamp;
            h.store.absorb({row});
        }
    }
    const std::string stem = HistoryStore::dayString(h.now);
    ASSERT_EQ(lines(h.day(stem)).size(), 24u);
    ASSERT_EQ(lines(h.stepDay(stem)).size(), 24u);
    const std::string onDisk =
        testsupport::readFile(h.day(stem)) + testsupport::readFile(h.stepDay(stem));
    for (const auto &[secret, core] : secrets)
        EXPECT_EQ(onDisk.find(core), std::string::npos) << secret;
}

TEST(HistoryStore, ARowLandsInTheLocalDayOfItsEvent) {
    History h; // Berlin: one hour ahead of UTC in March
    const HistoryEntry late =
        HistoryEntry::fromFeed(feedRow(HookEventKind::stop, utc(2025, 3, 9, 22, 59, 59, 900)));
    ASSERT_EQ(h.store.record(late), HistoryRecordOutcome::recorded());
    EXPECT_TRUE(fs::exists(h.day("2025-03-09")));
    EXPECT_FALSE(fs::exists(h.day("2025-03-10")));
}

TEST(HistoryStore, AFailedWriteIsReportedAndClearedByTheNextGoodOne) {
    History h;
    fs::create_directories(h.dir.path());
    h.write(h.folder, "a file where the folder should be");
    const auto failed =
        h.store.record(HistoryEntry::fromFeed(feedRow(HookEventKind::stop, utc(2025, 3, 10))));
    ASSERT_EQ(failed.kind, HistoryRecordOutcome::Kind::failed);
    EXPECT_TRUE(failed.message.starts_with("history write failed: "));
    EXPECT_EQ(h.store.lastRecordError(), std::optional<std::string>(failed.message));
    EXPECT_TRUE(h.store.entries().empty());

    fs::remove(h.folder);
    EXPECT_EQ(
        h.store.record(HistoryEntry::fromFeed(feedRow(HookEventKind::stop, utc(2025, 3, 10)))),
        HistoryRecordOutcome::recorded());
    EXPECT_FALSE(h.store.lastRecordError());
}

TEST(HistoryStore, LoadsTheRetainedDaysLaterLinesWinning) {
    History h;
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    h.write(h.day("2025-03-08"), rowLine(a, "2025-03-08T09:00:00.000Z", "first") + "\n\n{}\n" +
                                     rowLine(b, "2025-03-08T08:00:00.000Z", "b one") + "\n" +
                                     rowLine(b, "2025-03-08T08:00:00.000Z", "b two") + "\n");
    h.write(h.day("2025-03-09"), rowLine(a, "2025-03-09T07:00:00.000Z", "second") + "\n" +
                                     rowLine(a, "2025-03-09T07:00:00Z", "no fraction") + "\n");
    h.write(h.day("2025-03-01"), rowLine(QUuid::createUuid(), "2025-03-01T07:00:00.000Z", "old"));

    const HistoryLoadResult result = h.store.load(HistoryStore::retentionDays, h.now);
    EXPECT_EQ(result.days.size(), 7u);
    EXPECT_EQ(result.days.back(), "2025-03-10");
    EXPECT_EQ(result.skippedLines, 2);
    ASSERT_EQ(result.entries.size(), 2u);
    EXPECT_EQ(result.entries[0].summary, "b two");
    EXPECT_EQ(result.entries[1].summary, "second");

    const auto none = h.store.load(0, h.now);
    EXPECT_TRUE(none.days.empty());
    EXPECT_TRUE(h.store.entries().empty());
    EXPECT_TRUE(h.store.hasLoaded());
}

TEST(HistoryStore, Queries) {
    History h;
    const QUuid decided = QUuid::createUuid(), odd = QUuid::createUuid();
    h.write(
        h.day("2025-03-10"),
        rowLine(decided, "2025-03-10T09:00:00.000Z", "held",
                R"(,"outcome":"denied","redaction":1)") +
            "\n" +
            rowLine(odd, "2025-03-10T09:05:00.000Z", "odd",
                    R"(,"outcome":"queued","redaction":1)") +
            "\n" + rowLine(QUuid::createUuid(), "2025-03-10T09:10:00.000Z", "plain") + "\n" +
            R"({"agent":"codex","id":")" + uuidText(QUuid::createUuid()) +
            R"(","kind":"stop","summary":"elsewhere","timestamp":"2025-03-10T09:20:00.000Z","redaction":1})" +
            "\n");
    h.store.load(7, h.now);
    EXPECT_EQ(h.store.timeline(session()).size(), 3u);
    EXPECT_TRUE(h.store.timeline({"claude-code", std::nullopt, std::string("ttys001")}).empty());

    HookFeedEntry ring = feedRow(HookEventKind::stop, h.now);
    ring.pid = 99; // the same agent and terminal, another process: not the same session
    const auto sessions = h.store.sessionsWithLiveness({}, {ring});
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_TRUE(
        std::none_of(sessions.begin(), sessions.end(), [](const auto &s) { return s.isLive; }));
    ring.pid = 4242;
    const auto live = h.store.sessionsWithLiveness({}, {ring});
    EXPECT_EQ(std::count_if(live.begin(), live.end(), [](const auto &s) { return s.isLive; }), 1);

    const std::string receipts =
        R"({"agent":"claude-code","decision":"deny","expiryState":"decided","id":")" +
        uuidText(decided) + R"(","summaryDigest":"D","timestamp":"2025-03-10T09:00:03Z"})" + "\n" +
        R"({"agent":"claude-code","decision":"none","expiryState":"decided","id":")" +
        uuidText(odd) + R"(","summaryDigest":"D","timestamp":"2025-03-10T09:05:03Z"})" + "\n" +
        R"({"agent":"claude-code","decision":"allow","expiryState":"decided","id":")" +
        QString::fromStdString(uuidText(decided)).toLower().toStdString() +
        R"(","summaryDigest":"D","timestamp":"2025-03-10T09:00:09Z"})" + "\n";
    const fs::path receiptsFile = h.dir.write("approvals.jsonl", receipts);
    const auto decisions = h.store.decisions(session(), ReceiptsStore{receiptsFile});
    ASSERT_EQ(decisions.size(), 2u);
    EXPECT_EQ(decisions[0].label(), "deny"); // the lower-case copy of the id never matches
    EXPECT_EQ(decisions[1].entry.outcome, HistoryOutcome::unmodeled("queued"));
    EXPECT_TRUE(h.store.decisions(session(), ReceiptsStore{h.dir / "none.jsonl"}).empty());
}

TEST(StepStore, NumbersStepsPerSessionAndClosesThemOnce) {
    History h;
    StepStore &steps = h.store.stepStore();
    h.write(
        h.stepDay("2025-03-09"),
        R"({"agent":"claude-code","entryId":")" + uuidText(QUuid::createUuid()) +
            R"(","kind":"preToolUse","pid":4242,"seq":4,"status":"allowed","timestamp":"2025-03-09T10:00:00.000Z","tty":"ttys001"})" +
            "\n" +
            R"({"agent":"claude-code","entryId":"nope","kind":"preToolUse","seq":9,"status":"open","timestamp":"2025-03-09T10:00:00.000Z"})" +
            "\n");
    const auto loaded = steps.load(7, h.now);
    EXPECT_EQ(loaded.skippedLines, 1);

    std::vector<HookFeedEntry> rows;
    for (int i = 0; i < 3; ++i) {
        rows.push_back(feedRow(HookEventKind::permissionRequest, utc(2025, 3, 10, 9)));
        EXPECT_EQ(steps.record(rows.back()), HistoryRecordOutcome::recorded());
    }
    HookFeedEntry elsewhere = feedRow(HookEventKind::preToolUse, utc(2025, 3, 10, 8));
    elsewhere.pid.reset();
    EXPECT_EQ(steps.record(elsewhere), HistoryRecordOutcome::recorded());
    EXPECT_EQ(steps.record(feedRow(HookEventKind::notification, h.now)),
              HistoryRecordOutcome::duplicate());

    const auto mine = steps.steps(session());
    ASSERT_EQ(mine.size(), 4u);
    // Equal times list in number order.
    EXPECT_EQ(mine[1].seq, 5);
    EXPECT_EQ(mine[2].seq, 6);
    EXPECT_EQ(mine[3].seq, 7);
    const auto noPid = steps.steps({"claude-code", std::nullopt, std::string("ttys001")});
    ASSERT_EQ(noPid.size(), 1u);
    EXPECT_EQ(noPid[0].seq, 1);

    HookFeedEntry closing = rows[0];
    closing.outcome = HookEntryOutcome::denied;
    EXPECT_EQ(steps.record(closing), HistoryRecordOutcome::corrected());
    EXPECT_EQ(steps.record(closing), HistoryRecordOutcome::duplicate());
    closing.outcome = HookEntryOutcome::allowed;
    EXPECT_EQ(steps.record(closing), HistoryRecordOutcome::duplicate()); // closed for good
    const auto file = lines(h.stepDay("2025-03-10"));
    ASSERT_EQ(file.size(), 5u);
    EXPECT_NE(file.back().find(R"("seq":5,)"), std::string::npos);
    EXPECT_NE(file.back().find(R"("status":"denied")"), std::string::npos);
}

TEST(StepStore, OneSessionsStepsAreItsShareOfAllSteps) {
    History h;
    StepStore &steps = h.store.stepStore();
    // A stored agent word over its cap: building the step cuts it, which changes its key.
    const std::string longAgent(200, 'a');
    std::string stored;
    for (const auto &[agent, pid, seq] :
         {std::tuple<std::string, const char *, int>{"claude-code", R"("pid":4242,)", 1},
          {"claude-code", "", 1},
          {"claude-code", R"("pid":4242,)", 2},
          {longAgent, "", 1}})
        stored += R"({"agent":")" + agent + R"(","entryId":")" + uuidText(QUuid::createUuid()) +
                  R"(","kind":"preToolUse",)" + pid + R"("seq":)" + std::to_string(seq) +
                  R"(,"status":"open","timestamp":"2025-03-09T10:0)" + std::to_string(seq) +
                  R"(:00.000Z","tty":"ttys001"})" + "\n";
    h.write(h.stepDay("2025-03-09"), stored);
    steps.load(7, h.now);
    const RegistrySessionKey noPid{"claude-code", std::nullopt, std::string("ttys001")};
    EXPECT_EQ(steps.steps(session()).size(), 2u);
    EXPECT_EQ(steps.steps(noPid).size(), 1u);

    HookFeedEntry held = feedRow(HookEventKind::permissionRequest, utc(2025, 3, 10, 9));
    steps.record(held);
    held.outcome = HookEntryOutcome::denied;
    steps.record(held);
    HookFeedEntry other = feedRow(HookEventKind::preToolUse, utc(2025, 3, 10, 9, 30));
    other.agent = "codex";
    steps.record(other);

    const std::vector<SessionStep> all = steps.steps();
    ASSERT_EQ(all.size(), 6u);
    std::unordered_set<RegistrySessionKey> keys;
    for (const SessionStep &step : all)
        keys.insert(step.key());
    EXPECT_EQ(keys.size(), 4u);
    for (const RegistrySessionKey &key : keys) {
        std::vector<SessionStep> share;
        std::copy_if(all.begin(), all.end(), std::back_inserter(share),
                     [&](const SessionStep &step) { return step.key() == key; });
        EXPECT_EQ(steps.steps(key), share) << key.agent;
    }
    EXPECT_EQ(steps.steps(session()).back().status, "denied");
}

TEST(HistoryStore, PruneRemovesEveryDayOutsideTheWindow) {
    History h;
    for (const char *stem : {"2025-03-09", "2025-03-10", "2024-01-01", "2026-01-01"}) {
        h.write(h.day(stem), "x\n");
        h.write(h.stepDay(stem), "x\n");
    }
    h.write(h.folder / "2025-3-1.jsonl", "x\n");
    h.write(h.folder / "notes.txt", "x\n");
    EXPECT_EQ(h.store.prune(2, h.now), (std::vector<std::string>{"2024-01-01", "2026-01-01"}));
    EXPECT_TRUE(fs::exists(h.day("2025-03-09")));
    EXPECT_FALSE(fs::exists(h.stepDay("2026-01-01")));
    EXPECT_EQ(h.store.prune(0, h.now), (std::vector<std::string>{"2025-03-09", "2025-03-10"}));
    EXPECT_TRUE(fs::exists(h.folder / "2025-3-1.jsonl"));
    EXPECT_TRUE(fs::exists(h.folder / "notes.txt"));
    EXPECT_TRUE(fs::exists(h.folder / "steps"));
}

TEST(HistoryScrub, BringsStoredFilesUpToTheCurrentRedaction) {
    History h;
    const QUuid legacy = QUuid::createUuid(), current = QUuid::createUuid();
    const std::string currentRow = rowLine(current, "2025-03-10T09:00:00.000Z", "fine");
    h.write(h.day("2025-03-10"),
            rowLine(legacy, "2025-03-10T08:00:00.000Z", "password: pw; x", "") + "\n" + currentRow +
                "\nnot json\n");
    h.write(h.day("2025-03-09"), currentRow); // no final line feed
    h.write(h.day("2025-03-08"), "");
    std::filesystem::permissions(h.day("2025-03-08"), fs::perms(0644));
    h.write(h.folder / ".scrub-LEFTOVER.tmp", "old");
    h.write(h.folder / "2025-03-07.JSONL", "x");
    h.write(h.folder / "readme.md", "x");
    const fs::path target = h.dir.write("outside.jsonl", "keep");
    fs::create_symlink(target, h.day("2025-03-06"));

    const HistoryScrubReport report = h.store.scrubStoredRows(h.now);
    EXPECT_EQ(report.filesRewritten, 2);
    EXPECT_EQ(report.rowsDropped, 1);
    EXPECT_EQ(report.filesPurged,
              (std::vector<std::string>{"2025-03-06.jsonl", "2025-03-07.JSONL"}));
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(h.store.withheld(), std::optional<std::set<std::string>>(std::set<std::string>{}));
    EXPECT_EQ(h.store.stepStore().withheld(), h.store.withheld()); // missing folder
    EXPECT_EQ(report.notice(),
              std::optional<std::string>("Older history that could not be redacted was removed: 2 "
                                         "file(s), 1 unreadable row(s)."));

    const auto rewritten = lines(h.day("2025-03-10"));
    ASSERT_EQ(rewritten.size(), 2u);
    EXPECT_NE(rewritten[0].find(R"("redaction":1)"), std::string::npos);
    EXPECT_NE(rewritten[0].find(R"("summary":"password: [redacted]")"), std::string::npos);
    EXPECT_EQ(rewritten[1], currentRow);
    EXPECT_EQ(testsupport::readFile(h.day("2025-03-09")), currentRow + "\n");
    EXPECT_EQ(mode(h.day("2025-03-08")), 0600u);
    EXPECT_EQ(mode(h.day("2025-03-10")), 0600u);
    EXPECT_FALSE(fs::exists(h.folder / ".scrub-LEFTOVER.tmp"));
    EXPECT_TRUE(fs::exists(h.folder / "readme.md"));
    EXPECT_EQ(testsupport::readFile(target), "keep"); // the link went, not its target

    // A second pass finds nothing left to do.
    const HistoryScrubReport again = h.store.scrubStoredRows(h.now);
    EXPECT_FALSE(again.hasChanges());
    EXPECT_FALSE(h.store.integrityNotice());
}

TEST(HistoryScrub, ALinkedFolderWithholdsWhatItCannotVouchFor) {
    History h;
    const fs::path real = h.dir / "real-history";
    fs::create_directories(real);
    fs::create_symlink(real, h.folder);
    h.write(real / "2025-03-10.jsonl",
            rowLine(QUuid::createUuid(), "2025-03-10T08:00:00.000Z", "s", "") + "\n");
    h.write(real / "stray.jsonl.bak", "x");
    const HistoryScrubReport report = h.store.scrubStoredRows(h.now);
    EXPECT_EQ(report.filesRewritten, 1);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0],
              "stray.jsonl.bak sits behind a linked directory and was left alone");
    EXPECT_EQ(h.store.withheld(), std::optional<std::set<std::string>>({"stray.jsonl.bak"}));
    EXPECT_EQ(h.store.lastRecordError(),
              std::optional<std::string>("history redaction failed: " + report.failures[0]));
    EXPECT_TRUE(
        h.store.integrityNotice()->starts_with("Some stored history could not be redacted."));

    // A folder that cannot be listed: nothing of it may be read, while writing goes on.
    fs::create_symlink(h.dir.write("steps-file", "x"), h.folder / "steps");
    h.store.scrubStoredRows(h.now);
    EXPECT_FALSE(h.store.stepStore().withheld());
    h.store.stepStore().load(7, h.now);
    EXPECT_TRUE(h.store.stepStore().steps().empty());
}

TEST(HistoryStore, AttachedItFollowsTheFeed) {
    History h;
    const QUuid old = QUuid::createUuid();
    h.write(h.day(HistoryStore::dayString(std::chrono::system_clock::now())),
            rowLine(old, HistoryDayFiles::timeText(std::chrono::system_clock::now()), "p: x", "") +
                "\n");
    HookFeed feed(std::make_shared<HookSink>((h.dir / "s.sock").string()));
    const auto frame = [](const char *name) {
        const tarnwick::JSONValue value = tarnwick::JSONValue::object(
            {{"pid", 7},
             {"tty", "ttys002"},
             {"agent", "codex"},
             {"event", tarnwick::JSONValue::object(
                           {{"hook_event_name", name},
                            {"tool_name", "Bash"},
                            {"tool_input", tarnwick::JSONValue::object({{"command", "ls"}})}})}});
        HookFrame made;
        made.event = *tarnwick::HookEvent::parse(value);
        made.source.agent = "codex";
        made.source.pid = 7;
        made.source.tty = "ttys002";
        made.eventJSON = (*value["event"]).canonical();
        return made;
    };
    feed.ingest(frame("PreToolUse"));
    {
        HistorySubscription subscription = HistoryStore::attach(h.store, feed);
        EXPECT_TRUE(h.store.scrubReport());
        EXPECT_TRUE(h.store.hasLoaded());
        EXPECT_EQ(h.store.entries().size(), 2u);
        EXPECT_EQ(h.store.stepStore().steps().size(), 1u);
        feed.ingest(frame("Stop"));
        EXPECT_EQ(h.store.entries().size(), 3u);
    }
    feed.ingest(frame("Stop")); // released: no longer followed
    EXPECT_EQ(h.store.entries().size(), 3u);
}
