/*
 * Checks how caught items, approval receipts, hook rows, queued prompts and sessions become one
 * list of held items, and how that list is then searched, filtered, counted into chips and
 * formatted. The assembling tests feed in source records; the search and filter tests build items
 * directly with held(), whose ages count back from one fixed moment. Results are mostly compared
 * as lists of ids, so order is tested along with membership. Where the local calendar day matters,
 * a time zone guard is set for the length of the test.
 */
#include "Stores/StoresTestSupport.h"

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/CaughtItem.h"
#include "Overbrow/Stores/HeldIndex.h"
#include "Overbrow/Stores/ReceiptsStore.h"

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

// Passed in as the current time, so results do not depend on when the tests run. At 15:00 UTC, an
// age of up to 15 hours is still the same UTC day.
const QDateTime now(QDate(2025, 3, 5), QTime(15, 0), Qt::UTC);

// A negative age puts the item after `now`, and no age leaves it undated.
HeldItem held(QString id, QString title, QString subtitle = {},
              std::optional<qint64> ageSeconds = std::nullopt,
              HeldItem::Kind kind = HeldItem::Kind::clip) {
    return {std::move(id),
            kind,
            std::move(title),
            std::move(subtitle),
            ageSeconds ? std::optional(now.addSecs(-*ageSeconds)) : std::nullopt,
            QStringLiteral("shelf"),
            std::nullopt};
}

QStringList ids(const QList<HeldItem> &items) {
    QStringList list;
    for (const HeldItem &item : items)
        list << item.id;
    return list;
}

// On the same date as `now`.
IntakeTime at(int hour, int minute = 0) {
    return storestest::utc(2025, 3, 5, hour, minute);
}

} // namespace

