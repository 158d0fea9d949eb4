/*
 * Feeds the notch's state machine with events whose times are written out in seconds, so no clock
 * or event loop is involved. An event may change the size at once or set a pending transition, and
 * a later tick past the deadline carries it out. Peek requests are shown at once, queued or
 * refused, depending on the size, the pointer and, for keyed ones, a limiter that is also tested
 * by itself. Most hover and drag cases are scripts of steps run on one machine, with size and
 * pending transition checked after each.
 */
#include "Overbrow/Shell/NotchStateMachine.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace overbrow;

namespace {

// Ticks land this far past a deadline, as the 1/30-second tick does.
constexpr double kPast = 0.001;

// The pending deadlines in the tests are an event's time plus one of these timings: leaving at 20
// with 0.3 to wait gives a close at 20.3.
NotchStateMachine machine() {
    return NotchStateMachine(NotchTiming::recovered(), true);
}

// One step of a script: an event at a time, then what the machine shows.
struct Step {
    // Names the step in a failure message.
    const char *what;
    std::function<void(NotchStateMachine &)> event;
    NotchSize size;
    // An empty value demands that nothing is pending; it does not skip the check.
    std::optional<PendingTransition> pending;
};

// The steps share one machine and a mismatch does not stop the run, so one wrong step can make
// later ones fail too: read the first failure. The machine is left in its last state for further
// checks.
void run(NotchStateMachine &m, const std::vector<Step> &steps) {
    for (const Step &s : steps) {
        s.event(m);
        EXPECT_EQ(m.size(), s.size) << s.what;
        EXPECT_EQ(m.pending(), s.pending) << s.what;
    }
}

// This and the helpers below only build the event; run() fires it later, so the time is captured
// by value.
auto tick(double t) {
    return [t](NotchStateMachine &m) { m.tick(t); };
}
auto enter(double t) {
    return [t](NotchStateMachine &m) { m.pointerEntered(t); };
}
auto leave(double t) {
    return [t](NotchStateMachine &m) { m.pointerDeparted(t); };
}
PendingTransition pending(PendingKind kind, double deadline) {
    return {kind, deadline};
}

} // namespace

