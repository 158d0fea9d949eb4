// History entries and steps: the caps every builder applies, the stored row form, the reading
// rules of stored rows, and decisions joined with receipts.

#include "Stores/StoresTestSupport.h"

#include "Overbrow/Stores/HistoryDayFiles.h"
#include "Overbrow/Stores/HistoryRecords.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace storestest;
using tarnwick::HookEventKind;

namespace {

// A well-formed UUID, so a row that is refused is refused for the field its case changes.
const std::string id = "6F1C2B8E-0D4A-4E67-9B3C-2A1F00C0FFEE";

// `extra` goes in just before the closing brace, so it must start with a comma. The row has no
// redaction marker unless `extra` adds one, which makes it a legacy row by default.
std::string row(const std::string &extra,
                const std::string &timestamp = "2025-03-05T10:00:00.123Z") {
    return R"({"agent":"claude-code","id":")" + id +
           R"(","kind":"preToolUse","summary":"Bash: ls","timestamp":")" + timestamp + "\"" +
           extra + "}";
}

} // namespace

TEST(HistoryEntry, StoredRowsAreSortedCompactAndMarked) {
    HookFeedEntry feed = feedRow(HookEventKind::permissionRequest, utc(2025, 3, 5, 10, 0, 0, 123));
    // The code for this outcome contains `)"` once quoted, which would end a plain raw string
    // early; the expected text below therefore uses the delimiter `x`.
    feed.outcome = HookEntryOutcome::allowedAlwaysSession;
    // Nine milliseconds check the zero padding: the stored form is ".009Z".
    feed.outcomeAt = utc(2025, 3, 5, 10, 0, 5, 9);
    feed.cwd = "/srv/app";
    const HistoryEntry entry = HistoryEntry::fromFeed(feed);
    const std::string line = HistoryEntry::encode(entry);
    EXPECT_EQ(
        line,
        R"({"agent":"claude-code","cwd":"/srv/app","detail":"{\"tool_input\":{\"command\":\"ls\"}}","id":")" +
            uuidText(feed.id) +
            R"x(","kind":"permissionRequest","outcome":"allowedAlways(session)","outcomeAt":"2025-03-05T10:00:05.009Z","pid":4242,"redaction":1,"sessionID":"s-1","summary":"Bash: ls","timestamp":"2025-03-05T10:00:00.123Z","toolName":"Bash","tty":"ttys001"})x"
            "\n");
    // The line is read back with its final line feed still on it.
    EXPECT_EQ(HistoryEntry::decode(line), entry);
}

TEST(HistoryEntry, ReadingRulesOfStoredRows) {
    struct Case {
        std::string line;
        bool readable;
    };
    // Process ids have to fit 32 unsigned bits: 4294967295 is the last one read, 4294967296 is
    // refused. A null optional field, such as the tool name, reads as absent, while a null or
    // missing required one refuses the row. An optional field of the wrong type refuses the row as
    // well.
    const Case cases[] = {
        {row(""), true},
        {row("", "2025-03-05T10:00:00Z"), false}, // no fraction
        {R"({"agent":"a","id":"not-a-uuid","kind":"stop","summary":"s","timestamp":"2025-03-05T10:00:00.000Z"})",
         false},
        {R"({"agent":"a","id":")" + id +
             R"(","kind":"stop","timestamp":"2025-03-05T10:00:00.000Z"})",
         false},
        {row(R"(,"pid":-1)"), false},
        {row(R"(,"pid":1.5)"), false},
        {row(R"(,"pid":4294967296)"), false},
        {row(R"(,"pid":4294967295)"), true},
        {row(R"(,"redaction":"1")"), false},
        {row(R"(,"toolName":null)"), true},
        {R"({"agent":null,"id":")" + id +
             R"(","kind":"stop","summary":"s","timestamp":"2025-03-05T10:00:00.000Z"})",
         false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HistoryEntry::decode(c.line).has_value(), c.readable) << c.line;

    std::string upperKind =
        row(R"(,"outcome":"Denied","outcomeAt":"2025-03-05T10:00:01Z","redaction":1)");
    // Swaps only the first letter, giving "PreToolUse". Names are matched by case, so the kind
    // falls to `other` and the row still reads.
    upperKind.replace(upperKind.find("preToolUse"), 1, "P");
    const auto lenient = HistoryEntry::decode(upperKind);
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->kind, HookEventKind::other);
    EXPECT_EQ(lenient->outcome, HistoryOutcome::unmodeled("Denied"));
    // The stamp has no fraction. In the row's own timestamp that refuses the whole row; here only
    // the outcome's time is dropped.
    EXPECT_FALSE(lenient->outcomeAt);
    EXPECT_EQ(HistoryEntry::decode(row(R"(,"outcome":"")"))->outcome, std::nullopt);
}

