// The follow-up queue: queueing, the cap, the best fit for a stopping session, its files, and
// delivery as the reply to a Stop frame.

#include "Intake/IntakeTestSupport.h"
#include "Support/LackingRename.h"

#include "Overbrow/Intake/ApprovalReceipt.h"
#include "Overbrow/Intake/PromptQueue.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

using namespace overbrow;
using namespace intaketest;
using tarnwick::JSONValue;
namespace fs = std::filesystem;

namespace {

struct QueueFolder {
    testsupport::TempDir dir;
    fs::path file() const { return dir.path() / "queues.json"; }
    fs::path receipts() const { return dir.path() / "ledger" / "queues.jsonl"; }
    std::unique_ptr<PromptQueue> open() const {
        return std::make_unique<PromptQueue>(dir.path().string(), (dir.path() / "ledger").string());
    }
};

JSONValue storedEntry(const std::string &prompt, const std::string &state = "pending",
                      const std::string &queuedAt = "2025-03-05T14:07:09Z") {
    return JSONValue::object({{"agent", "codex"},
                              {"id", uuidText(QUuid::createUuid())},
                              {"prompt", prompt},
                              {"queuedAt", queuedAt},
                              {"state", state}});
}

} // namespace

TEST(PromptQueueing, TextsAreTrimmedAndAnotherAgentsSessionIsRefused) {
    QueueFolder folder;
    auto queue = folder.open();
    const auto entry = queue->queue(" codex ", "  fix the build\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->agent, "codex");
    EXPECT_EQ(entry->prompt, "fix the build");
    const std::string written = testsupport::readFile(folder.file());
    EXPECT_TRUE(written.starts_with(R"([{"agent":"codex","id":")"));
    struct stat st {};
    ::stat(folder.file().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_FALSE(queue->queue("codex", "x", SessionKey{"claude-code", {}, {}, {}}));
    EXPECT_FALSE(queue->queue("codex", " \n "));
    EXPECT_FALSE(queue->queue("  ", "x"));
    EXPECT_EQ(testsupport::readFile(folder.file()), written);
    EXPECT_EQ(queue->entries().size(), 1u);
    EXPECT_EQ(queue->lastError(), std::nullopt); // a refusal says nothing

    // What was written reads back the same, pinned session included.
    queue->queue("codex", "pinned", SessionKey{"codex", "s-9", 42u, std::nullopt});
    auto reopened = folder.open();
    EXPECT_EQ(reopened->entries().size(), 2u);
    EXPECT_EQ(reopened->entries()[1].session, (SessionKey{"codex", "s-9", 42u, std::nullopt}));
    EXPECT_EQ(reopened->lastError(), std::nullopt);
}

TEST(PromptQueueing, AtTheCapTheOldestPendingFollowUpIsCancelled) {
    QueueFolder folder;
    {
        tarnwick::JSONArray stored;
        stored.push_back(storedEntry("abc", "sent"));
        stored.push_back(storedEntry("abc"));
        stored.push_back(storedEntry(std::string(100, 'q')));
        for (int i = 0; i < 58; ++i)
            stored.push_back(storedEntry("p" + std::to_string(i)));
        folder.dir.write("queues.json", JSONValue(stored).canonical());
    }
    auto queue = folder.open();
    ASSERT_EQ(queue->pendingCount(), 60u);
    queue->queue("codex", "newest");
    EXPECT_EQ(queue->pendingCount(), 60u); // only the oldest pending one went
    EXPECT_EQ(queue->entries()[0].state, PromptQueue::EntryState::sent);
    EXPECT_EQ(queue->entries()[1].state, PromptQueue::EntryState::cancelled);
    EXPECT_EQ(queue->entries().size(), 62u);
    EXPECT_EQ(
        queue->lastError(),
        "queue cap (50 pending) reached \u2014 the oldest pending prompt was cancelled: abc\u2026");
    queue->queue("codex", "one more");
    EXPECT_EQ(queue->lastError(), "queue cap (50 pending) reached \u2014 the oldest pending prompt "
                                  "was cancelled: " +
                                      std::string(40, 'q') + "\u2026");

    // A failed write wins over the cap note.
    fs::create_directory(folder.dir.path() / "queues.json.tmp");
    queue->queue("codex", "and another");
    ASSERT_TRUE(queue->lastError());
    EXPECT_TRUE(queue->lastError()->starts_with("queued follow-ups file write failed: "));
    EXPECT_EQ(queue->entries().size(), 64u); // the change stays in memory
}

TEST(PromptQueueing, TheFollowUpThatFitsAStoppingSessionBest) {
    QueueFolder folder;
    auto queue = folder.open();
    const auto unpinned = queue->queue("codex", "any session");
    const auto byPid = queue->queue("codex", "same pid", SessionKey{"codex", {}, 42u, {}});
    const auto bySession = queue->queue("codex", "same session", SessionKey{"codex", "A", {}, {}});
    queue->queue("codex", "other session", SessionKey{"codex", "B", {}, {}});
    queue->queue("Codex", "other word");

    struct Case {
        SessionKey key;
        std::optional<QUuid> expected;
    };
    const Case cases[] = {
        {{"codex", "A", 42u, {}}, bySession->id},      {{"codex", "C", 42u, {}}, byPid->id},
        {{"codex", {}, {}, {}}, unpinned->id},         // everything scores 0: the oldest
        {{"codex", {}, {}, "ttys004"}, unpinned->id},  // no conflict with the pid pin, score 0
        {{"claude-code", "A", 42u, {}}, std::nullopt}, // never across agent words
    };
    for (const Case &c : cases) {
        const auto chosen = queue->pendingPrompt(c.key);
        EXPECT_EQ(chosen ? std::optional(chosen->id) : std::nullopt, c.expected)
            << c.key.agent << " " << c.key.sessionID.value_or("-");
    }
    queue->cancel(bySession->id);
    EXPECT_EQ(queue->pendingPrompt(SessionKey{"codex", "A", 42u, {}})->id, byPid->id);
    EXPECT_EQ(queue->pendingPrompt(std::string("codex"))->id, unpinned->id);
}

TEST(PromptQueueFiles, AnUnreadableFileStartsEmptyAndIsSetAsideBeforeTheFirstWrite) {
    const std::string cases[] = {
        JSONValue(tarnwick::JSONArray{storedEntry("x", "pending", "2025-03-05T14:07:09.5Z")})
            .canonical(),
        JSONValue(tarnwick::JSONArray{storedEntry("x", "delivered")}).canonical(),
        R"([{"agent":"codex","id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","queuedAt":"2025-03-05T14:07:09Z","state":"pending"}])",
        "[{",
    };
    for (const std::string &contents : cases) {
        QueueFolder folder;
        folder.dir.write("queues.json", contents);
        auto queue = folder.open();
        EXPECT_TRUE(queue->entries().empty());
        ASSERT_TRUE(queue->lastError()) << contents;
        EXPECT_TRUE(queue->lastError()->starts_with(
            "queued follow-ups file is corrupt \u2014 starting empty ("));
        EXPECT_TRUE(queue->lastError()->ends_with("): " + folder.file().string()));
        EXPECT_EQ(testsupport::readFile(folder.file()), contents); // untouched until a change

        queue->queue("codex", "after");
        std::vector<fs::path> aside;
        for (const auto &item : fs::directory_iterator(folder.dir.path()))
            if (item.path().filename().string().starts_with("queues.json.corrupt-"))
                aside.push_back(item.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(testsupport::readFile(aside[0]), contents);
        EXPECT_EQ(folder.open()->entries().size(), 1u);
    }
}

// A FIFO at the queue's name would hold the intake that loads it for as long as nobody writes.
TEST(PromptQueueFiles, AFifoAtTheQueuesNameIsUnreadableAtOnce) {
    QueueFolder folder;
    std::optional<std::string> error;
    EXPECT_TRUE(testsupport::returnsBesideAFifo(folder.file(),
                                                [&] { error = folder.open()->lastError(); }));
    EXPECT_EQ(error, "queued follow-ups file is corrupt \u2014 starting empty (the file could not "
                     "be read: not a regular file): " +
                         folder.file().string());
}

// A queue file behind a loop of links may or may not be there: the queue says it could not
// read it, rather than starting empty as if there were none.
TEST(PromptQueueFiles, APathThatCannotBeLookedAtIsNotTakenForAMissingFile) {
    testsupport::TempDir dir;
    fs::create_directory_symlink("loop", dir.path() / "loop");
    PromptQueue queue((dir.path() / "loop").string(), (dir.path() / "ledger").string());
    EXPECT_TRUE(queue.entries().empty());
    EXPECT_EQ(queue.lastError(),
              "queued follow-ups file is corrupt \u2014 starting empty (the file could not be "
              "read: " +
                  errnoText(ELOOP) + "): " + (dir.path() / "loop" / "queues.json").string());
    // The change stays in memory; the write says why it failed.
    ASSERT_TRUE(queue.queue("codex", "after"));
    EXPECT_EQ(queue.entries().size(), 1u);
    ASSERT_TRUE(queue.lastError());
    EXPECT_TRUE(queue.lastError()->starts_with("queued follow-ups file write failed: "));
}

TEST(PromptQueueFiles, AnUnreadableFileIsSetAsideWhereTheFileSystemLacksTheNoReplaceRename) {
    for (const int lacking : {EINVAL, ENOSYS}) {
        testsupport::LackingRename standIn(lacking);
        QueueFolder folder;
        folder.dir.write("queues.json", "[{");
        folder.dir.write("queues.json.corrupt-20250305T140709Z", "earlier");
        auto queue = folder.open();
        queue->setClock([] { return IntakeTime(std::chrono::seconds(1741183629)); });
        ASSERT_TRUE(queue->queue("codex", "after"));
        EXPECT_EQ(queue->lastError(), std::nullopt) << *queue->lastError();
        EXPECT_EQ(standIn.calls(), 2) << lacking; // the taken name, then the next one
        EXPECT_EQ(testsupport::readFile(folder.dir / "queues.json.corrupt-20250305T140709Z"),
                  "earlier");
        EXPECT_EQ(testsupport::readFile(folder.dir / "queues.json.corrupt-20250305T140709Z-2"),
                  "[{");
        EXPECT_EQ(folder.open()->entries().size(), 1u);
    }
}

TEST(PromptQueueFiles, MarkingSentWritesOneReceiptWithoutThePromptInAPrivateFolder) {
    QueueFolder folder;
    auto queue = folder.open();
    const auto entry = queue->queue("codex", "secret plan");
    EXPECT_TRUE(queue->markSent(entry->id));
    EXPECT_FALSE(queue->markSent(entry->id));
    EXPECT_EQ(queue->entries()[0].state, PromptQueue::EntryState::sent);
    EXPECT_TRUE(queue->entries()[0].sentAt);

    const std::string receipt = testsupport::readFile(folder.receipts());
    const auto parsed = JSONValue::parse(receipt.substr(0, receipt.size() - 1));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(receipt.back(), '\n');
    EXPECT_EQ(parsed->objectValue()->keys(),
              (std::vector<std::string>{"agent", "id", "kind", "promptDigest", "timestamp"}));
    EXPECT_EQ(*(*parsed)["kind"]->stringValue(), "stopReply");
    EXPECT_EQ(*(*parsed)["promptDigest"]->stringValue(), receiptDigestHex("secret plan"));
    EXPECT_EQ(*(*parsed)["id"]->stringValue(), uuidText(entry->id));
    EXPECT_EQ(receipt.find("secret plan"), std::string::npos);
    struct stat st {};
    ::stat(folder.receipts().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The receipts folder that the first receipt made is private too.
    ::stat(folder.receipts().parent_path().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    queue->markSent(queue->queue("codex", "second")->id);
    const std::string both = testsupport::readFile(folder.receipts());
    EXPECT_EQ(std::count(both.begin(), both.end(), '\n'), 2);
}

TEST(PromptQueueDelivery, AStopFrameIsAnsweredWithTheFollowUpThatFits) {
    QueueFolder folder;
    auto queue = folder.open();
    RunningSink running;
    queue->attach(*running.sink);
    const auto entry = queue->queue("claude-code", "now run the tests",
                                    SessionKey{"claude-code", "s-7", std::nullopt, std::nullopt});

    {
        HookClient earlier(running.path); // tells the server which session this sender runs
        earlier.send(frameLine(eventNamed("PreToolUse", "s-7")));
        EXPECT_EQ(earlier.readToEnd(), std::optional<std::string>(""));
    }
    HookClient stopping(running.path);
    stopping.send(frameLine(JSONValue::object({{"hook_event_name", "Stop"}})));
    EXPECT_EQ(stopping.readToEnd(),
              std::optional<std::string>(tarnwick::stopReply("now run the tests") + "\n"));
    const auto sent = [&] { return queue->entries()[0].state == PromptQueue::EntryState::sent; };
    ASSERT_TRUE(waitUntil(sent));
    EXPECT_EQ(running.feed->events().back().kind, tarnwick::HookEventKind::stop);
    EXPECT_TRUE(fs::exists(folder.receipts()));
    EXPECT_EQ(entry->id, queue->entries()[0].id);

    HookClient nothingQueued(running.path);
    nothingQueued.send(frameLine(JSONValue::object({{"hook_event_name", "StopFailure"}})));
    EXPECT_EQ(nothingQueued.readToEnd(), std::optional<std::string>(""));
}

TEST(PromptQueueDelivery, AFollowUpWhoseReplyCouldNotBeWrittenStaysQueued) {
    QueueFolder folder;
    auto queue = folder.open();
    RunningSink running;
    queue->attach(*running.sink);
    queue->queue("claude-code", "retry later");

    BlockingPolicy gate; // reused as a gate in front of the queue's provider
    gate.arm();
    const auto provider = running.sink->stopReplyProvider();
    running.sink->setStopReplyProvider([&gate, provider](const SessionKey &key) {
        gate.provider()();
        return provider(key);
    });
    HookClient stopping(running.path);
    stopping.send(frameLine(eventNamed("Stop")));
    gate.waitEntered();
    stopping.close(); // gone before the reply can be written
    gate.release();

    running.sink->flushClosures();
    letEventsRun(50);
    EXPECT_EQ(queue->entries()[0].state, PromptQueue::EntryState::pending);
    EXPECT_FALSE(fs::exists(folder.receipts()));
    ASSERT_TRUE(running.feed->lastError());
    EXPECT_TRUE(running.feed->lastError()->starts_with("reply write failed: errno "));

    // The next stop of the session is given it after all.
    HookClient again(running.path);
    again.send(frameLine(eventNamed("Stop")));
    EXPECT_EQ(again.readToEnd(),
              std::optional<std::string>(tarnwick::stopReply("retry later") + "\n"));
}

TEST(PromptQueueDelivery, OneFollowUpGoesToOneStoppingSessionOnly) {
    QueueFolder folder;
    auto queue = folder.open();
    RunningSink running;
    queue->attach(*running.sink);
    queue->queue("codex", "now run the tests"); // for any codex session

    // Two codex sessions stop before the main thread has heard of the first delivery.
    FrameFields one, two;
    one.agent = two.agent = "codex";
    two.pid = 4343;
    two.tty = "ttys002";
    HookClient first(running.path), second(running.path);
    first.send(frameLine(eventNamed("Stop", "a"), one));
    second.send(frameLine(eventNamed("Stop", "b"), two));
    const auto firstReply = first.readToEnd();
    const auto secondReply = second.readToEnd();
    ASSERT_TRUE(firstReply && secondReply);
    EXPECT_EQ(*firstReply + *secondReply, tarnwick::stopReply("now run the tests") + "\n");

    const auto sent = [&] { return queue->entries()[0].state == PromptQueue::EntryState::sent; };
    ASSERT_TRUE(waitUntil(sent));
    const std::string receipts = testsupport::readFile(folder.receipts());
    EXPECT_EQ(std::count(receipts.begin(), receipts.end(), '\n'), 1);
}
