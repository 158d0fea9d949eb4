// The hook feed's rows, held list and resolutions, and its text rules.

#include "Intake/IntakeTestSupport.h"

#include "Overbrow/Intake/IntakePaths.h"
#include "Overbrow/Intake/PeekQueueModel.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace overbrow;
using namespace intaketest;
using tarnwick::JSONValue;

namespace {

// The feed shares ownership of the sink, and the sink is kept as a member too, so that tests can
// call its handlers as a running server would.
struct IdleFeed {
    testsupport::TempDir dir;
    std::shared_ptr<HookSink> sink =
        std::make_shared<HookSink>((dir.path() / "hook.sock").string(), 30);
    HookFeed feed{sink};

    // The parser expects the event inside an envelope, hence the wrapping object. Its result is
    // dereferenced unchecked, so the event built here has to be one that parses.
    HookFrame frame(const std::string &session, std::optional<QUuid> pending = std::nullopt) {
        const JSONValue event = eventNamed("PermissionRequest", session);
        return HookFrame{HookEventSource{},
                         *tarnwick::HookEvent::parse(JSONValue::object({{"event", event}})),
                         event.canonical(), pending};
    }
    // Goes straight to the feed without passing through the sink. The second serves as the
    // timestamp, which lets a test tell two resolutions of one request apart.
    void resolve(const QUuid &id, HookRequestOutcome outcome, int second) {
        feed.pendingResolved({id, outcome, IntakeTime(std::chrono::seconds(second)), false});
    }
};

// Sets only the kind and the payload, the two things the limit message is worked out from in these
// tests.
HookFeedEntry rowOf(tarnwick::HookEventKind kind, const JSONValue &payload) {
    HookFeedEntry row;
    row.kind = kind;
    row.payloadJSON = payload.canonical();
    return row;
}

} // namespace

TEST(HookFeedRows, TheRingKeepsTheNewest200InArrivalOrder) {
    // Counts of frames, read at the end or after every frame: around the ring's size, and
    // around the point where the rows beyond it are dropped.
    for (const int count : {1, 200, 201, 399, 400, 401, 1000}) {
        // Reading after every frame and reading once at the end must give the same rows, so
        // dropping old rows may not depend on when someone looks.
        for (const bool readEachTime : {false, true}) {
            IdleFeed idle;
            for (int i = 0; i < count; ++i) {
                idle.feed.ingest(idle.frame("s" + std::to_string(i)));
                if (readEachTime) {
                    ASSERT_LE(idle.feed.events().size(), HookFeed::capacity);
                }
            }
            const auto &rows = idle.feed.events();
            const int kept = std::min(count, int(HookFeed::capacity));
            ASSERT_EQ(rows.size(), std::size_t(kept)) << count;
            // With 201 frames 200 are kept: k = 0 expects s1 and k = 199 expects s200, so s0 is
            // the one that was dropped.
            for (int k = 0; k < kept; ++k)
                ASSERT_EQ(rows[k].sessionID, "s" + std::to_string(count - kept + k)) << count;
        }
    }
}

TEST(HookFeedRows, AResolutionLeavesARowThatHasLeftTheRingAlone) {
    IdleFeed idle;
    const QUuid held = QUuid::createUuid();
    idle.feed.ingest(idle.frame("held", held));
    // After 250 more frames the newest 200 are s50 to s249, so the held request's row is long
    // gone.
    for (int i = 0; i < 250; ++i)
        idle.feed.ingest(idle.frame("s" + std::to_string(i)));
    int changed = 0;
    // Connected after the frames went in, so the counter sees only what the resolution causes.
    QObject::connect(&idle.feed, &HookFeed::eventsChanged, [&changed] { ++changed; });
    idle.resolve(held, HookRequestOutcome::expired(), 3);
    EXPECT_EQ(changed, 0);
    ASSERT_EQ(idle.feed.events().size(), HookFeed::capacity);
    for (const HookFeedEntry &row : idle.feed.events())
        EXPECT_NE(row.id, held);
}

