// The peek sources the ear controls start: Focus, the calendar and reminders peek over a fake
// calendar store, and the window stash over a fake window mover.

#include "Overbrow/Awareness/CalendarPeek.h"
#include "Overbrow/Awareness/EarControls.h"
#include "Overbrow/Awareness/FocusQuiet.h"
#include "Overbrow/Awareness/WindowStash.h"
#include "Overbrow/Platform/ApplicationInfo.h"
#include "Overbrow/Platform/CalendarStore.h"
#include "Overbrow/Platform/FocusStatus.h"
#include "Overbrow/Platform/WindowMover.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

// The application's dictionary and the Focus reader for one test.
struct Environment {
    // The dictionary and the Focus reader are both set through static calls and outlive a test, so
    // the constructor installs one and the destructor clears both. Declaring this first in a scope
    // keeps one test's usage texts and reader from reaching the next.
    explicit Environment(QVariantMap info = {}) { ApplicationInfo::setDictionary(info); }
    ~Environment() {
        ApplicationInfo::setDictionary({});
        FocusStatus::setReader({});
    }
};

// A missing live status maps to unknown, not to clear, so the caller can tell "not focused" from
// "cannot tell". The lookup by raw value is case sensitive: "clear" is found, "Focused" is not.
TEST(FocusQuiet, StateComesFromTheLiveStatusOnlyWithTheUsageText) {
    EXPECT_EQ(FocusQuiet::decide(std::nullopt), FocusQuiet::State::unknown);
    EXPECT_EQ(FocusQuiet::decide(true), FocusQuiet::State::focused);
    EXPECT_EQ(FocusQuiet::fromRawValue("Focused"), std::nullopt);
    EXPECT_EQ(FocusQuiet::fromRawValue("clear"), FocusQuiet::State::clear);

    Environment env;
    FocusStatus::setReader([] { return std::optional<bool>(false); });
    // The count runs on across tests, so the check compares it with this starting value and not
    // with zero.
    const int before = FocusStatus::readCount();
    EXPECT_EQ(FocusQuiet::current({}), FocusQuiet::State::unknown);
    EXPECT_EQ(FocusQuiet::current({{"NSFocusStatusUsageDescription", " \n"}}),
              FocusQuiet::State::unknown);
    // Without a usage text the answer is unknown and the reader is never called. The value alone
    // would not prove that, because a reader that ran and failed could also end in unknown.
    EXPECT_EQ(FocusStatus::readCount(), before) << "read without a usage text";
    const QVariantMap info{{"NSFocusStatusUsageDescription", "Quiet the peeks"}};
    EXPECT_EQ(FocusQuiet::current(info), FocusQuiet::State::clear);
    // A usage text is needed but does not suffice: with the reader removed, the same dictionary
    // gives unknown again.
    FocusStatus::setReader({});
    EXPECT_EQ(FocusQuiet::current(info), FocusQuiet::State::unknown);
}

// A calendar store whose statuses and answers the test sets; a request's answer waits until
// the test gives it.
class FakeCalendarStore : public CalendarStore {
public:
    // Both statuses start as undecided, so a center that begins with this store has to request
    // access before it can read.
    int eventStatus = notDetermined;
    int reminderStatus = notDetermined;
    QList<Event> eventList;
    QList<Reminder> reminderList;
    // Holds the center's callback until the test runs it, which lets a test look at the state
    // between the request and its answer.
    std::function<void(bool)> pendingEventAnswer;
    // Lets a test prove that a refused status led to no read at all.
    int eventReads = 0;

    int authorizationStatus(Entity entity) override {
        return entity == Entity::events ? eventStatus : reminderStatus;
    }
    // The two kinds behave differently. An event request is parked for the test, while a reminder
    // request is refused inside the call, so a test that wants reminders must set reminderStatus
    // to full access beforehand.
    void requestFullAccess(Entity entity, std::function<void(bool)> done) override {
        if (entity == Entity::events)
            pendingEventAnswer = std::move(done);
        else
            done(false);
    }
    // Both ends of the range are inclusive. An event without a start date passes the filter, which
    // leaves it to the caller to cope with one.
    QList<Event> events(const QDateTime &start, const QDateTime &end) override {
        ++eventReads;
        QList<Event> inside;
        for (const Event &e : eventList)
            if (!e.startDate || (*e.startDate >= start && *e.startDate <= end))
                inside << e;
        return inside;
    }
    // Ignores the date limit and answers before it returns, so reminders far in the future reach
    // the center too.
    void incompleteReminders(const QDateTime &,
                             std::function<void(QList<Reminder>)> done) override {
        done(reminderList);
    }
};