// The groups come out in the order of the arguments. Of the thirteen records passed in, twelve
// items remain, because the cancelled prompt is dropped.
TEST(HeldIndex, AssembleMapsEverySourceInGroupOrder) {
    // Given in lower case on purpose: the item id is expected to carry it in upper case.
    const QUuid fileID =
        QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-0000000000aa}"));
    // One of each caught kind. The url becomes a link, while file and text both become clips, and
    // only the file gets a path to reveal.
    const QList<CaughtItem> caught{
        {fileID, "notes.txt", "/tmp/notes.txt", 1500, CaughtItem::Kind::file, now},
        {QUuid::createUuid(),
         "example.invalid",
         "https://example.invalid",
         {},
         CaughtItem::Kind::url,
         now},
        {QUuid::createUuid(), "a note", "a note\nwith more", {}, CaughtItem::Kind::text, now},
    };
    // The first receipt has no tool name at all and falls back to the title "decision"; the second
    // has an empty one, which is kept.
    const std::vector<ApprovalReceiptRow> receipts{
        {"2025-03-05T14:00:00Z", "allow", "codex", std::nullopt, "d", "decided", "r-1"},
        {"2025-03-05T14:00:00.5Z", "deny", "claude-code", std::string(), "d", "decided", "r-2"},
    };
    // Three rows for the fallback of an event's title: the tool name, then the raw name, then the
    // words "hook event". With an empty summary the subtitle falls back too, to the raw name and
    // then to the agent.
    HookFeedEntry withTool = storestest::feedRow(tarnwick::HookEventKind::preToolUse, at(13));
    HookFeedEntry rawOnly = storestest::feedRow(tarnwick::HookEventKind::other, at(13), "");
    rawOnly.toolName.reset();
    rawOnly.rawName = "CustomHook";
    HookFeedEntry bare = storestest::feedRow(tarnwick::HookEventKind::other, at(13), "");
    bare.toolName.reset();
    const std::vector<HookFeedEntry> feed{withTool, rawOnly, bare};
    const auto prompt = [](std::string text, PromptQueueEntry::State state) {
        PromptQueueEntry entry;
        entry.id = QUuid::createUuid();
        entry.agent = "codex";
        entry.prompt = std::move(text);
        entry.queuedAt = at(12);
        entry.state = state;
        return entry;
    };
    // The two leading line feeds are skipped as empty lines. The title then runs over the "\r\n",
    // which does not end a line, to "second". An empty prompt still makes an item, with an empty
    // title.
    const std::vector<PromptQueueEntry> queue{
        prompt("\n\nfirst line\r\nsecond", PromptQueueEntry::State::pending),
        prompt("gone", PromptQueueEntry::State::cancelled),
        prompt("", PromptQueueEntry::State::sent),
    };
    RegistrySession session;
    session.key = {"claude-code", 4102, "ttys001"};
    session.state = RegistrySession::State::waitingApproval;
    session.lastActivity = at(11);
    // The padding is expected to be trimmed from the subtitle. The second session's folder is
    // blank after trimming, so its subtitle ends at the state, without a trailing separator.
    session.workingDirectory = "  /work/repo \n";
    RegistrySession blank = session;
    // Missing parts of the key show as "-" in the item id: "session:codex|-|-". The task title set
    // below takes the place of the "agent: terminal" title that the first session gets.
    blank.key = {"codex", std::nullopt, std::nullopt};
    blank.state = RegistrySession::State::finished;
    blank.taskTitle = "Ship it";
    blank.workingDirectory = "   ";

    const QList<HeldItem> items =
        HeldIndex::assemble(caught, receipts, feed, queue, {session, blank});
    // An empty id means the id is not compared in the loop, since it comes from a random UUID.
    // `dated` tells only whether there is a timestamp, not which one.
    const struct {
        QString id;
        HeldItem::Kind kind;
        QString title;
        QString subtitle;
        QString source;
        std::optional<QString> reveal;
        bool dated;
    } expected[] = {
        {"shelf:00000000-0000-4000-8000-0000000000AA", HeldItem::Kind::clip, "notes.txt",
         "/tmp/notes.txt", "shelf", QStringLiteral("/tmp/notes.txt"), true},
        {QString(), HeldItem::Kind::link, "example.invalid", "https://example.invalid", "shelf",
         std::nullopt, true},
        {QString(), HeldItem::Kind::clip, "a note", "a note\nwith more", "shelf", std::nullopt,
         true},
        {"approval:r-1", HeldItem::Kind::approval, "decision", "allow \u00B7 codex", "approvals",
         std::nullopt, true},
        // An empty tool name is still a tool name; a fraction in the stamp leaves it undated.
        {"approval:r-2", HeldItem::Kind::approval, "", "deny \u00B7 claude-code", "approvals",
         std::nullopt, false},
        {QString(), HeldItem::Kind::event, "Bash", "Bash: ls", "hooks", std::nullopt, true},
        {QString(), HeldItem::Kind::event, "CustomHook", "CustomHook", "hooks", std::nullopt, true},
        {QString(), HeldItem::Kind::event, "hook event", "claude-code", "hooks", std::nullopt,
         true},
        {QString(), HeldItem::Kind::prompt, "first line\r\nsecond",
         "queued for codex \u00B7 pending", "queue", std::nullopt, true},
        {QString(), HeldItem::Kind::prompt, "", "queued for codex \u00B7 sent", "queue",
         std::nullopt, true},
        {"session:claude-code|4102|ttys001", HeldItem::Kind::session, "claude-code: ttys001",
         "claude-code \u00B7 waiting on you \u00B7 /work/repo", "history", std::nullopt, true},
        {"session:codex|-|-", HeldItem::Kind::session, "Ship it", "codex \u00B7 finished",
         "history", std::nullopt, true},
    };
    // Must stop the test on a mismatch, because the loop indexes `items` by the length of the
    // table.
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const HeldItem &item = items.at(qsizetype(i));
        const auto &e = expected[i];
        if (!e.id.isEmpty()) {
            EXPECT_EQ(item.id, e.id) << i;
        }
        EXPECT_EQ(item.kind, e.kind) << i;
        EXPECT_EQ(item.title, e.title) << i;
        EXPECT_EQ(item.subtitle, e.subtitle) << i;
        EXPECT_EQ(item.source, e.source) << i;
        EXPECT_EQ(item.revealPath, e.reveal) << i;
        EXPECT_EQ(item.timestamp.has_value(), e.dated) << i;
    }
    // Event ids are made when the rows are built, so they are checked against the row rather than
    // in the table. Item 5 is the first event, after three caught items and two receipts.
    EXPECT_TRUE(items.at(5).id.startsWith("event:"));
    EXPECT_EQ(items.at(5).id, "event:" + QString::fromStdString(uuidText(withTool.id)));
    EXPECT_EQ(items.at(3).timestamp, QDateTime(QDate(2025, 3, 5), QTime(14, 0), Qt::UTC));
}