TEST(HookFeedRows, AResolutionMarksTheRowItOpenedAndLeavesTheHeldList) {
    IdleFeed idle;
    const QUuid held = QUuid::createUuid();
    HookPendingRequest request;
    request.id = held;
    // Calls the handler that the feed put on the sink. This fills the held list, while the row
    // comes separately from the frame ingested below.
    idle.sink->pendingHandler(request); // as the server reports it
    idle.feed.ingest(idle.frame("plain"));
    // The pending id becomes the row's id, and that is how a later resolution finds the row to
    // mark.
    idle.feed.ingest(idle.frame("held", held));
    EXPECT_NE(idle.feed.events()[0].id, held); // a frame that held nothing gets its own id
    ASSERT_EQ(idle.feed.pendingApprovals().size(), 1u);

    idle.resolve(held, HookRequestOutcome::decided(HookApprovalDecision::deny("no")), 5);
    // The request is already off the held list by now, yet its row is still updated: the denial at
    // second 5 gives way to expired at second 9.
    idle.resolve(held, HookRequestOutcome::expired(), 9); // a later one overwrites
    EXPECT_TRUE(idle.feed.pendingApprovals().empty());
    EXPECT_EQ(idle.feed.events()[1].outcome, HookEntryOutcome::expired);
    EXPECT_EQ(idle.feed.events()[1].outcomeAt, IntakeTime(std::chrono::seconds(9)));
    EXPECT_FALSE(idle.feed.events()[0].outcome);

    // A request whose row has left the ring is still taken off the list.
    const QUuid gone = QUuid::createUuid();
    // No frame was ingested for this id, so the feed has no row for it, just as if the row had
    // been pushed out of the ring.
    request.id = gone;
    idle.sink->pendingHandler(request);
    idle.resolve(gone, HookRequestOutcome::hookGone(), 11);
    EXPECT_TRUE(idle.feed.pendingApprovals().empty());
    EXPECT_EQ(idle.feed.lastApprovalResolution()->id, gone);
    // The resolution without a row must not land on another one, so the earlier outcome is still
    // there.
    EXPECT_EQ(idle.feed.events()[1].outcome, HookEntryOutcome::expired);
}

TEST(HookFeedRows, TheSocketPathIsShortenedOnlyUnderTheHomeFolder) {
    const std::string home = IntakePaths::homeFolder();
    // Neither sink is started, so these paths are only text and nothing has to exist there.
    HookFeed inside(std::make_shared<HookSink>(home + "/x/hook.sock"));
    HookFeed outside(std::make_shared<HookSink>("/var/run/hook.sock"));
    EXPECT_EQ(inside.shortSocketPath(), "~/x/hook.sock");
    EXPECT_EQ(outside.shortSocketPath(), "/var/run/hook.sock");
    EXPECT_FALSE(inside.isSinkOn());
}