TEST(HistoryEntry, LegacyRowsAreCleanedAndCurrentRowsTakenAsStored) {
    // row() already has a summary, so the key appears twice, and the expectations below rest on
    // the later one winning.
    const std::string summary = R"(,"summary":"Bash: ls; token: abc; rest","detail":"not json")";
    // No marker and a marker of 0 are treated alike. The cleaning removes the rest of the summary
    // after "token:", so the harmless "rest" goes too, and a detail that is not JSON is replaced
    // by a notice.
    for (const std::string &marker : {std::string(), std::string(R"(,"redaction":0)")}) {
        const auto legacy = HistoryEntry::decode(row(summary + marker));
        ASSERT_TRUE(legacy);
        EXPECT_EQ(legacy->summary, "Bash: ls; token: [redacted]");
        EXPECT_EQ(legacy->detail,
                  std::optional<std::string>(
                      "(omitted: this content could not be parsed and safely redacted)"));
    }
    // Marker 1 means the text was cleaned before it was stored, so it is not cleaned again on
    // reading.
    const auto current = HistoryEntry::decode(row(summary + R"(,"redaction":1)"));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->summary, "Bash: ls; token: abc; rest");
    EXPECT_EQ(current->detail, std::optional<std::string>("not json"));
}

// Caps count bytes: 400 signs of three bytes are 1200, over the limit of 1000, and the note about
// omitted bytes has to fit inside that limit too.
TEST(HistoryEntry, BuilderCaps) {
    std::string longSummary;
    for (int i = 0; i < 400; ++i)
        longSummary += "\xE2\x82\xAC"; // three bytes each
    const auto entry = HistoryEntry::make(
        QUuid::createUuid(), utc(2025, 3, 5), std::string(300, 'a'), 7, std::nullopt, std::nullopt,
        HookEventKind::stop, std::nullopt, longSummary,
        HistoryOutcome::unmodeled(std::string(100, 'q')), std::nullopt, std::nullopt, " \n\t ");
    EXPECT_LE(entry.agent.size(), 128u);
    EXPECT_LE(entry.summary.size(), 1000u);
    EXPECT_TRUE(entry.summary.ends_with(" bytes omitted]"));
    EXPECT_EQ(entry.summary.substr(0, 3), "\xE2\x82\xAC");
    EXPECT_LE(entry.outcome->text.size(), 64u);
    // A detail of nothing but white space becomes no detail. One with other text keeps its leading
    // spaces, as `padded` shows.
    EXPECT_FALSE(entry.detail);

    const auto padded = HistoryEntry::make(
        QUuid::createUuid(), utc(2025, 3, 5), "a", std::nullopt, std::nullopt, std::nullopt,
        HookEventKind::stop, std::nullopt, "", std::nullopt, std::nullopt, std::nullopt, "  kept");
    EXPECT_EQ(padded.detail, std::optional<std::string>("  kept"));
}