// A usage text must be a string with something other than white space in it. The number 42 and a
// list of strings are rejected although a QVariant could be converted or hold readable text.
TEST(CalendarPeek, UsageTextMustBeNonBlankText) {
    const QString key = QStringLiteral("NSCalendarsUsageDescription");
    struct Case {
        QVariantMap info;
        bool present;
    };
    const Case cases[] = {
        {{}, false},
        {{{key, QString()}}, false},
        {{{key, QStringLiteral(" \t\n")}}, false},
        {{{key, 42}}, false},
        {{{key, QStringList{QStringLiteral("Next event")}}}, false},
        {{{key, QStringLiteral("Shows your next event")}}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CalendarAccessGate::usageString(c.info, key), c.present)
            << c.info.value(key).toString().toStdString();
    // The factory would return no store, but the checks below show the center holds none because
    // access stopped earlier. Events are told directly that there is no text; reminders get no
    // answer and fall back to the dictionary.
    CalendarPeekCenter center([] { return std::unique_ptr<CalendarStore>(); });
    center.connectEvents(false);
    center.connectReminders(std::nullopt); // the application's dictionary has no usage text
    EXPECT_EQ(center.access(), CalendarAccess::unavailable);
    EXPECT_EQ(center.reminderAccess(), CalendarAccess::unavailable);
    EXPECT_FALSE(center.hasStore()) << "no usage text, no store";
}

TEST(CalendarPeek, SelectionKeepsWhatHasNotStartedEarliestFirst) {
    // The clock is read once, so the events and the selection share the same instant. A second
    // reading could push "exactly now" into the past.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<CalendarEventPeek> events{
        {"b", "later", now.addSecs(60)}, {"z", "same", now.addSecs(10)},
        {"a", "same", now.addSecs(10)},  {"p", "running", now.addSecs(-1)},
        {"n", "exactly now", now},
    };
    // With offsets of 60, 10, 10, -1 and 0 seconds, p is dropped as already running and n stays
    // because starting now counts as not started. The tie at 10 seconds is settled by id, so a
    // comes before z although z is listed first.
    const auto chosen = CalendarPeekModel::upcoming(events, now, 10);
    QStringList order;
    for (const auto &e : chosen)
        order << e.id;
    EXPECT_EQ(order, QStringList({"n", "a", "z", "b"}));
    // A limit of zero or below gives an empty list; a negative one does not mean "no limit".
    EXPECT_TRUE(CalendarPeekModel::upcoming(events, now, 0).isEmpty());
    EXPECT_TRUE(CalendarPeekModel::upcoming(events, now, -3).isEmpty());
}

TEST(CalendarPeek, BeginFollowsTheStatusAndPublishesTheNextItems) {
    // The center becomes the owner through the unique_ptr its factory returns. This raw pointer is
    // only a handle for changing the fake and is valid while the center lives; a second factory
    // call would create a second owner.
    auto *store = new FakeCalendarStore;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The first event lies 60 seconds beyond the center's window. Of the other two, the one
    // without id or title starts at 300 seconds and comes before Standup at 600, so a missing
    // title does not disqualify an event.
    store->eventList = {{"far", "Far", now.addSecs(CalendarPeekCenter::windowSeconds + 60)},
                        {std::nullopt, std::nullopt, now.addSecs(300)},
                        {"soon", "Standup", now.addSecs(600)}};
    // Only r3 qualifies. r1 is due sooner but has no title, and r2 has no date, so reminders are
    // held to a stricter rule than events, which may be untitled.
    store->reminderList = {{"r1", QString(), now.addSecs(60)},
                           {"r2", "No date", std::nullopt},
                           {"r3", "Pay rent", now.addDays(30)}};
    CalendarPeekCenter center([store] { return std::unique_ptr<CalendarStore>(store); });
    store->eventStatus = CalendarStore::notDetermined;
    center.beginEvents();
    EXPECT_EQ(center.access(), CalendarAccess::notAsked);
    // Stops here if no request was made, because calling an empty std::function throws.
    ASSERT_TRUE(store->pendingEventAnswer);
    store->pendingEventAnswer(true);
    // The spy is attached after the answer was given and still sees the signal, so the center
    // publishes later from the event loop and not inside the callback. Checking next() right after
    // the answer would be too early.
    QSignalSpy next(&center, &CalendarPeekCenter::nextChanged);
    ASSERT_TRUE(next.wait());
    EXPECT_EQ(center.access(), CalendarAccess::allowed);
    ASSERT_TRUE(center.next());
    EXPECT_EQ(center.next()->title, ""); // untitled, with a made-up id
    EXPECT_FALSE(center.next()->id.isEmpty());

    // Full access lets the center read at once. Left undecided, the fake would refuse the request
    // on the spot.
    store->reminderStatus = CalendarStore::fullAccess;
    QSignalSpy reminder(&center, &CalendarPeekCenter::nextReminderChanged);
    center.beginReminders();
    ASSERT_TRUE(reminder.wait());
    ASSERT_TRUE(center.nextReminder());
    EXPECT_EQ(center.nextReminder()->id, "r3");

    struct Case {
        int status;
        CalendarAccess access;
    };
    // Write-only access counts as denied because the peek has to read. A status outside the named
    // ones becomes unavailable instead of denied.
    for (const Case c : {Case{CalendarStore::writeOnly, CalendarAccess::denied},
                         Case{CalendarStore::restricted, CalendarAccess::denied},
                         Case{CalendarStore::denied, CalendarAccess::denied},
                         Case{17, CalendarAccess::unavailable}}) {
        // The status changes under a running center, and each beginEvents call must look at it
        // again instead of relying on the access granted earlier.
        store->eventStatus = c.status;
        const int reads = store->eventReads;
        center.beginEvents();
        EXPECT_EQ(center.access(), c.access) << c.status;
        EXPECT_EQ(store->eventReads, reads);
        EXPECT_TRUE(center.next()) << "a refusal keeps the last event";
    }
}

