/*
 * Checks the controller that reads awareness summaries, keeps them in a model and announces
 * changes. A rig supplies a fake scheduler, fetcher, approvals list, notification hub and clock,
 * so timers fire when a test calls their action and time moves when it sets the clock. With a
 * preset the fetcher answers within refresh(); without one the read stays open until answer() is
 * called with its index. The publications counter shows when the model was announced. The last two
 * tests cover the conversion of hook requests and the scheduler that runs on real timers.
 */
#include "AwarenessTestSupport.h"

#include "Overbrow/Awareness/AwarenessController.h"
#include "Overbrow/Awareness/HookFeedHeldRequests.h"
#include "Overbrow/Awareness/RunLoopAwarenessScheduler.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookSinkRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace awarenesstest;

namespace {

// Wraps a summary as the success side of a read's result; failures are written as std::unexpected
// with a LedgerViewerError.
LedgerResult<AwarenessResult> ok(AwarenessSummary s) {
    return AwarenessResult(std::move(s));
}

// Runs several passes because an event handled in one pass may post another. It does not wait for
// time to elapse, so it suits queued calls but not timers.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(AwarenessController, CheckIntervalArmsOneRepeatingTimer) {
    struct Case {
        std::optional<qint64> stored;
        std::optional<double> seconds;
    };
    // The stored value is in minutes. Unset, zero and negative values arm no timer, 5 becomes 300
    // seconds, and 5000 minutes, which would be 300000 seconds, is capped at one day, 86400.
    for (const Case &c :
         {Case{std::nullopt, {}}, Case{0, {}}, Case{-5, {}}, Case{5, 300.0}, Case{5000, 86400.0}}) {
        ControllerRig rig;
        auto controller = rig.make(c.stored);
        const auto timers = rig.scheduler->live();
        if (!c.seconds) {
            EXPECT_TRUE(timers.empty()) << c.stored.value_or(-99);
            continue;
        }
        ASSERT_EQ(timers.size(), 1u);
        EXPECT_TRUE(timers[0]->repeating);
        EXPECT_EQ(timers[0]->seconds, *c.seconds);
        EXPECT_TRUE(rig.fetcher->calls.empty()) << "construction reads nothing";
        // The fake scheduler does not run by itself, so the test fires the timer by calling its
        // action.
        timers[0]->action();
        EXPECT_EQ(rig.fetcher->calls.size(), 1u) << "each firing reads";
    }

    ControllerRig rig;
    auto controller = rig.make(15);
    // Keeps hold of the timer, since it leaves the live list once cancelled and could not be
    // inspected there.
    auto fifteen = rig.scheduler->live().at(0);
    AwarenessCheckSetting(rig.defaults).setMinutes(0);
    // A changed setting reaches the timer through this call: zero cancels the running one without
    // a replacement, and one minute then arms a new one of 60 seconds.
    controller->applyCheckSetting();
    EXPECT_TRUE(fifteen->cancelled);
    EXPECT_TRUE(rig.scheduler->live().empty());
    AwarenessCheckSetting(rig.defaults).setMinutes(1);
    controller->applyCheckSetting();
    ASSERT_EQ(rig.scheduler->live().size(), 1u);
    EXPECT_EQ(rig.scheduler->live()[0]->seconds, 60);
    EXPECT_TRUE(rig.fetcher->calls.empty()) << "a new interval does not read at once";
}

// Freshness ends at the earlier of two limits, the five-minute interval and the summary's own
// validity. The limits differ at the edge: at exactly 200 seconds validity is over, while at
// exactly 300 seconds the interval still counts.
TEST(AwarenessController, FreshnessFollowsIntervalAndValidity) {
    ControllerRig rig;
    auto controller = rig.make(5);
    const QDateTime t = rig.clock;
    EXPECT_FALSE(controller->isFresh(t)) << "idle";
    AwarenessSummary s = quietSummary(t);
    s.validUntil = t.addSecs(200);
    rig.fetcher->preset = ok(s);
    controller->refresh();
    EXPECT_TRUE(controller->isFresh(t.addSecs(199)));
    EXPECT_FALSE(controller->isFresh(t.addSecs(200))) << "validity ends first";
    s.validUntil.reset();
    rig.fetcher->preset = ok(s);
    controller->refresh();
    EXPECT_TRUE(controller->isFresh(t.addSecs(300)));
    EXPECT_FALSE(controller->isFresh(t.addMSecs(300001)));

    // No applyCheckSetting() follows, yet the answer changes, so isFresh() looks at the stored
    // setting on each call. The summary in hand has no validity end, which leaves nothing to make
    // it stale.
    AwarenessCheckSetting(rig.defaults).setMinutes(0);
    EXPECT_TRUE(controller->isFresh(t.addDays(30))) << "without a check, fresh until validity ends";
    rig.fetcher->preset = std::unexpected(LedgerViewerError::service);
    controller->refresh();
    // After a failed read nothing counts as fresh, not even at the moment of the read.
    EXPECT_FALSE(controller->isFresh(t));
}

