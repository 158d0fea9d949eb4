/*
 * Checks the values and rules behind the work window without building any widget: launch mode,
 * routes, sheet names, notices, the board, its texts and the agent rows. The tests build a small
 * input, call one rule and compare the answer; the larger ones run a table of cases and print the
 * case that failed. The notice test also needs a running event loop, because notices are cleared
 * by timers. The last test feeds workspace contexts to WorkBoard::live and reads phase,
 * completeness, names and spoken label from the resulting board.
 */
#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkUI.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace overbrow;

namespace {

// Sample mode needs an argument that is exactly "--sample" or an environment value that is exactly
// "1". The near misses "--sample=1", "-sample", "true" and " 1" leave it off. In the fourth case
// the flag stands first with no program name before it and still counts, so the rule must search
// the whole list.
TEST(WorkUI, SampleModeRule) {
    struct Case {
        QStringList args;
        // std::nullopt stands for no environment value at all, so the arguments alone decide.
        std::optional<QByteArray> env;
        bool sample;
    };
    const QString prog = QStringLiteral("/usr/bin/overbrow");
    const Case cases[] = {
        {{prog, QStringLiteral("--sample")}, std::nullopt, true},
        {{prog, QStringLiteral("--sample=1")}, std::nullopt, false},
        {{prog, QStringLiteral("-sample")}, std::nullopt, false},
        {{QStringLiteral("--sample")}, std::nullopt, true},
        {{prog}, QByteArray("1"), true},
        {{prog}, QByteArray("true"), false},
        {{prog}, QByteArray(" 1"), false},
        {{prog}, std::nullopt, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorkUI::sampleModeRule(c.args, c.env), c.sample)
            << c.args.join(' ').toStdString();
}

// Without a given route, live mode starts at the all-work list and sample mode in the thread
// "restore", which is an id on the sample board. A route passed to the constructor wins over this
// default.
TEST(WorkUI, DefaultRouteFollowsTheMode) {
    EXPECT_EQ(WorkUI(false).route(), WorkRoute::allWork());
    EXPECT_EQ(WorkUI(true).route(), WorkRoute::thread(QStringLiteral("restore")));
    EXPECT_EQ(WorkUI(false, WorkRoute::needsYou()).route(), WorkRoute::needsYou());
    WorkUI ui(false);
    EXPECT_FALSE(ui.sheet());
    EXPECT_FALSE(ui.notice());
    EXPECT_FALSE(ui.subjectID());
    EXPECT_FALSE(ui.sampleHandoff());
}

// Routes are equal when both kind and thread id match. The last check guards the edge where an id
// is empty: a thread with id "" must still differ from a route that has no thread.
TEST(WorkRoute, Equality) {
    EXPECT_EQ(WorkRoute::thread("a"), WorkRoute::thread("a"));
    EXPECT_NE(WorkRoute::thread("a"), WorkRoute::thread("b"));
    EXPECT_EQ(WorkRoute::needsYou(), WorkRoute::needsYou());
    EXPECT_NE(WorkRoute::needsYou(), WorkRoute::allWork());
    EXPECT_NE(WorkRoute::allWork(), WorkRoute::thread(""));
}

// Names match by exact case, and an unknown or empty name gives no value instead of falling back
// to some sheet.
TEST(WorkSheet, RawValues) {
    EXPECT_EQ(workSheetName(WorkSheet::sessionState), "sessionState");
    EXPECT_EQ(workSheetFromName("appUse"), WorkSheet::appUse);
    EXPECT_EQ(workSheetFromName("newWork"), WorkSheet::newWork);
    EXPECT_FALSE(workSheetFromName("NewWork"));
    EXPECT_FALSE(workSheetFromName(""));
}

// setRoute emits routeAssigned on both calls here, but routeChanged only when the value differs. A
// live state already stands at allWork, so the first call counts 1 and 0, and moving to needsYou
// then gives 2 and 1.
TEST(WorkUI, EveryRouteAssignmentIsSignalled) {
    WorkUI ui(false);
    QSignalSpy assigned(&ui, &WorkUI::routeAssigned);
    QSignalSpy changed(&ui, &WorkUI::routeChanged);
    ui.setRoute(WorkRoute::allWork());
    EXPECT_EQ(assigned.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    ui.setRoute(WorkRoute::needsYou());
    EXPECT_EQ(assigned.count(), 2);
    EXPECT_EQ(changed.count(), 1);
}

// Runs the event loop until a timer of `ms` started now has fired. Timers fire in the order
// of their due times even when the machine stalls, so a clearing step due earlier has run by
// then and one due later has not.
bool passTime(int ms) {
    bool fired = false;
    QTimer::singleShot(ms, [&fired] { fired = true; });
    // The wait ends as soon as the timer has fired; the extra 10000 ms is only the limit for a
    // stalled machine. passTime(100) thus gives up after about 10100 ms and returns false.
    return QTest::qWaitFor([&fired] { return fired; }, ms + 10000);
}

// sampleOnly puts "Sample data: " before the text and starts a timer with the delay set at that
// moment. When the timer fires, it removes the notice only if the text is still the one that call
// had set.
TEST(WorkUI, SampleOnlyNoticeClearsOnlyItsOwnValue) {
    using std::chrono::milliseconds;
    WorkUI ui(true);
    // Each case: a first step due at 50 ms, a later one (if any) at 200 ms, and a look at 100 ms
    // between them.
    ui.setNoticeClearDelay(milliseconds(50));
    ui.sampleOnly("first.");
    EXPECT_EQ(ui.notice(), QStringLiteral("Sample data: first."));
    // The new delay counts for later calls only; the step started for the first notice stays due
    // at 50 ms.
    ui.setNoticeClearDelay(milliseconds(200));
    ui.sampleOnly("second.");
    ASSERT_TRUE(passTime(100));
    // The first clearing step found the second notice and left it.
    EXPECT_EQ(ui.notice(), QStringLiteral("Sample data: second."));
    // The second step, due at 200 ms, finds its own text and clears it. The wait is bounded but
    // not timed exactly, so a slow machine does not fail it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.notice(); }, 10000));

    // A notice set by someone else meanwhile is left alone.
    ui.setNoticeClearDelay(milliseconds(50));
    ui.sampleOnly("third.");
    // This text differs from "Sample data: third.", so the step due at 50 ms finds a value that is
    // not its own.
    ui.setNotice(QStringLiteral("Other"));
    ASSERT_TRUE(passTime(100));
    EXPECT_EQ(ui.notice(), QStringLiteral("Other"));

    // Cleared and then set again to the same text by another call: the first step clears it.
    ui.setNotice(std::nullopt);
    // The delay is still 50 ms from the case above, so this call's step is due well before the
    // next one's at 200 ms.
    ui.sampleOnly("same.");
    ui.setNoticeClearDelay(milliseconds(200));
    ui.sampleOnly("same.");
    ASSERT_TRUE(passTime(100));
    // At 100 ms only the first call's step has run, so an empty notice shows that the comparison
    // goes by text and not by which call set it.
    EXPECT_FALSE(ui.notice());
}

// The window tests rely on these ids too, above all on "restore", the thread that sample mode
// opens first.
TEST(WorkBoard, SampleBoard) {
    const auto &b = WorkBoard::sample();
    EXPECT_EQ(b.phase, WorkPhase::loaded());
    EXPECT_TRUE(b.isSample);
    EXPECT_EQ(b.workspaceName, "tarnwick-desktop");
    ASSERT_EQ(b.attention.size(), 1);
    EXPECT_EQ(b.attention[0].id, "restore");
    ASSERT_EQ(b.items.size(), 4);
    QStringList pinned;
    for (const auto &item : WorkSidebarOrder::pinned(b))
        pinned << item.id;
    EXPECT_EQ(pinned, (QStringList{"restore", "login", "onboarding"}));
    // One question and three pinned items are within what a glance shows (two questions, three
    // pinned items), so neither list needs a link.
    EXPECT_FALSE(b.moreWorkLink());
    EXPECT_FALSE(b.moreAttentionLink());
}

TEST(WorkBoard, GlanceLinks) {
    // Builds a loaded board with numbered entries. The first `pinned` items are pinned and the
    // rest are not: with 5 and 2, items 0 to 4 are pinned and items 5 and 6 are not.
    auto make = [](int attention, bool attentionComplete, int pinned, int unpinned,
                   bool itemsComplete) {
        WorkBoard b;
        b.phase = WorkPhase::loaded();
        for (int i = 0; i < attention; ++i)
            b.attention.append({QString::number(i), "t", "q"});
        b.attentionComplete = attentionComplete;
        for (int i = 0; i < pinned + unpinned; ++i)
            b.items.append(
                {QString::number(i), "t", "s", WorkItem::Status::open, "Open", i < pinned});
        b.itemsComplete = itemsComplete;
        return b;
    };
    struct Case {
        WorkBoard board;
        // std::nullopt means that no link is shown.
        std::optional<QString> attentionLink;
        std::optional<QString> workLink;
    };
    // A glance shows two questions and three pinned items. Five questions therefore leave "3
    // more", and four pinned items leave "1 more"; five unpinned items beside three pinned ones
    // add nothing. A list that is not complete gets a link without a number, since the true count
    // is unknown. The last row shows a difference: two questions in an incomplete list give no
    // link, while an incomplete work list gives one even with no items.
    const Case cases[] = {
        {make(2, true, 3, 0, true), std::nullopt, std::nullopt},
        {make(3, true, 4, 0, true), "1 more in the window", "1 more in the window"},
        {make(5, true, 3, 5, true), "3 more in the window", std::nullopt},
        {make(3, false, 1, 0, false), "More in the window", "More in the window"},
        {make(2, false, 0, 0, false), std::nullopt, "More in the window"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.board.moreAttentionLink(), c.attentionLink);
        EXPECT_EQ(c.board.moreWorkLink(), c.workLink);
    }
    // Seven items of which five are pinned: the glance list has five entries, so it is not itself
    // cut to the three that the link counts from.
    EXPECT_EQ(make(0, true, 5, 2, true).glanceItems().size(), 5);
}

// Known reasons have a sentence of their own. Any other reason is shown as it came with its
// underscores turned into spaces and its case kept, so a reason that the service adds later still
// reads as words. Status texts go further and give each word a capital and small letters.
TEST(WorkBoardText, QuestionsAndStatusTexts) {
    EXPECT_EQ(WorkBoardText::question("proposed_decision_actionable"),
              "A proposed decision is waiting for you.");
    EXPECT_EQ(WorkBoardText::question("assigned_blocked_task"),
              "A task assigned to you is blocked.");
    EXPECT_EQ(WorkBoardText::question("assigned_open_task"), "A task assigned to you is open.");
    EXPECT_EQ(WorkBoardText::question("stale_decision_found"), "stale decision found");
    EXPECT_EQ(WorkBoardText::question("Odd_Case"), "Odd Case");
    EXPECT_EQ(WorkBoardText::question(""), "");
    // A task without a status is shown as open.
    EXPECT_EQ(WorkBoardText::statusText(""), "Open");
    EXPECT_EQ(WorkBoardText::statusText("in_progress"), "In Progress");
    EXPECT_EQ(WorkBoardText::statusText("BLOCKED"), "Blocked");
    EXPECT_EQ(WorkBoardText::statusText("needs_review"), "Needs Review");
}

// The lookup takes the word as it is displayed, capitals included, so a lower-case "open" finds
// nothing.
TEST(WorkItemStatus, WordsRoundTrip) {
    EXPECT_EQ(WorkItem::statusFromWord("Needs your input"), WorkItem::Status::needsInput);
    EXPECT_EQ(WorkItem::statusFromWord("Open"), WorkItem::Status::open);
    EXPECT_FALSE(WorkItem::statusFromWord("open"));
}

TEST(WorkTone, ClassifiesStatusWords) {
    struct Case {
        const char *word;
        WorkTone tone;
    };
    // Case does not matter and underscores count as spaces, so "ready_to_review" and "Ready to
    // review" agree. The whole phrase has to match: "ready" and "ready to review" are amber, but
    // "ready for review" is neutral, as are unknown and empty words.
    const Case cases[] = {
        {"In_Progress", WorkTone::green},
        {"IN_PROGRESS", WorkTone::green},
        {"Done", WorkTone::green},
        {"complete", WorkTone::green},
        {"Working", WorkTone::green},
        {"ready_to_review", WorkTone::amber},
        {"Ready to review", WorkTone::amber},
        {"needs_your_input", WorkTone::amber},
        {"Blocked", WorkTone::amber},
        {"ready", WorkTone::amber},
        {"ready for review", WorkTone::neutral},
        {"open", WorkTone::neutral},
        {"paused", WorkTone::neutral},
        {"", WorkTone::neutral},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorkToneRule::of(c.word), c.tone) << c.word;
}

TEST(WorkCopy, UpdatedText) {
    EXPECT_FALSE(WorkCopy::updated(std::nullopt));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Five past three in the afternoon has a different hour in 12-hour and 24-hour style, so the
    // two locales below cannot give the same text by accident.
    const QDateTime at(QDate(2025, 3, 5), QTime(15, 5), Qt::LocalTime);
    const auto text = WorkCopy::updated(at, us);
    ASSERT_TRUE(text);
    // Only the start and the end are compared, because the kind of space before "PM" depends on
    // the locale data.
    EXPECT_TRUE(text->startsWith("Updated 3:05")) << text->toStdString();
    EXPECT_TRUE(text->endsWith("PM")) << text->toStdString();
    // A short time never shows seconds, whatever the locale's short style says.
    const QTime time(15, 5, 42);
    EXPECT_EQ(WorkCopy::shortTime(time, QLocale::c()), QStringLiteral("15:05"));
    EXPECT_EQ(WorkCopy::shortTime(time, us), us.toString(QTime(15, 5), QLocale::ShortFormat));
    EXPECT_EQ(*WorkCopy::updated(QDateTime(QDate(2025, 3, 5), time, Qt::LocalTime), QLocale::c()),
              QStringLiteral("Updated 15:05"));
}

// On a live board the pinned items keep the order of the board and the unpinned "a" drops out. On
// a sample board "restore" is moved to the front and the others keep their order, so z, restore, b
// becomes restore, z, b.
TEST(WorkSidebarOrder, LiveKeepsBoardOrder) {
    WorkBoard b;
    b.items = {{"restore", "r", "", WorkItem::Status::open, "Open", true},
               {"a", "a", "", WorkItem::Status::open, "Open", false},
               {"b", "b", "", WorkItem::Status::open, "Open", true}};
    b.items.prepend({"z", "z", "", WorkItem::Status::open, "Open", true});
    QStringList ids;
    for (const auto &item : WorkSidebarOrder::pinned(b))
        ids << item.id;
    EXPECT_EQ(ids, (QStringList{"z", "restore", "b"}));
    // Only the flag changes, so the new order below comes from sample mode alone.
    b.isSample = true;
    ids.clear();
    for (const auto &item : WorkSidebarOrder::pinned(b))
        ids << item.id;
    EXPECT_EQ(ids, (QStringList{"restore", "z", "b"}));
    EXPECT_TRUE(WorkSidebarOrder::pinned(WorkBoard{}).isEmpty());
}

} // namespace

namespace {

using overbrow::TarnwickHarnessID;

TEST(WorkAgentRow, RowsPerHarness) {
    using Obs = WorkAgentRow::Observed;
    struct Case {
        const char *name;
        // A harness can be in several of these sets; the first case has opencode both installed
        // and failed.
        std::set<TarnwickHarnessID> installed, connected, failed;
        QList<Obs> sessions;
        QList<WorkAgentRow> rows;
    };
    // Each session of a known harness gives a row, "Working" or "Idle" by its flag, even if the
    // harness is not installed. An installed harness without sessions gives one row: "Not
    // connected" if it failed, "No session" if connected, otherwise "Checking…". Harness names
    // match in any case, as "codex" and "Codex" show, and the session of the unknown "nano" is
    // dropped.
    const Case cases[] = {
        {"failed opencode",
         {TarnwickHarnessID::opencode},
         {},
         {TarnwickHarnessID::opencode},
         {},
         {{"opencode", "OpenCode", "Not connected", false}}},
        {"connected codex with two sessions",
         {TarnwickHarnessID::codex},
         {TarnwickHarnessID::codex},
         {},
         {{"codex:1", "codex", "Fix tests", true}, {"codex:2", "Codex", "Docs", false}},
         {{"codex:1", "Fix tests", "Working", true}, {"codex:2", "Docs", "Idle", false}}},
        {"observed but not installed, and an unknown harness",
         {},
         {},
         {},
         {{"claude-code:1", "claude-code", "Review", true}, {"x:1", "nano", "?", true}},
         {{"claude-code:1", "Review", "Working", true}}},
        {"harness order and states",
         {TarnwickHarnessID::pi, TarnwickHarnessID::grok, TarnwickHarnessID::codex},
         {TarnwickHarnessID::grok},
         {},
         {},
         {{"codex", "Codex", "Checking…", false},
          {"grok", "Grok", "No session", false},
          {"pi", "Pi", "Checking…", false}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorkAgentRow::make(c.installed, c.connected, c.failed, c.sessions), c.rows)
            << c.name;
}

} // namespace

#include "Overbrow/Workspace/TarnwickRecords.h"

namespace {

// The three contexts differ in one respect each where it matters: `empty` has nothing and says so
// with certainty, `cut` has nothing but admits that its attention list may be incomplete, and
// `busy` has work.
TEST(WorkBoard, LiveBoardPhases) {
    TarnwickWorkspaceContext empty;
    empty.workspace.id = QStringLiteral("w1");
    empty.workspace.name = QStringLiteral("Desktop app");
    empty.attentionComplete = true;
    TarnwickWorkspaceContext cut = empty;
    cut.attentionComplete = false;
    TarnwickWorkspaceContext busy = empty;
    busy.openTasks = {{"t1", "Fix login", "in_progress", "", std::nullopt},
                      {"t2", "Ship", "", "", std::nullopt}};
    busy.needsYou = {{"d1", "decision", "Pick one", "proposed", "proposed_decision_actionable"},
                     {"x", "k", "Old", "open", "stale_decision_found"}};
    // A cut task section makes the item list incomplete but leaves the attention list complete.
    busy.truncatedSections = {QStringLiteral("tasks")};
    using K = WorkPhase::Kind;
    struct Case {
        const char *name;
        const TarnwickWorkspaceContext *context;
        bool loading, hasWorkspaces, hasLoaded;
        std::optional<QString> error, selected;
        K phase;
        bool attentionComplete, itemsComplete;
        QString workspaceName, label;
    };
    // An error gives unreachable whatever else is passed. Otherwise a context decides: empty and
    // complete is noWork, but empty and cut is loaded, as an empty list proves nothing there.
    // Without a context, a first load or a known workspace that has not loaded yet gives
    // connecting, and having no workspace gives noWork. Attention counts as incomplete while
    // unreachable or connecting.
    const Case cases[] = {
        {"error wins over a context",
         &busy,
         false,
         true,
         true,
         QStringLiteral("down"),
         {},
         K::unreachable,
         false,
         true,
         "Desktop app",
         "Tarnwick, offline"},
        {"daily limit",
         nullptr,
         false,
         true,
         true,
         QStringLiteral("Today's reading limit is used up."),
         {},
         K::unreachable,
         false,
         true,
         "Tarnwick",
         "Tarnwick, offline, daily limit reached"},
        {"empty and complete",
         &empty,
         false,
         true,
         true,
         {},
         {},
         K::noWork,
         true,
         true,
         "Desktop app",
         "Tarnwick"},
        {"empty but cut",
         &cut,
         false,
         true,
         true,
         {},
         {},
         K::loaded,
         false,
         true,
         "Desktop app",
         "Tarnwick"},
        {"work",
         &busy,
         false,
         true,
         true,
         {},
         {},
         K::loaded,
         true,
         false,
         "Desktop app",
         "Tarnwick, 2 need you"},
        {"nothing at all",
         nullptr,
         false,
         false,
         false,
         {},
         {},
         K::noWork,
         true,
         true,
         "Tarnwick",
         "Tarnwick"},
        {"first load",
         nullptr,
         true,
         false,
         false,
         {},
         {},
         K::connecting,
         false,
         true,
         "Tarnwick",
         "Tarnwick"},
        {"reload without workspaces",
         nullptr,
         true,
         false,
         true,
         {},
         {},
         K::noWork,
         true,
         true,
         "Tarnwick",
         "Tarnwick"},
        {"workspace not loaded yet",
         nullptr,
         false,
         true,
         false,
         {},
         QStringLiteral("Mine"),
         K::connecting,
         false,
         true,
         "Mine",
         "Tarnwick"},
    };
    for (const auto &c : cases) {
        const WorkBoard b = WorkBoard::live(c.context, c.loading, c.error, c.hasWorkspaces,
                                            c.hasLoaded, c.selected);
        EXPECT_EQ(b.phase.kind, c.phase) << c.name;
        EXPECT_EQ(b.attentionComplete, c.attentionComplete) << c.name;
        EXPECT_EQ(b.itemsComplete, c.itemsComplete) << c.name;
        EXPECT_EQ(b.workspaceName, c.workspaceName) << c.name;
        // "Tarnwick" is the stand-by name when neither a context nor a selected name is given, so
        // any other name means that the workspace is known.
        EXPECT_EQ(b.isWorkspaceKnown, c.workspaceName != QLatin1String("Tarnwick")) << c.name;
        EXPECT_EQ(b.statusItemAccessibilityLabel(), c.label) << c.name;
        EXPECT_FALSE(b.isSample) << c.name;
        // The first case passes a context with tasks along with the error: its name is kept, but
        // its tasks and questions are dropped.
        if (c.error) {
            EXPECT_TRUE(b.items.isEmpty() && b.attention.isEmpty()) << c.name;
        }
    }
    const WorkBoard b = WorkBoard::live(&busy, false, {}, true, true, {});
    ASSERT_EQ(b.items.size(), 2);
    EXPECT_EQ(b.items[0].statusText, QStringLiteral("In Progress"));
    EXPECT_EQ(b.items[1].statusText, QStringLiteral("Open"));
    EXPECT_EQ(b.items[0].subtitle, QStringLiteral("Desktop app"));
    // Live tasks are pinned and have the status open whatever the service says; the service's own
    // word, here "in_progress", survives only in statusText.
    EXPECT_TRUE(b.items[0].pinned);
    EXPECT_EQ(b.items[0].status, WorkItem::Status::open);
    ASSERT_EQ(b.attention.size(), 2);
    EXPECT_EQ(b.attention[0].question, QStringLiteral("A proposed decision is waiting for you."));
    EXPECT_EQ(b.attention[1].question, QStringLiteral("stale decision found"));
    // Two tasks would fit in the glance, yet the link appears because the task section was cut,
    // and it names no number for the same reason.
    EXPECT_EQ(b.moreWorkLink(), QStringLiteral("More in the window"));

    // Passes a message with no context and no workspaces, so the text depends on the message
    // alone.
    const auto unreachable = [](const QString &message) {
        return WorkBoard::live(nullptr, false, message, false, false, {}).unreachableText();
    };
    const QString saved =
        QStringLiteral("Your work is saved. We’ll show it when the connection returns.");
    // An empty message is still an error and gives the plain sentence with no second line. A daily
    // limit message takes the place of the promise about the connection instead of following it.
    EXPECT_EQ(unreachable(QString()), saved);
    EXPECT_EQ(unreachable(QStringLiteral("down")), saved + QStringLiteral("\ndown"));
    EXPECT_EQ(unreachable(QStringLiteral("Today's reading limit is used up.")),
              QStringLiteral("Your work is saved. Today's reading limit is used up."));
    EXPECT_EQ(WorkBoard::live(&empty, false, {}, true, true, {}).unreachableText(), QString());
    // One question takes the singular, "1 needs you", where the busy context above gave "2 need
    // you".
    TarnwickWorkspaceContext one = empty;
    one.needsYou = {{"a", "k", "A", "open", "assigned_open_task"}};
    EXPECT_EQ(WorkBoard::live(&one, false, {}, true, true, {}).statusItemAccessibilityLabel(),
              QStringLiteral("Tarnwick, 1 needs you"));
}

} // namespace