TEST(HookFeedText, ThePrimaryTextOfAToolCall) {
    struct Case {
        std::optional<std::string> tool;
        std::optional<JSONValue> input;
        std::string expected;
    };
    // A command that is not text gives an empty result, not 5, and a file_path of the wrong type
    // falls through to notebook_path. An unknown tool lists its input by sorted key, so a comes
    // before b although b was given first. Without a tool name the input appears as JSON.
    const Case cases[] = {
        {"Bash", JSONValue::object({{"command", "ls -la"}}), "ls -la"},
        {"Bash", JSONValue::object({{"command", 5}}), ""},
        {"Edit", JSONValue::object({{"file_path", 1}, {"notebook_path", "n.ipynb"}}), "n.ipynb"},
        {"WebFetch", JSONValue::object({{"url", "https://x.test/a"}}), "https://x.test/a"},
        {"Grep", JSONValue::array({"p"}), ""},
        {"Other", JSONValue::object({{"b", 1}, {"a", "x"}}), "a: x, b: 1"},
        {"Other", JSONValue::object(), ""},
        {std::nullopt, JSONValue::array({1, "two"}), R"([1,"two"])"},
        {"Bash", std::nullopt, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HookFeed::primaryText(c.tool, c.input), c.expected) << c.expected;
}

TEST(HookFeedText, RowsAreRedactedHeldRequestsMaskedAndBothCutTo100) {
    const std::string token = "ghp_" + std::string(36, 'Q');
    tarnwick::HookEvent event(tarnwick::HookEventKind::permissionRequest);
    event.toolName = "Bash";
    // The line feed and the two spaces after it are expected to collapse into one space, and the
    // token to be replaced as a whole.
    event.toolInput = JSONValue::object({{"command", "curl -H " + token + "\n  x"}});
    EXPECT_EQ(HookFeed::summary(event), "curl -H [redacted] x");
    // The review text is checked just for the token's absence, because it is masked in its own way
    // and not with the word used in the summary.
    EXPECT_EQ(HookFeed::reviewSummary(event).find(token), std::string::npos);
    // The classifier's text puts something before the summary, so its ending is compared, with the
    // space that separates the two.
    EXPECT_TRUE(HookFeed::classifierSummary(event).ends_with(" curl -H [redacted] x"));

    // 150 letters are cut to exactly 100, with no ellipsis added.
    event.toolInput = JSONValue::object({{"command", std::string(150, 'a')}});
    EXPECT_EQ(HookFeed::summary(event), std::string(100, 'a'));
    EXPECT_EQ(HookFeed::reviewSummary(event), std::string(100, 'a'));
    // Without any input the classifier's text is empty, even though the tool name is still set.
    event.toolInput.reset();
    EXPECT_EQ(HookFeed::classifierSummary(event), "");

    EXPECT_EQ(HookFeed::envelopeCWD(std::string("  /w \n")), "/w");
    EXPECT_EQ(HookFeed::envelopeCWD(std::string("   ")), std::nullopt);
}

TEST(HookFeedText, LimitMessagesAndTheirPhrases) {
    using tarnwick::HookEventKind;
    // A message of blanks counts as missing, so detail is used instead and comes back trimmed.
    EXPECT_EQ(HookFeed::limitMessageText(
                  rowOf(HookEventKind::notification,
                        JSONValue::object({{"message", "  "}, {"detail", " Quota hit \n"}}))),
              "Quota hit");
    EXPECT_EQ(HookFeed::limitMessageText(
                  rowOf(HookEventKind::stopFailure, JSONValue::object({{"error", "boom"}}))),
              "boom");
    // The kind is checked as well as the text: a finished tool call gives no limit message even
    // when its payload mentions a usage limit.
    EXPECT_EQ(HookFeed::limitMessageText(rowOf(HookEventKind::postToolUse,
                                               JSONValue::object({{"message", "usage limit"}}))),
              std::nullopt);

    struct Case {
        const char *text;
        std::optional<HookLimitHit> hit;
    };
    // Matching ignores case and reports the phrase in lower case. In the second text quota stands
    // first, yet the rate limit is the hit, so phrases are ranked by their own order and not by
    // where they occur.
    const Case cases[] = {
        {"USAGE LIMIT REACHED for today",
         HookLimitHit{HookLimitKind::usageLimit, "usage limit reached"}},
        {"over quota after a rate limit", HookLimitHit{HookLimitKind::rateLimit, "rate limit"}},
        {"Credit balance is too low", HookLimitHit{HookLimitKind::quota, "credit balance"}},
        {"12% context left until auto-compact",
         HookLimitHit{HookLimitKind::contextLow, "context left until auto-compact"}},
        {"all good", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HookFeed::limitPhraseHit(c.text), c.hit) << c.text;
}

TEST(HookFeedText, ThePeekQueueCaption) {
    using PeekQueueModel::choose;
    const auto peek = [](PeekKind kind) { return QueuedPeek{kind, false, std::nullopt}; };
    const std::vector<QueuedPeek> three{peek(PeekKind::event), peek(PeekKind::approval),
                                        peek(PeekKind::hudVolume)};
    EXPECT_EQ(choose(std::nullopt, {}), "");
    // The peek on show is not part of the queue, so all three waiting ones are counted.
    EXPECT_EQ(choose(peek(PeekKind::hudLowBattery), three), "low battery +3");
    EXPECT_EQ(choose(peek(PeekKind::approval), {}), "approval");
    // With nothing on show the first in the queue gives the name, and the number is still the full
    // length of the queue, that peek included.
    EXPECT_EQ(choose(std::nullopt, {peek(PeekKind::event), peek(PeekKind::hudCharging)}),
              "event +2");
    EXPECT_EQ(choose(peek(PeekKind::hudVolume), {}), "volume");
}