TEST(AwarenessController, SupersededReadIsAbortedAndItsLateOutcomeDropped) {
    ControllerRig rig;
    auto controller = rig.make();
    controller->refresh();
    controller->refresh();
    ASSERT_EQ(rig.fetcher->calls.size(), 2u);
    // The second refresh asks the first read to stop. That alone is not enough, since an answer
    // may already be on its way, so the outcome is also matched to its read below.
    EXPECT_TRUE(rig.fetcher->calls[0].stop.stop_requested());
    EXPECT_FALSE(rig.fetcher->calls[1].stop.stop_requested());
    EXPECT_EQ(rig.publications, 2) << "each begin is published at once";

    rig.fetcher->answer(0, ok(parsedSummary()));
    settle();
    // Reads are numbered from 1. The answer to read 1 leaves the model loading read 2 and
    // publishes nothing.
    EXPECT_EQ(controller->model().phase(), AwarenessModel::Phase(AwarenessModel::Loading{2}));
    EXPECT_EQ(rig.publications, 2);

    rig.fetcher->answer(1, ok(quietSummary(rig.clock)));
    settle();
    EXPECT_TRUE(std::holds_alternative<AwarenessModel::Loaded>(controller->model().phase()));
    // Two starts and one accepted outcome make three publications; the dropped one adds none.
    EXPECT_EQ(rig.publications, 3);
    // The next read sends the cursor of the summary in hand.
    controller->refresh();
    EXPECT_EQ(rig.fetcher->calls.back().cursor, QString("c-quiet"));
}

TEST(AwarenessController, FailuresReachTheModelAsViewerErrors) {
    ControllerRig rig;
    auto controller = rig.make();
    rig.fetcher->throwOther = true;
    controller->refresh();
    settle();
    // An exception from the fetcher becomes an ordinary failure, unreachable, while an error the
    // fetcher returns is kept as it is.
    EXPECT_EQ(controller->model().phase(),
              AwarenessModel::Phase(AwarenessModel::Failed{1, LedgerViewerError::unreachable}));
    rig.fetcher->throwOther = false;
    rig.fetcher->preset = std::unexpected(LedgerViewerError::unsupported);
    controller->refresh();
    EXPECT_EQ(controller->model().phase(),
              AwarenessModel::Phase(AwarenessModel::Failed{2, LedgerViewerError::unsupported}));
}

TEST(AwarenessController, SettledWriteStartsExactlyOneReadOnALaterTurn) {
    ControllerRig rig;
    auto controller = rig.make();
    rig.hub.post(AwarenessController::operatorWriteSettled);
    // The read must not start inside post(). It is put off to a later turn of the event loop,
    // which settle() provides.
    EXPECT_TRUE(rig.fetcher->calls.empty());
    settle();
    EXPECT_EQ(rig.fetcher->calls.size(), 1u);
    // Destroying the controller must end its subscription, otherwise the next post would call into
    // a dead object.
    controller.reset();
    rig.hub.post(AwarenessController::operatorWriteSettled);
    settle();
    EXPECT_EQ(rig.fetcher->calls.size(), 1u) << "a gone controller reads nothing";
}