// The store's callback may run after the center is destroyed, so it must not reach into the center
// without checking that it still exists.
TEST(CalendarPeek, AnswerAfterTheCentreIsGoneChangesNothing) {
    auto *store = new FakeCalendarStore;
    std::function<void(bool)> answer;
    {
        CalendarPeekCenter center([store] { return std::unique_ptr<CalendarStore>(store); });
        center.beginEvents();
        // Copied out because the store, and the callback kept in it, are destroyed together with
        // the center at the end of this block.
        answer = store->pendingEventAnswer;
    }
    answer(true);
    // Runs whatever the late answer may have queued, since a touch on the dead center could come
    // from there as well as from the call itself.
    QCoreApplication::processEvents();
    SUCCEED();
}

// The default center uses the platform's own store, so this result depends on the desktop the
// tests run on. Both kinds end as unavailable, which differs from notAsked and denied.
TEST(CalendarPeek, ThisDesktopReportsBothKindsUnavailable) {
    CalendarPeekCenter center;
    center.beginEvents();
    center.beginReminders();
    EXPECT_EQ(center.access(), CalendarAccess::unavailable);
    EXPECT_EQ(center.reminderAccess(), CalendarAccess::unavailable);
}

// A window mover over windows the test lays out.
class FakeMover : public WindowMover {
public:
    bool trusted = true;
    // The stash follows a chain: the front application's process id 42 leads to window 7 in
    // focused, and 7 leads to its frame. Clearing one link makes the lookup fail at exactly that
    // step. The name carries white space to show that it gets trimmed.
    std::optional<Application> front = Application{QStringLiteral(" Editor\n"), 42};
    QHash<qint32, Window> focused{{42, 7}};
    QHash<Window, QRectF> frames{{7, QRectF(100, 200, 800, 600)}};
    // Makes moves fail while frames stay readable, so a test can separate "cannot read" from
    // "cannot move".
    bool refuseMoves = false;
    int moves = 0;

    bool isTrusted() override { return trusted; }
    std::optional<Application> frontmostApplication() override { return front; }
    std::optional<Window> focusedWindow(qint32 pid) override {
        if (!focused.contains(pid))
            return std::nullopt;
        return focused.value(pid);
    }
    std::optional<QRectF> frame(Window w) override {
        if (!frames.contains(w))
            return std::nullopt;
        return frames.value(w);
    }
    bool setPosition(Window w, QPointF p) override {
        // Counted before the checks, so a refused attempt shows up as well as a successful one.
        ++moves;
        if (refuseMoves || !frames.contains(w))
            return false;
        // Moves the rectangle and keeps its size, as a window move should.
        frames[w].moveTopLeft(p);
        return true;
    }
};