TEST(NotchTimingValues, RecoveredAndTheInitialiserOrder) {
    const NotchTiming t = NotchTiming::recovered();
    EXPECT_EQ(t.hoverToPeek, 0.12);
    EXPECT_EQ(t.peekToOpen, 0.55);
    EXPECT_EQ(t.pointerExitClose, 0.3);
    EXPECT_EQ(t.closeGrace, 0.3);
    EXPECT_EQ(t.defaultPeekDuration, 2.5);
    EXPECT_EQ(t.dragDwell, 0.25);
    // Six different numbers show which argument lands in which field: closeGrace is the third and
    // pointerExitClose the last. In recovered() both are 0.3, so a swap of the two would go
    // unnoticed there.
    const NotchTiming made = NotchTiming::make(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(made.pointerExitClose, 6);
    EXPECT_EQ(made.closeGrace, 3);
    EXPECT_EQ(made.dragDwell, 5);
}

TEST(NotchStateMachineHover, PeeksThenOpensCountingFromTheDeadline) {
    NotchStateMachine m = machine();
    using K = PendingKind;
    // The tick at 10.2 comes 0.08 late, yet the open is due at 10.12 + 0.55 = 10.67, not at 10.75.
    // Slow ticks therefore do not add up.
    run(m, {
               {"enter", enter(10), NotchSize::closed, pending(K::toPeek, 10.12)},
               {"too early", tick(10.1), NotchSize::closed, pending(K::toPeek, 10.12)},
               {"late tick", tick(10.2), NotchSize::peek, pending(K::toOpen, 10.67)},
               {"before open", tick(10.67 - kPast), NotchSize::peek, pending(K::toOpen, 10.67)},
               {"open", tick(10.67 + kPast), NotchSize::open, std::nullopt},
           });
    EXPECT_FALSE(m.explicitOpen()); // hovering never takes the keyboard
}

TEST(NotchStateMachineHover, LeavingAndComingBack) {
    using K = PendingKind;
    NotchStateMachine early = machine();
    run(early, {
                   {"enter", enter(5), NotchSize::closed, pending(K::toPeek, 5.12)},
                   {"leave early", leave(5.05), NotchSize::closed, std::nullopt},
                   {"never peeks", tick(6), NotchSize::closed, std::nullopt},
               });

    NotchStateMachine open = machine();
    open.click(19);
    // Coming back at 20.2 drops the close due at 20.3, and the second leave starts a fresh wait
    // from 21.
    run(open, {
                  {"enter open", enter(19.5), NotchSize::open, std::nullopt},
                  {"leave", leave(20), NotchSize::open, pending(K::close, 20.3)},
                  {"back in time", enter(20.2), NotchSize::open, std::nullopt},
                  {"stays open", tick(20.3 + kPast), NotchSize::open, std::nullopt},
                  {"leave again", leave(21), NotchSize::open, pending(K::close, 21.3)},
                  {"closes", tick(21.3 + kPast), NotchSize::closed, std::nullopt},
              });
    // The click had set this; closing clears it.
    EXPECT_FALSE(open.explicitOpen());

    // Entering a peek (not under the pointer when it opened) counts the open from entering.
    NotchStateMachine peek = machine();
    // Without a duration the peek would expire at 1 + 2.5 = 3.5, well after the open expected at
    // 2.05.
    peek.peekRequested(std::nullopt, 1);
    run(peek, {
                  {"enter peek", enter(1.5), NotchSize::peek, pending(K::toOpen, 2.05)},
                  {"opens", tick(2.05 + kPast), NotchSize::open, std::nullopt},
              });
}

TEST(NotchStateMachineDrags, ExitAfterADragWaitsForTheDwell) {
    using K = PendingKind;
    NotchStateMachine m = machine();
    m.click(29);
    m.pointerEntered(29.1);
    m.dragHoverStarted(29.2);
    EXPECT_EQ(m.pending(), std::nullopt); // open: a hover sets nothing
    m.dragHoverEnded(30);
    // Leaving at 30.2 sets the close for 30.5, but the dwell at 30.45 moves it to 30.45 + 0.3 =
    // 30.75. The tick just past 30.5 must then find nothing due.
    run(m, {
               {"leave just after the drag", leave(30.2), NotchSize::open, pending(K::close, 30.5)},
               {"dwell", [](NotchStateMachine &x) { x.dwellCommitted(30.45); }, NotchSize::open,
                pending(K::close, 30.75)},
               {"grace", tick(30.5 + kPast), NotchSize::open, pending(K::close, 30.75)},
               {"closes", tick(30.75 + kPast), NotchSize::closed, std::nullopt},
           });

    // Leaving during the hover sets no close; the dwell that follows does.
    NotchStateMachine h = machine();
    h.click(1);
    h.pointerEntered(1.1);
    h.dragHoverStarted(1.2);
    // The close is counted from the dwell, 1.55 + 0.3 = 1.85, and not from the leave at 1.3.
    run(h, {
               {"leave while hovering", leave(1.3), NotchSize::open, std::nullopt},
               {"hover ends", [](NotchStateMachine &x) { x.dragHoverEnded(1.4); }, NotchSize::open,
                std::nullopt},
               {"dwell", [](NotchStateMachine &x) { x.dwellCommitted(1.55); }, NotchSize::open,
                pending(K::close, 1.85)},
           });

    // A drag held over the closed notch opens it after the dwell.
    NotchStateMachine c = machine();
    // The drag goes from closed straight to open, with no peek between.
    run(c, {
               {"hover", [](NotchStateMachine &x) { x.dragHoverStarted(3); }, NotchSize::closed,
                pending(K::dragOpen, 3.25)},
               {"opens", tick(3.25 + kPast), NotchSize::open, std::nullopt},
           });
    // An exit before the dwell drops a drag's peek.
    NotchStateMachine e = machine();
    // Unlike a hover started on the notch, an entering drag aims for a peek, and it waits the 0.25
    // of the drag dwell instead of the pointer's 0.12.
    e.dragEntered(4);
    EXPECT_EQ(e.pending(), pending(K::toPeek, 4.25));
    e.dragExited(4.1);
    EXPECT_EQ(e.pending(), std::nullopt);
}

TEST(NotchStateMachineCommands, ClickAndEscape) {
    for (NotchSize from : {NotchSize::closed, NotchSize::peek}) {
        NotchStateMachine m = machine();
        // This peek would expire at 6; the click has to drop that expiry along with the peek.
        if (from == NotchSize::peek)
            m.peekRequested(5.0, 1);
        m.click(2);
        EXPECT_EQ(m.size(), NotchSize::open);
        EXPECT_TRUE(m.explicitOpen());
        EXPECT_EQ(m.peekExpiresAt(), std::nullopt);
    }
    NotchStateMachine open = machine();
    open.pointerEntered(0);
    // The first tick passes 0.12 and peeks, the second passes 0.67 and opens, so the panel is open
    // without a click and explicitOpen is still false.
    open.tick(0.2);
    open.tick(0.8);
    ASSERT_EQ(open.size(), NotchSize::open);
    const NotchStateMachine before = open;
    open.click(1);
    EXPECT_EQ(open, before); // a click on an open panel changes nothing, explicitOpen included

    NotchStateMachine m = machine();
    m.pointerEntered(1);
    m.requestPeek(PeekKind::event, false, std::nullopt, std::nullopt, 1); // queued: pointer inside
    m.dragHoverStarted(1.1);
    m.caught({CaughtItem{QUuid::createUuid(), "a", "/a", 1, CaughtItem::Kind::file, {}}}, 1.2);
    m.escape(1.3);
    EXPECT_EQ(m.size(), NotchSize::closed);
    EXPECT_FALSE(m.isPointerInside());
    EXPECT_FALSE(m.isDragHovering());
    EXPECT_EQ(m.pending(), std::nullopt);
    // A closed notch brings up what is queued, so a peek left here could reopen what escape has
    // just closed.
    EXPECT_TRUE(m.peekQueue().isEmpty());
    EXPECT_EQ(m.caughtItems().size(), 1); // what escape leaves alone
    EXPECT_EQ(m.lastCatchAt(), 1.2);
}

TEST(NotchStateMachinePeeks, RequestedPeeksExpireOnlyWhileClosedBefore) {
    NotchStateMachine m = machine();
    m.peekRequested(1.0, 10);
    EXPECT_EQ(m.size(), NotchSize::peek);
    EXPECT_EQ(m.nextDeadline(), 11);
    m.peekRequested(5.0, 10.5); // ignored while peeking
    // Had the second request counted, the expiry would be 15.5.
    EXPECT_EQ(m.peekExpiresAt(), 11);
    m.pointerEntered(10.6);
    m.pointerDeparted(10.7); // pending close at 11.0, the expiry at 11.0 too
    m.pointerEntered(10.8);
    ASSERT_TRUE(m.nextDeadline());
    // Entering at 10.8 sets the open for 10.8 + 0.55 = 11.35.
    EXPECT_DOUBLE_EQ(*m.nextDeadline(), 11.35); // the expiry does not count with the pointer inside
    m.pointerDeparted(10.9);
    // Leaving at 10.9 puts the pending close at 11.2, so it is the peek's own expiry at 11,
    // counting again with the pointer outside, that closes the notch here.
    m.tick(11 + kPast);
    EXPECT_EQ(m.size(), NotchSize::closed);

    NotchStateMachine open = machine();
    open.click(1);
    open.peekRequested(std::nullopt, 2);
    EXPECT_EQ(open.size(), NotchSize::open);
    EXPECT_EQ(open.peekExpiresAt(), std::nullopt);

    NotchStateMachine d = machine();
    d.peekRequested(std::nullopt, 0);
    // Without a duration the default of 2.5 applies.
    EXPECT_EQ(d.peekExpiresAt(), 2.5);
}

TEST(NotchStateMachinePeeks, QueueKindsAndTheLimiter) {
    NotchStateMachine m = machine();
    EXPECT_TRUE(m.requestPeek(PeekKind::approval, true, std::nullopt, std::nullopt, 0));
    EXPECT_EQ(m.activePeek(), (QueuedPeek{PeekKind::approval, true, std::nullopt}));
    EXPECT_EQ(m.peekExpiresAt(), std::nullopt); // a decision never expires by time
    // A second approval while one is showing is refused and not queued either.
    EXPECT_FALSE(m.requestPeek(PeekKind::approval, false, std::nullopt, std::nullopt, 1));
    EXPECT_TRUE(m.peekQueue().isEmpty());

    // Keyed peeks: four a minute, one per key a minute; decisions bypass the limit.
    NotchStateMachine k = machine();
    k.pointerEntered(0); // keeps them queued
    // Admitted at 0, 1, 2 and 3, which uses up the budget of four.
    for (int i = 0; i < 4; ++i)
        k.requestPeek(PeekKind::event, false, std::nullopt, QString("k%1").arg(i), i);
    EXPECT_EQ(k.peekQueue().size(), 4);
    k.requestPeek(PeekKind::event, false, std::nullopt, QString("k4"), 59);
    EXPECT_EQ(k.peekQueue().size(), 4); // the fifth within 60 s of the first
    // The admission at 0 has left the window, so there is room in the budget, but k1 was admitted
    // at 1, only 59.5 s ago.
    k.requestPeek(PeekKind::event, false, std::nullopt, QString("k1"), 60.5);
    EXPECT_EQ(k.peekQueue().size(), 4); // the same key within 60 s
    k.requestPeek(PeekKind::event, false, std::nullopt, QString("k9"), 60.5);
    EXPECT_EQ(k.peekQueue().size(), 5); // the first admission has aged out
    // k9 was admitted half a second ago and would be refused; the true flag, which marks a
    // decision, lets it through.
    k.requestPeek(PeekKind::event, true, std::nullopt, QString("k9"), 61);
    EXPECT_EQ(k.peekQueue().size(), 6);

    // The queue keeps the newest 20 and counts what it pushes out, up to 50.
    NotchStateMachine q = machine();
    q.pointerEntered(0);
    // Without a key the limiter does not apply. The durations 0 to 20 serve as labels: the
    // twenty-first request pushes out 0, so 1 is now in front.
    for (int i = 0; i < 21; ++i)
        q.requestPeek(PeekKind::event, false, double(i), std::nullopt, 0);
    EXPECT_EQ(q.peekQueue().size(), 20);
    EXPECT_EQ(q.peekQueue().front().duration, 1.0);
    EXPECT_EQ(q.overflowedDecisions(), 1);
    // Eighty more push out eighty, 81 in all, and the counter stops at 50. It counts these peeks
    // although their decision flag is false.
    for (int i = 0; i < 80; ++i)
        q.requestPeek(PeekKind::event, false, std::nullopt, std::nullopt, 0);
    EXPECT_EQ(q.overflowedDecisions(), 50);

    q.cancelQueuedPeeks(PeekKind::event);
    EXPECT_TRUE(q.peekQueue().isEmpty());
}

TEST(NotchStateMachinePeeks, AnUndecidedPeekComesBackFirst) {
    NotchStateMachine m = machine();
    m.pointerEntered(0);
    m.requestPeek(PeekKind::event, false, std::nullopt, std::nullopt, 0);
    m.pointerDeparted(0.05); // closed: the event peek is promoted
    ASSERT_EQ(m.activePeek()->kind, PeekKind::event);
    // An event peek is not a decision, so ending it does not put it back in the queue.
    m.endActivePeek(0.1);
    EXPECT_EQ(m.size(), NotchSize::closed);

    m.requestPeek(PeekKind::approval, true, std::nullopt, std::nullopt, 1);
    m.pointerEntered(2);
    m.pointerDeparted(2.1);
    // Entering at 2 sets an open for 2.55, and leaving at 2.1 replaces it with a close at 2.4,
    // which this tick carries out.
    m.tick(2.4 + kPast); // the close puts the decision back and shows it again at once
    EXPECT_EQ(m.size(), NotchSize::peek);
    EXPECT_EQ(m.activePeek(), (QueuedPeek{PeekKind::approval, true, std::nullopt}));
    // The decision has moved from the queue to the active peek and must not be in both.
    EXPECT_TRUE(m.peekQueue().isEmpty());
}

TEST(NotchStateMachineCatch, KeepsTheNewestTwenty) {
    NotchStateMachine m = machine();
    // An empty catch leaves no time behind.
    m.caught({}, 1);
    EXPECT_EQ(m.lastCatchAt(), std::nullopt);
    QList<CaughtItem> items;
    for (int i = 0; i < 25; ++i)
        items.append({QUuid::createUuid(), QString::number(i), {}, {}, CaughtItem::Kind::text, {}});
    m.caught(items, 2);
    ASSERT_EQ(m.caughtItems().size(), 20);
    // All 25 arrive in one call, and the limit drops the first five, 0 to 4, keeping the order of
    // the rest.
    EXPECT_EQ(m.caughtItems().front().name, "5");
    EXPECT_EQ(m.caughtItems().back().name, "24");
    EXPECT_EQ(m.lastCatchAt(), 2);
}

// The limiter keeps nothing itself: recording returns a new state that has to be assigned, and
// isAdmitted only asks.
TEST(PeekLimiterRules, CooldownBudgetAndPruning) {
    PeekLimiterState s;
    s = PeekLimiter::recording("a", 0, s);
    EXPECT_FALSE(PeekLimiter::isAdmitted("a", 59.9, s));
    // The window ends at exactly 60 s: an admission that old no longer counts.
    EXPECT_TRUE(PeekLimiter::isAdmitted("a", 60, s));
    for (const char *key : {"b", "c", "d"})
        s = PeekLimiter::recording(key, 10, s);
    // e has never been recorded, so it is the budget that refuses it: a at 0 and b, c, d at 10
    // make four.
    EXPECT_FALSE(PeekLimiter::isAdmitted("e", 30, s));
    EXPECT_TRUE(PeekLimiter::isAdmitted("e", 60, s)); // "a" is 60 s old: outside the window
    // At 65 whatever was recorded at 5 or earlier goes, from the list of times and from the times
    // by key alike.
    const PeekLimiterState pruned = PeekLimiter::pruned(65, s);
    EXPECT_EQ(pruned.admittedAt, (std::vector<double>{10, 10, 10}));
    EXPECT_FALSE(pruned.lastByKey.contains("a"));
    EXPECT_TRUE(pruned.lastByKey.contains("b"));
    // At 69 the three from 10 are 59 s old and stay.
    EXPECT_EQ(PeekLimiter::recording("e", 69, pruned).admittedAt,
              (std::vector<double>{10, 10, 10, 69}));
    // Recording drops what has aged out by then.
    EXPECT_EQ(PeekLimiter::recording("e", 70, pruned).admittedAt, (std::vector<double>{70}));
}