// Some content is shown for a limited time after an event. The controller arms a one-off timer for
// the end of that window so the view renders again without a read.
TEST(AwarenessController, ReRendersAtTheEndOfTimeWindows) {
    ControllerRig rig;
    auto controller = rig.make();
    AwarenessSummary first = quietSummary(rig.clock);
    rig.fetcher->preset = ok(first);
    controller->refresh();
    EXPECT_TRUE(rig.scheduler->live().empty()) << "no window, no timer";

    AwarenessSummary second = quietSummary(rig.clock);
    second.resolvedRecent = {{"inv_9", "Done", {}, {}, rig.clock}};
    rig.fetcher->preset = ok(second);
    controller->refresh();
    auto resolved = rig.scheduler->live();
    ASSERT_EQ(resolved.size(), 1u);
    // The item was resolved at the current clock time, so its window of 30 seconds lies fully
    // ahead. The timer is set a tenth of a second past the end.
    EXPECT_DOUBLE_EQ(resolved[0]->seconds, 30.1);

    rig.clock = rig.clock.addSecs(10);
    rig.fetcher->preset = ok(second);
    controller->refresh();
    EXPECT_TRUE(resolved[0]->cancelled) << "a later finish replaces the timer";
    ASSERT_EQ(rig.scheduler->live().size(), 1u);
    // Ten of the 30 seconds are gone, which leaves 20 and the extra tenth.
    EXPECT_DOUBLE_EQ(rig.scheduler->live()[0]->seconds, 20.1);
    const int before = rig.publications;
    const AwarenessModel model = controller->model();
    rig.scheduler->live()[0]->action();
    EXPECT_EQ(rig.publications, before + 1) << "announced";
    EXPECT_EQ(controller->model(), model) << "without a change";

    // The clock is now 70 seconds past the resolution, well beyond the window.
    rig.clock = rig.clock.addSecs(60);
    rig.fetcher->preset = ok(second);
    controller->refresh();
    EXPECT_TRUE(rig.scheduler->live().empty()) << "a window in the past schedules nothing";

    controller->noteBlockedByPolicy(QString("no"));
    rig.clock = rig.clock.addSecs(3);
    controller->noteBlockedByPolicy(std::nullopt);
    const auto blocked = rig.scheduler->live();
    ASSERT_EQ(blocked.size(), 1u) << "one blocked timer, for the second notice";
    // The window is eight seconds and counts from the second notice. The first notice's timer
    // would have had about five seconds left, and it is no longer live. A notice without text
    // still opens a window.
    EXPECT_DOUBLE_EQ(blocked[0]->seconds, 8.1);
}

TEST(AwarenessController, GatesMarksAndPublications) {
    ControllerRig rig;
    // Requests already held before the controller exists must be in its model from the start.
    rig.approvals->now = {held(uuid(1)), held(uuid(2))};
    auto controller = rig.make();
    EXPECT_EQ(controller->model().held().size(), 2);

    // No gate, an applied one and a refused one leave nothing to wait for, so they are passed over
    // without a publication.
    for (const std::optional<DecisionGate> &quiet :
         {std::optional<DecisionGate>(), std::optional(DecisionGate::applied()),
          std::optional(DecisionGate::refused({}))})
        controller->noteGate(uuid(1), quiet);
    EXPECT_EQ(rig.publications, 0);
    controller->noteGate(uuid(7), DecisionGate::waitingDistinctReviewer(std::nullopt));
    EXPECT_EQ(rig.publications, 1) << "an id not held publishes an unchanged model";
    controller->noteGate(uuid(1), DecisionGate::armedSecondApprover(std::string("x")));
    EXPECT_EQ(controller->model().held()[0].armed, AwarenessArmedState::secondApproval);

    // The mark depends on a match with this exact prompt, so the test takes it from ApprovalCenter
    // instead of repeating the words.
    const QString second =
        QString::fromStdString(std::string(ApprovalCenter::secondApproverPrompt));
    const int before = rig.publications;
    // Records whose flag is false are ignored: the first does not clear the existing mark and the
    // second does not set one, although it carries the right prompt.
    controller->syncArmed({{uuid(1), false, std::nullopt}, {uuid(2), false, second}});
    EXPECT_EQ(controller->model().held()[0].armed, AwarenessArmedState::secondApproval);
    EXPECT_EQ(controller->model().held()[1].armed, std::nullopt);
    EXPECT_EQ(rig.publications, before + 1) << "published even when nothing changed";
    // With the flag set, the prompt decides: the matching one sets the mark and a missing one
    // clears it. The record whose id is not a UUID matches no held request.
    controller->syncArmed(
        {{uuid(2), true, second}, {uuid(1), true, std::nullopt}, {"not-a-uuid", true, second}});
    EXPECT_EQ(controller->model().held()[0].armed, std::nullopt) << "no prompt clears the mark";
    EXPECT_EQ(controller->model().held()[1].armed, AwarenessArmedState::secondApproval);
    controller->syncArmed({{uuid(2), true, second}, {uuid(2), true, QString("other")}});
    EXPECT_EQ(controller->model().held()[1].armed, std::nullopt) << "the later record wins";

    // A later held list reaches the model without a read.
    rig.approvals->publish({held(uuid(3))});
    EXPECT_EQ(controller->model().held(), (QList<AwarenessHeldRequest>{held(uuid(3))}));
    EXPECT_TRUE(rig.fetcher->calls.empty());

    // An empty id means no lead decision and is stored as none.
    controller->setLeadDecision("");
    EXPECT_EQ(controller->leadDecisionId(), std::nullopt);
    controller->setLeadDecision("dec_1");
    EXPECT_EQ(controller->leadDecisionId(), QString("dec_1"));
}