TEST(WindowStash, TuckMovesTheFrontWindowOffScreenAndHandBackReturnsIt) {
    auto mover = std::make_shared<FakeMover>();
    WindowStash stash(mover);
    const auto first = stash.tuckFront();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->appName, "Editor");
    // The fake supplies no window title, so this phrase comes from the stash itself.
    EXPECT_EQ(first->title, "front window");
    EXPECT_EQ(first->savedFrame, QRectF(100, 200, 800, 600));
    EXPECT_TRUE(first->movedOffscreen);
    // Just the x coordinate changes. The y coordinate and the size stay, and the origin from
    // before the move is held under the entry's id for the way back.
    EXPECT_EQ(mover->frames[7], QRectF(-10000, 200, 800, 600));
    EXPECT_EQ(stash.move().heldOrigin(first->id), QPointF(100, 200));
    // Window 7 is still the focused one, so the same window is tucked again. It gets a second
    // entry with its own id, placed first in the list.
    const auto second = stash.tuckFront();
    ASSERT_TRUE(second);
    ASSERT_EQ(stash.count(), 2);
    EXPECT_EQ(stash.windows().first().id, second->id);
    EXPECT_NE(first->id, second->id);

    // Handing back goes by id, not by position: the older entry is removed and the newer one
    // stays.
    stash.handBack(first->id);
    EXPECT_EQ(stash.count(), 1);
    EXPECT_FALSE(stash.move().isHeld(first->id));
    EXPECT_EQ(mover->frames[7].topLeft(), QPointF(100, 200));
    // An id the stash does not know is ignored and leaves the count at 1.
    stash.handBack(QUuid::createUuid());
    EXPECT_EQ(stash.count(), 1);
}

TEST(WindowStash, FailedRestoreKeepsTheEntryAndQuitHandsEverythingBack) {
    auto mover = std::make_shared<FakeMover>();
    WindowStash stash(mover);
    const auto tucked = stash.tuckFront();
    ASSERT_TRUE(tucked);
    mover->refuseMoves = true;
    // If the mover refuses, both the entry and the held origin must survive. Dropping either would
    // leave the window off-screen with no record of where it belongs.
    stash.handBack(tucked->id);
    EXPECT_EQ(stash.count(), 1) << "the window is still off-screen: keep it reachable";
    EXPECT_TRUE(stash.move().isHeld(tucked->id));
    mover->refuseMoves = false;
    // The second try uses the origin kept from the failed one, so the window still ends at (100,
    // 200).
    stash.handBackAll();
    EXPECT_EQ(stash.count(), 0);
    EXPECT_EQ(mover->frames[7].topLeft(), QPointF(100, 200));
}

TEST(WindowStash, FailuresAndEntriesThatCouldNotMove) {
    struct Case {
        const char *name;
        std::function<void(FakeMover &)> arrange;
        // When set, the tuck must fail with this error and leave no entry. When empty, the tuck
        // succeeds and the next two fields say whether the window was moved and whether its frame
        // was read.
        std::optional<WindowStashError> error;
        bool moved;
        bool framed;
    };
    // The first four cases stop the tuck. The last three still create an entry although the window
    // stays where it was; the frame is known only in "move refused", because it is read before the
    // move is tried.
    const Case cases[] = {
        {"untrusted", [](FakeMover &m) { m.trusted = false; }, WindowStashError::needsAccessibility,
         false, false},
        {"no front app", [](FakeMover &m) { m.front.reset(); }, WindowStashError::noFrontWindow,
         false, false},
        {"blank name", [](FakeMover &m) { m.front->name = QStringLiteral("  \n"); },
         WindowStashError::refused, false, false},
        {"nameless", [](FakeMover &m) { m.front->name.reset(); }, WindowStashError::refused, false,
         false},
        {"no focused window", [](FakeMover &m) { m.focused.clear(); }, std::nullopt, false, false},
        {"unreadable frame", [](FakeMover &m) { m.frames.clear(); }, std::nullopt, false, false},
        {"move refused", [](FakeMover &m) { m.refuseMoves = true; }, std::nullopt, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto mover = std::make_shared<FakeMover>();
        c.arrange(*mover);
        WindowStash stash(mover);
        const auto result = stash.tuckFront();
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *c.error);
            EXPECT_EQ(stash.count(), 0);
            continue;
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(result->movedOffscreen, c.moved);
        EXPECT_EQ(result->savedFrame.has_value(), c.framed);
        EXPECT_EQ(stash.move().heldCount(), 0);
        // Taken after the tuck because a refused move has already raised the count to 1. Handing
        // back must add nothing, since no origin is held for a window that never moved.
        const int moves = mover->moves;
        stash.handBack(result->id);
        EXPECT_EQ(stash.count(), 0);
        EXPECT_EQ(mover->moves, moves) << "nothing to move back";
    }
    // Permission is checked before the front window: with both missing the error is about
    // accessibility, and once permission is there the missing window is reported.
    EXPECT_EQ(WindowStashModel::tuck(std::nullopt, false, {}).error(),
              WindowStashError::needsAccessibility);
    EXPECT_EQ(WindowStashModel::tuck(std::nullopt, true, {}).error(),
              WindowStashError::noFrontWindow);
    // The frame (5, 6, 7, 8) becomes (-10000, 6, 7, 8), the same rule that tuckFront applies.
    EXPECT_EQ(WindowMove::place(std::nullopt, true, QRectF(5, 6, 7, 8)), QRectF(-10000, 6, 7, 8));
    EXPECT_FALSE(WindowMove(std::make_shared<FakeMover>()).restore(QUuid::createUuid()));
}