TEST(SessionStep, BuiltFromFeedRows) {
    HookFeedEntry feed =
        feedRow(HookEventKind::postToolUse, utc(2025, 3, 5, 9), "Bash: ls",
                R"({"tool_input":{"command":"ls"},"tool_response":{"stdout":"a"}})");
    // Built before the outcome is set below, so this copy keeps the status "open" and is the one
    // used for the round trip at the end.
    SessionStep open = SessionStep::fromFeed(feed, 3);
    EXPECT_EQ(open.status, "open");
    EXPECT_EQ(open.input, std::optional<std::string>(R"({"command":"ls"})"));
    EXPECT_EQ(open.output, std::optional<std::string>(R"({"stdout":"a"})"));
    feed.outcome = HookEntryOutcome::allowedAlwaysSession;
    EXPECT_EQ(SessionStep::fromFeed(feed, 3).status, "allowedAlways(session)");

    // Input and output are taken only when they are JSON objects. A string, an array or a payload
    // that does not parse gives none, and the step is still built.
    feed.payloadJSON = R"({"tool_input":"ls","tool_response":[1]})";
    const SessionStep plain = SessionStep::fromFeed(feed, 1);
    EXPECT_FALSE(plain.input);
    EXPECT_FALSE(plain.output);
    feed.payloadJSON = "not json";
    EXPECT_FALSE(SessionStep::fromFeed(feed, 1).input);

    const std::string line = SessionStep::encode(open);
    EXPECT_EQ(SessionStep::decode(line), open);
    // A row with just these five fields is refused.
    EXPECT_FALSE(SessionStep::decode(
        R"({"agent":"a","entryId":")" + id +
        R"(","kind":"stop","status":"open","timestamp":"2025-03-05T10:00:00.000Z"})"));
}

// The label comes from the receipt, else from the outcome, else it is a dash. The time follows the
// same order and ends at the entry's own timestamp. The three times are 10:02, 10:01 and 10:00, so
// a result shows which source it came from.
TEST(DecisionRecord, LabelAndTime) {
    HistoryEntry entry =
        HistoryEntry::fromFeed(feedRow(HookEventKind::permissionRequest, utc(2025, 3, 5, 10)));
    EXPECT_EQ((DecisionRecord{entry, std::nullopt}).label(), "\u2014");
    EXPECT_EQ((DecisionRecord{entry, std::nullopt}).at(), entry.timestamp);
    entry.outcome = HistoryOutcome::of(HistoryOutcome::Kind::denied);
    entry.outcomeAt = utc(2025, 3, 5, 10, 1);
    ApprovalReceiptRow receipt{
        "2025-03-05T10:02:00.500Z", "deny", "claude-code", "Bash", "D", "decided",
        uuidText(entry.id)};
    EXPECT_EQ((DecisionRecord{entry, std::nullopt}).label(), "denied");
    // A receipt time with a fraction does not read: the outcome's time stands in.
    EXPECT_EQ((DecisionRecord{entry, receipt}).at(), *entry.outcomeAt);
    // Receipt stamps are read without a fraction, the reverse of history rows, which need one.
    receipt.timestamp = "2025-03-05T10:02:00Z";
    EXPECT_EQ((DecisionRecord{entry, receipt}).at(), utc(2025, 3, 5, 10, 2));
    EXPECT_EQ((DecisionRecord{entry, receipt}).label(), "deny");
}

// An unknown code is kept word for word, so it is not lost when the row is read, but it has no
// counterpart among the feed's outcomes. An empty code is no outcome at all.
TEST(HistoryOutcome, Codes) {
    EXPECT_EQ(HistoryOutcome::fromCode("allowedAlways(session)"),
              HistoryOutcome::of(HistoryOutcome::Kind::allowedAlwaysSession));
    EXPECT_EQ(HistoryOutcome::fromCode("HookGone"), HistoryOutcome::unmodeled("HookGone"));
    EXPECT_EQ(HistoryOutcome::fromCode(""), std::nullopt);
    EXPECT_EQ(HistoryOutcome::unmodeled("queued").feedOutcome(), std::nullopt);
    EXPECT_EQ(HistoryDayFiles::kindFromName("PreToolUse"), HookEventKind::other);
    EXPECT_EQ(HistoryDayFiles::kindFromName("subagentStop"), HookEventKind::subagentStop);
}