TEST(AwarenessController, BadgeCountsHeldRequestsAndTheSummaryInHand) {
    ControllerRig rig;
    rig.approvals->now = {held(uuid(1)), held(uuid(2))};
    auto controller = rig.make();
    AwarenessSummary s = quietSummary(rig.clock);
    s.counts.needsYouTotal = 3;
    rig.fetcher->preset = ok(s);
    controller->refresh();
    // The badge adds the two held requests to the three items the summary says need the user.
    EXPECT_EQ(controller->badgeCount(), 5);
    EXPECT_EQ(controller->asOf(), rig.clock);
    rig.fetcher->preset = std::unexpected(LedgerViewerError::unreachable);
    controller->refresh();
    // A failed read takes the summary's share and its time away, while the held requests still
    // count.
    EXPECT_EQ(controller->badgeCount(), 2);
    EXPECT_EQ(controller->asOf(), std::nullopt);

    ControllerRig bare;
    auto alone = bare.make(0, false);
    EXPECT_EQ(alone->badgeCount(), 0);
    // Arming records mark requests that are held; one for an unknown id does not add an entry.
    alone->syncArmed({{uuid(1), true, std::nullopt}});
    EXPECT_TRUE(alone->model().held().isEmpty());
}

TEST(AwarenessController, HeldRequestsOfTheHookFeed) {
    HookPendingRequest withTool;
    withTool.id = QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    withTool.agent = "claude-code";
    withTool.toolName = "Bash";
    withTool.summary = "ls -la";
    withTool.expiresAt = IntakeTime(std::chrono::seconds(1767700800));
    HookPendingRequest noTool = withTool;
    noTool.toolName.reset();
    const QList<AwarenessHeldRequest> held = HookFeedHeldRequests::held({withTool, noTool});
    ASSERT_EQ(held.size(), 2);
    // The id is written in upper case without braces, and 1767700800 seconds since the epoch is
    // noon UTC on 6 January 2026.
    EXPECT_EQ(held[0],
              (AwarenessHeldRequest{"6F9619FF-8B86-D011-B42D-00C04FC964FF", "Bash",
                                    QString("ls -la"), at("2026-01-06T12:00:00Z"), std::nullopt}));
    // Without a tool name the agent's name takes its place, so the entry still has a title.
    EXPECT_EQ(held[1].toolName, "claude-code");
}

TEST(RunLoopAwarenessScheduler, FloorsAndCancel) {
    RunLoopAwarenessScheduler scheduler;
    int fired = 0;
    auto once = scheduler.after(0, [&] { ++fired; });
    auto repeating = scheduler.every(0.5, [] {});
    // Very short delays are raised to a floor: a single shot waits at least 50 milliseconds and a
    // repeating timer at least 1000, so 0 and 0.5 seconds become those values.
    EXPECT_EQ(static_cast<TimerCancellable &>(*once).timer().interval(), 50);
    EXPECT_EQ(static_cast<TimerCancellable &>(*repeating).timer().interval(), 1000);
    EXPECT_TRUE(ledgertest::waitUntil([&] { return fired == 1; }));

    int cancelledFired = 0;
    auto cancelled = scheduler.after(0, [&] { ++cancelledFired; });
    cancelled->cancel();
    // The marker runs for 100 milliseconds, longer than the 50 the cancelled timer would have had.
    // Once it has fired, a count of zero shows that the cancel worked and not merely that the test
    // looked too early.
    auto marker = scheduler.after(0.1, [&] { ++fired; });
    EXPECT_TRUE(ledgertest::waitUntil([&] { return fired == 2; }));
    EXPECT_EQ(cancelledFired, 0);
}