TEST(EarControls, TableAndActions) {
    // Collected in the order of allCases, so the comparison fixes the order of the controls as
    // well as their names.
    QStringList raw;
    for (EarControl control : EarControls::allCases)
        raw << EarControls::rawValue(control);
    EXPECT_EQ(raw, QStringList({"clipboard", "calendar", "focus", "stash"}));
    EXPECT_EQ(EarControls::symbols().size(), 4);
    EXPECT_EQ(EarControls::symbols().value("focus"), "moon.fill");
    EXPECT_EQ(EarControls::symbols().value("clipboard"), "doc.on.clipboard");
    EXPECT_EQ(EarControls::fromRawValue("Stash"), std::nullopt);

    {
        Environment env;
        auto *store = new FakeCalendarStore;
        // Set by the factory, so it tells whether a store was ever asked for, which the access
        // values alone cannot show.
        bool made = false;
        CalendarPeekCenter::shared().setStoreFactory([&made, store] {
            made = true;
            return std::unique_ptr<CalendarStore>(store);
        });
        EarControls::activate(EarControl::calendar);
        EXPECT_EQ(CalendarPeekCenter::shared().access(), CalendarAccess::unavailable);
        EXPECT_EQ(CalendarPeekCenter::shared().reminderAccess(), CalendarAccess::unavailable);
        EXPECT_FALSE(made) << "asked the calendar without a usage text";
        ApplicationInfo::setDictionary({{"NSCalendarsUsageDescription", "Next event"}});
        store->eventStatus = CalendarStore::fullAccess;
        // Full access needs no request, so access is allowed as soon as the call returns.
        // Reminders stay unavailable because the calendar usage text does not cover them.
        EarControls::activate(EarControl::calendar);
        EXPECT_EQ(CalendarPeekCenter::shared().access(), CalendarAccess::allowed);
        EXPECT_EQ(CalendarPeekCenter::shared().reminderAccess(), CalendarAccess::unavailable);
        // The factory refers to a local variable of this block, while the shared center lives on.
        // It has to be dropped before the block ends.
        CalendarPeekCenter::shared().setStoreFactory({});
    }
    {
        Environment env({{"NSFocusStatusUsageDescription", "Quiet"}});
        FocusStatus::setReader([] { return std::optional<bool>(false); });
        EarControls::activate(EarControl::focus);
        EXPECT_EQ(FocusQuietCenter::shared().state(), FocusQuiet::State::clear);
        // Every press reads the status again: without a reader the shared state goes back to
        // unknown instead of keeping the earlier clear.
        FocusStatus::setReader({});
        EarControls::activate(EarControl::focus);
        EXPECT_EQ(FocusQuietCenter::shared().state(), FocusQuiet::State::unknown);
    }
    // This desktop grants no window control: the press changes nothing and says nothing.
    EarControls::activate(EarControl::stash);
    EXPECT_EQ(WindowStash::shared().count(), 0);
}

} // namespace

#include "AwarenessShots.h"

#include "Overbrow/Awareness/CalendarPeekLine.h"

namespace {

TEST(CalendarPeekLine, TitleTooltipAndLabel) {
    CalendarPeekLine line({"e1", "Design review with the platform team", QDateTime()});
    EXPECT_EQ(line.toolTip(), "Design review with the platform team");
    EXPECT_EQ(line.accessibleName(), "Calendar Design review with the platform team");
    // The width is capped, so a long title cannot widen the line; the full text stays available in
    // the tooltip and the accessible name.
    EXPECT_LE(line.sizeHint().width(), 140);
    // The text is cut to the widget's actual width, so it needs its final size before the shown
    // text is checked.
    line.resize(line.sizeHint());
    EXPECT_TRUE(line.shownText().endsWith(QChar(0x2026))) << "cut at its tail";
    awarenesstest::saveShot(&line, "legacy-peek-calendar-line");
    CalendarPeekLine untitled({"e2", "", QDateTime()});
    // An empty title leaves the prefix with its trailing space.
    EXPECT_EQ(untitled.accessibleName(), "Calendar ");
}

} // namespace