// A prompt's title is its first non-empty line, where only a line feed that is a character of
// its own ends a line: a carriage return and its line feed are one character.
TEST(HeldIndex, APromptTitleEndsAtALineFeedThatIsACharacterOfItsOwn) {
    // In "a\r\n\nb" the pair counts as one character of the line and the next line feed ends it,
    // giving "a\r\n". In "\r\n\nb" the pair alone makes the line non-empty. "\n\n" has no
    // non-empty line, so the whole prompt is the title. A lone carriage return does not end a line
    // either.
    const struct {
        const char *prompt;
        const char *title;
    } cases[] = {
        {"a\r\nb", "a\r\nb"},  {"a\nb", "a"},       {"\n\na\nb", "a"},
        {"a\r\n\nb", "a\r\n"}, {"\r\n\nb", "\r\n"}, {"a\rb\nc", "a\rb"},
        {"\n\n", "\n\n"},      {"\r\n", "\r\n"},    {"x\n\r\ny", "x"},
    };
    for (const auto &c : cases) {
        PromptQueueEntry entry;
        entry.id = QUuid::createUuid();
        entry.agent = "codex";
        entry.prompt = c.prompt;
        entry.queuedAt = at(12);
        const QList<HeldItem> items = HeldIndex::assemble({}, {}, {}, {entry}, {});
        ASSERT_EQ(items.size(), 1);
        // The cases differ mainly in control characters, so a failure prints the prompt as hex.
        EXPECT_EQ(items.front().title, QString::fromUtf8(c.title))
            << QByteArray(c.prompt).toHex().constData();
    }
}

// A word scores 3 when found in the title and 1 when found only in the subtitle. "deploy the app"
// with the subtitle "staging" gets 3 + 1 = 4, and "deploy staging now" gets 3 + 3 = 6, so it leads
// although it is the oldest dated match. Each word has to be found somewhere, which is why
// "only-one" drops out despite being the newest.
TEST(HeldIndex, SearchScoresAndOrders) {
    const QList<HeldItem> items{
        held("only-one", "deploy", "", 10),
        held("title-and-subtitle", "deploy the app", "staging", 50),
        held("both-in-title", "deploy staging now", "", 100),
        held("undated", "deploy staging", "", std::nullopt),
        held("tie-a", "deploy", "staging", 30),
        held("tie-b", "deploy", "staging", 30),
    };
    // 6 for both words in the title (the undated one after the dated), then 4 for one in each
    // (newest first, equal times in input order); one word alone is no result.
    EXPECT_EQ(ids(HeldIndex::search(items, QStringLiteral(" Deploy\tSTAGING\n"))),
              (QStringList{"both-in-title", "undated", "tie-a", "tie-b", "title-and-subtitle"}));
    // A blank query: everything, newest first, undated last.
    EXPECT_EQ(ids(HeldIndex::search(items, QStringLiteral(" \n\t "))),
              (QStringList{"only-one", "tie-a", "tie-b", "title-and-subtitle", "both-in-title",
                           "undated"}));
    // Case folds; accents do not.
    const QList<HeldItem> cafe{held("cafe", QStringLiteral(u"Caf\u00E9 notes"), "", 1)};
    // The accented letter matches its own upper case, but the plain "e" in the next query does not
    // match it.
    EXPECT_EQ(ids(HeldIndex::search(cafe, QStringLiteral(u"CAF\u00C9"))), QStringList{"cafe"});
    EXPECT_TRUE(HeldIndex::search(cafe, QStringLiteral("cafe")).isEmpty());
    // A word in both title and subtitle counts 3, not 4: the title-only item keeps its place.
    const QList<HeldItem> both{held("twice", "log", "log", 5), held("title", "log", "", 1)};
    // Both score 3, so the newer item comes first: age 1 before age 5. A score of 3 + 1 for
    // "twice" would turn the order round.
    EXPECT_EQ(ids(HeldIndex::search(both, QStringLiteral("log"))), (QStringList{"title", "twice"}));
}

// The zone is fixed because Today depends on the local day. The ages sit on the edges: 604800
// seconds is exactly seven days and already outside the week, 604799 is inside, and sixteen hours
// before 15:00 is 23:00 the day before.
TEST(HeldIndex, FiltersAndChips) {
    storestest::TimeZone zone("UTC");
    const QList<HeldItem> items{
        held("now", "a", "", 0),
        held("future", "b", "", -1),
        held("almost-week", "c", "", 604799, HeldItem::Kind::session),
        held("week", "d", "", 604800, HeldItem::Kind::session),
        held("yesterday", "e", "", 16 * 3600, HeldItem::Kind::link),
        held("undated", "f", "", std::nullopt, HeldItem::Kind::approval),
    };
    // An item one second in the future is still on today's date, but the week below leaves it out.
    // The undated item is in neither. Matches keep their input order and are not sorted by time.
    EXPECT_EQ(ids(HeldIndex::applyFilter(items, HeldFilter::today(), now)),
              (QStringList{"now", "future"}));
    EXPECT_EQ(ids(HeldIndex::applyFilter(items, HeldFilter::thisWeek(), now)),
              (QStringList{"now", "almost-week", "yesterday"}));
    EXPECT_EQ(ids(HeldIndex::applyFilter(items, HeldFilter::of(HeldItem::Kind::session), now)),
              (QStringList{"almost-week", "week"}));
    // No filter returns the list unchanged, undated items included.
    EXPECT_EQ(HeldIndex::applyFilter(items, std::nullopt, now), items);

    // The two time chips come first and stay even at zero, as the empty list below shows. A kind
    // gets a chip only when it has items, so there is none for events or prompts here. One item
    // can count in several chips: "now" is in Today, This week and Clips.
    const QList<HeldChip> chips = HeldIndex::chips(items, now);
    const QList<HeldChip> expected{
        {"Today", 2, HeldFilter::today()},
        {"This week", 3, HeldFilter::thisWeek()},
        {"Clips", 2, HeldFilter::of(HeldItem::Kind::clip)},
        {"Links", 1, HeldFilter::of(HeldItem::Kind::link)},
        {"Approvals", 1, HeldFilter::of(HeldItem::Kind::approval)},
        {"Sessions", 2, HeldFilter::of(HeldItem::Kind::session)},
    };
    EXPECT_EQ(chips, expected);
    EXPECT_EQ(HeldIndex::chips({}, now),
              (QList<HeldChip>{{"Today", 0, HeldFilter::today()},
                               {"This week", 0, HeldFilter::thisWeek()}}));

    // Filters compare by case, and a kind filter by its kind as well.
    EXPECT_EQ(HeldFilter::of(HeldItem::Kind::clip), HeldFilter::of(HeldItem::Kind::clip));
    EXPECT_NE(HeldFilter::of(HeldItem::Kind::clip), HeldFilter::of(HeldItem::Kind::link));
    EXPECT_NE(HeldFilter::today(), HeldFilter::thisWeek());
}

// In the Etc zone names the sign is reversed, so "Etc/GMT-3" is three hours ahead of UTC.
TEST(HeldIndex, TodayFollowsTheLocalCalendarDay) {
    // 23:30 in UTC is already the next day three hours east.
    storestest::TimeZone zone("Etc/GMT-3");
    // Locally this is 02:30 on 6 March. The three items fall at 23:30 on the 5th, 01:00 on the 6th
    // and 02:20 on the 6th, so only the first is not today, although all share one UTC date.
    const QDateTime late(QDate(2025, 3, 5), QTime(23, 30), Qt::UTC);
    const QList<HeldItem> items{
        {"before-midnight", HeldItem::Kind::clip, "a", "", late.addSecs(-3 * 3600), "shelf", {}},
        {"same-utc-day", HeldItem::Kind::clip, "c", "", late.addSecs(-5400), "shelf", {}},
        {"after-local-midnight", HeldItem::Kind::clip, "b", "", late.addSecs(-600), "shelf", {}},
    };
    EXPECT_EQ(ids(HeldIndex::applyFilter(items, HeldFilter::today(), late)),
              (QStringList{"same-utc-day", "after-local-midnight"}));
}

TEST(HeldIndex, Formatters) {
    const QString ten = QStringLiteral("abcdefghij");
    // The limit includes the ellipsis, and an odd character goes to the front: limit 4 leaves
    // three, two before and one after. A limit of zero or less means no cut. The last text counts
    // as five characters, because each flag is one although it takes two code points; limit 3 must
    // not split a flag.
    const struct {
        QString text;
        int limit;
        QString shown;
    } cuts[] = {
        {ten, 0, ten},
        {ten, -3, ten},
        {ten, 10, ten},
        {ten, 1, QStringLiteral(u"\u2026")},
        {ten, 5, QStringLiteral(u"ab\u2026ij")},
        {ten, 4, QStringLiteral(u"ab\u2026j")},
        {QStringLiteral(u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7xyz"), 3,
         QStringLiteral(u"\U0001F1E9\U0001F1EA\u2026z")},
    };
    for (const auto &c : cuts)
        EXPECT_EQ(HeldIndex::middleTruncate(c.text, c.limit), c.shown) << c.limit;

    // Ages are rounded down to the largest whole unit: 3599 seconds is 59 minutes, and 86399 is 23
    // hours. A moment in the future shows as "0s", and a missing one as a dash.
    const struct {
        std::optional<double> age;
        const char *text;
    } times[] = {
        {std::nullopt, "\u2014"}, {59.9, "59s"}, {60, "1m"},  {3599, "59m"}, {3600, "1h"},
        {86399, "23h"},           {86400, "1d"}, {-30, "0s"}, {0, "0s"},
    };
    for (const auto &t : times) {
        // Milliseconds keep the fraction of 59.9 seconds, which whole seconds would lose before
        // the formatter sees it.
        const std::optional<QDateTime> from =
            t.age ? std::optional(now.addMSecs(-qint64(*t.age * 1000))) : std::nullopt;
        EXPECT_EQ(HeldIndex::relativeTime(from, now), QString::fromUtf8(t.text));
    }
}
