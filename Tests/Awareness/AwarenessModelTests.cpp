/*
 * Checks AwarenessModel as a value driven by explicit times, without a real clock. A read starts
 * with begin, which returns a number, and finish applies a result just when that number belongs to
 * the read in progress. Around this cycle the tests cover what survives an unchanged reply or a
 * failure, which resolved rows count as news, and how held requests combine with the summary in
 * the headline. Queries take the current moment as an argument, so the ends of the news, notice
 * and validity windows can be tested exactly.
 */
#include "AwarenessTestSupport.h"

#include "Overbrow/Awareness/AwarenessModel.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace awarenesstest;
using Kind = AwarenessHeadline::Kind;

namespace {

// Tests pass offsets from this instant as the current time, which lets them hit the edge of a
// window to the millisecond.
const QDateTime t0 = at("2026-01-06T12:00:00Z");

LedgerResult<AwarenessResult> ok(AwarenessSummary s) {
    return AwarenessResult(std::move(s));
}
// The reply's last time stays at t0 even when a test finishes the read later, so it cannot be
// mistaken for the time of reading.
LedgerResult<AwarenessResult> same(QString cursor, std::optional<QDateTime> validUntil = {}) {
    return AwarenessResult(AwarenessUnchanged{std::move(cursor), validUntil, t0});
}
LedgerResult<AwarenessResult> fail(LedgerViewerError e) {
    return std::unexpected(e);
}

// Returns a model that has completed one read. The next begin() on it yields number 2, which a
// later test writes as a literal.
AwarenessModel readOnce(const LedgerResult<AwarenessResult> &r, const QDateTime &now = t0) {
    AwarenessModel m;
    m.finish(m.begin(), r, now);
    return m;
}

AwarenessResolvedRow resolved(const QString &id, std::optional<QDateTime> changed) {
    return {id, "Resolved " + id, std::nullopt, std::nullopt, changed};
}

} // namespace

TEST(AwarenessModel, ReadNumbersDropStaleAndOutOfTurnFinishes) {
    AwarenessModel m;
    // No read has begun, so there is nothing that number 0 could finish.
    EXPECT_FALSE(m.finish(0, ok(quietSummary(t0)), t0)) << "idle";
    const auto first = m.begin();
    const auto second = m.begin();
    // Beginning the second read supersedes the first. The late result is dropped and the model
    // goes on loading under the second number.
    EXPECT_FALSE(m.finish(first, ok(quietSummary(t0)), t0));
    EXPECT_EQ(m.phase(), AwarenessModel::Phase(AwarenessModel::Loading{second}));
    EXPECT_TRUE(m.finish(second, ok(quietSummary(t0)), t0));
    // Comparing against a full copy shows that a dropped finish leaves every compared part of the
    // model alone, not just its phase.
    const AwarenessModel loaded = m;
    EXPECT_FALSE(m.finish(second, fail(LedgerViewerError::denied), t0)) << "loaded";
    EXPECT_EQ(m, loaded);
    AwarenessModel failed = readOnce(fail(LedgerViewerError::denied));
    const AwarenessModel before = failed;
    EXPECT_FALSE(failed.finish(1, ok(quietSummary(t0)), t0)) << "failed";
    EXPECT_EQ(failed, before);
}

TEST(AwarenessModel, UnchangedKeepsTheSummaryOnlyWhenOneIsInHand) {
    AwarenessModel m = readOnce(ok(parsedSummary()));
    const QDateTime later = t0.addSecs(60);
    const AwarenessHeadline headline = m.headline(t0);
    // An unchanged reply keeps the summary but replaces the cursor, the read time and the
    // validity. Here validity moves to t0 + 660 s, which is 60 s for the later read plus 600 s.
    ASSERT_TRUE(m.finish(m.begin(), same("c-2", later.addSecs(600)), later));
    ASSERT_TRUE(m.current());
    EXPECT_EQ(m.current()->summary, parsedSummary());
    EXPECT_EQ(m.current()->readAt, later);
    EXPECT_EQ(m.cursor(), QString("c-2"));
    EXPECT_EQ(m.validUntil(), later.addSecs(600));
    EXPECT_EQ(m.headline(later), headline);

    // Without a summary in hand, "unchanged" refers to nothing. The finish is still accepted,
    // since its number is right, but the read ends as failed with the invalid error.
    for (const AwarenessModel &start :
         {AwarenessModel(), readOnce(fail(LedgerViewerError::service))}) {
        AwarenessModel n = start;
        const auto read = n.begin();
        ASSERT_TRUE(n.finish(read, same("c-1"), t0));
        EXPECT_EQ(n.phase(),
                  AwarenessModel::Phase(AwarenessModel::Failed{read, LedgerViewerError::invalid}));
        EXPECT_EQ(n.headline(t0).text, "Can't read the ledger");
    }
}

TEST(AwarenessModel, CurrentWhileLoadingAndAfterFailure) {
    AwarenessModel m = readOnce(ok(parsedSummary()));
    // While a new read is running, the previous summary and its read time remain available.
    m.begin();
    ASSERT_TRUE(m.current());
    EXPECT_EQ(m.current()->readAt, t0);
    EXPECT_TRUE(m.isLoading());

    // A failure clears the cursor: the next read shows nothing old, and asks for a full summary.
    ASSERT_TRUE(m.finish(2, fail(LedgerViewerError::unreachable), t0));
    EXPECT_EQ(m.current(), std::nullopt);
    EXPECT_EQ(m.cursor(), std::nullopt);
    EXPECT_EQ(m.headline(t0), (AwarenessHeadline{Kind::offline, "Ledger not running",
                                                 "Counts unavailable until it is back"}));
    m.begin();
    EXPECT_EQ(m.headline(t0), (AwarenessHeadline{Kind::checking, "Checking…", ""}));

    // Held requests outrank every read state, even an unreachable ledger.
    AwarenessModel offline = readOnce(fail(LedgerViewerError::unreachable));
    offline.setHeld({held(uuid(1), "Bash")});
    EXPECT_EQ(offline.headline(t0),
              (AwarenessHeadline{Kind::needsYou, "1 request needs you", "Waiting on Bash"}));
}

TEST(AwarenessModel, ResolvedRowsAreNewsOnlyAfterTheCutoff) {
    // The cutoff in this test falls at t0 - 5 s and a change must be strictly later. So inv_b at
    // -5 s is left out, while inv_c at -4.999 s is news.
    AwarenessSummary first = quietSummary(t0);
    first.resolvedRecent = {resolved("inv_a", t0.addSecs(-60))};
    AwarenessSummary second = quietSummary(t0.addSecs(60));
    second.resolvedRecent = {resolved("inv_a", t0.addSecs(-60)),    // already known
                             resolved("inv_b", t0.addSecs(-5)),     // exactly at the cutoff
                             resolved("inv_c", t0.addMSecs(-4999)), // a moment after it
                             resolved("inv_d", std::nullopt)};      // no change time
    // With no earlier summary to compare against, nothing counts as a transition, however recent
    // it is.
    EXPECT_EQ(AwarenessModel::observedTransitions(std::nullopt, second),
              QList<AwarenessResolvedRow>{});
    EXPECT_EQ(AwarenessModel::observedTransitions(first, second),
              QList<AwarenessResolvedRow>{second.resolvedRecent[2]});

    AwarenessModel m = readOnce(ok(first));
    EXPECT_EQ(m.resolvedUntil(), std::nullopt) << "the first summary never counts as news";
    const QDateTime t1 = t0.addSecs(60);
    ASSERT_TRUE(m.finish(m.begin(), ok(second), t1));
    // News stays visible for 30 s from the read that found it, not from the time the row changed.
    EXPECT_EQ(m.resolvedUntil(), t1.addSecs(30));
    EXPECT_EQ(m.headline(t1.addSecs(29)),
              (AwarenessHeadline{Kind::resolved, "Resolved", "1 investigation resolved"}));
    // A read without news keeps the window open until its end.
    ASSERT_TRUE(m.finish(m.begin(), ok(second), t1.addSecs(10)));
    // The second read finds inv_c already known, so the end stays at t1 + 30 s and does not move
    // to t1 + 40 s.
    EXPECT_EQ(m.resolvedUntil(), t1.addSecs(30));
    EXPECT_EQ(m.recentlyResolved(t1.addSecs(29)).size(), 1);
    // The end is exclusive: at exactly 30 s the row is gone and the headline falls back to
    // monitoring.
    EXPECT_EQ(m.recentlyResolved(t1.addSecs(30)).size(), 0);
    EXPECT_EQ(m.headline(t1.addSecs(30)).kind, Kind::monitoring);
}

TEST(AwarenessModel, HeadlineTable) {
    struct Case {
        int held;
        std::int64_t decisions, lessons, total, blocked, active;
        AwarenessHeadline expected;
    };
    // Held requests add to the summary's total: 1 held and a total of 1 give "2 items", a neutral
    // word because the kinds are mixed, and the subline names the held tool. With 2 blocked and 3
    // active, blocked takes the headline.
    const Case cases[] = {
        {1, 1, 0, 1, 0, 0, {Kind::needsYou, "2 items need you", "Waiting on Bash"}},
        {0,
         2,
         0,
         2,
         0,
         0,
         {Kind::needsYou, "2 decisions need you", "A security decision is awaiting review"}},
        {0,
         0,
         3,
         3,
         0,
         0,
         {Kind::needsYou, "3 lessons need review", "A lesson is awaiting review"}},
        {2, 0, 0, 0, 0, 0, {Kind::needsYou, "2 requests need you", "Waiting on Bash"}},
        // Items the summary counts without saying what they are are not called lessons.
        {0, 0, 0, 1, 0, 0, {Kind::needsYou, "1 item needs you", ""}},
        {0, 0, 0, 4, 0, 0, {Kind::needsYou, "4 items need you", ""}},
        {0,
         1,
         0,
         1,
         0,
         0,
         {Kind::needsYou, "1 decision needs you", "A security decision is awaiting review"}},
        {0, 0, 0, 0, 2, 3, {Kind::blocked, "Blocked", "2 investigations are blocked"}},
        {0, 0, 0, 0, 1, 0, {Kind::blocked, "Blocked", "1 investigation is blocked"}},
        {0, 0, 0, 0, 0, 1, {Kind::running, "Running", "1 investigation in progress"}},
        {0, 0, 0, 0, 0, 4, {Kind::running, "Running", "4 investigations in progress"}},
        {0, 0, 0, 0, 0, 0, {Kind::monitoring, "Monitoring", "Nothing needs you"}},
    };
    for (const Case &c : cases) {
        AwarenessSummary s = quietSummary(t0);
        s.counts.needsYouDecisions = c.decisions;
        s.counts.needsYouLessons = c.lessons;
        s.counts.needsYouTotal = c.total;
        s.counts.blocked = c.blocked;
        s.counts.active = c.active;
        // No case sets both decisions and lessons, so one kind serves for all its rows. Cases with
        // a total alone add no rows and expect an empty subline.
        for (int i = 0; i < c.decisions + c.lessons; ++i)
            s.needsYou.push_back({c.decisions ? AwarenessNeedsYouRow::Kind::decision
                                              : AwarenessNeedsYouRow::Kind::lesson,
                                  "n",
                                  {},
                                  {},
                                  "summary",
                                  t0,
                                  0});
        AwarenessModel m = readOnce(ok(s));
        QList<AwarenessHeldRequest> list;
        for (int i = 0; i < c.held; ++i)
            list.push_back(held(uuid(i), "Bash"));
        m.setHeld(list);
        EXPECT_EQ(m.headline(t0), c.expected) << c.expected.text.toStdString();
    }

    AwarenessModel longTool;
    // A name of 61 characters is cut to 59 plus the ellipsis, 60 in all.
    longTool.setHeld({held(uuid(1), QString(61, 't'))});
    EXPECT_EQ(longTool.headline(t0).subline, "Waiting on " + QString(59, 't') + "…");
    // notFound reads as unreadable, whereas an unreachable ledger reads as offline.
    EXPECT_EQ(readOnce(fail(LedgerViewerError::notFound)).headline(t0).kind, Kind::unreadable);
    // A model that has never begun a read already says checking.
    EXPECT_EQ(AwarenessModel().headline(t0).kind, Kind::checking);
}

TEST(AwarenessModel, PolicyRefusalNotice) {
    AwarenessModel m;
    EXPECT_EQ(m.notice(t0), std::nullopt);
    m.noteBlockedByPolicy(QString("  rm -rf is never allowed \n"), t0);
    // The reason is trimmed, and the notice lasts 8 s with an exclusive end: still there at 7.999
    // s, gone at 8 s.
    EXPECT_EQ(
        m.notice(t0.addMSecs(7999)),
        (AwarenessBlockedNotice{"Blocked by policy", "rm -rf is never allowed", t0.addSecs(8)}));
    EXPECT_EQ(m.notice(t0.addSecs(8)), std::nullopt);
    // This notice starts at t0 + 4 s and so runs to t0 + 12 s, which is why it can be read at t0 +
    // 11 s. Its 121 characters are cut to 119 plus the ellipsis.
    m.noteBlockedByPolicy(QString(121, 'r'), t0.addSecs(4));
    EXPECT_EQ(m.notice(t0.addSecs(11))->reason, QString(119, 'r') + "…");
    // A missing reason, blanks, and a lone zero-width space all count as no reason. The last one
    // matters because it would look empty on screen without being an empty string.
    for (const std::optional<QString> &reason :
         {std::optional<QString>(), std::optional<QString>("   "),
          std::optional<QString>("\u200B")}) {
        m.noteBlockedByPolicy(reason, t0);
        EXPECT_EQ(m.notice(t0)->reason, AwarenessModel::blockedByPolicyFallback);
    }
}

TEST(AwarenessModel, HeldRequestsKeepTheirMarkWhileHeld) {
    AwarenessModel m;
    m.setHeld({held(uuid(1)), held(uuid(2))});
    m.setArmed(uuid(1), AwarenessArmedState::secondApproval);
    m.setArmed(uuid(9), AwarenessArmedState::waitingDistinctReviewer); // not held: nothing
    // The order is swapped to show that a mark follows the request's id and not its place in the
    // list.
    m.setHeld({held(uuid(2)), held(uuid(1))});
    EXPECT_EQ(m.held()[1].armed, AwarenessArmedState::secondApproval);
    EXPECT_EQ(m.held()[0].armed, std::nullopt);
    // A mark that arrives with the request wins over the one kept from before.
    AwarenessHeldRequest own = held(uuid(1));
    own.armed = AwarenessArmedState::waitingDistinctReviewer;
    m.setHeld({own});
    EXPECT_EQ(m.held()[0].armed, AwarenessArmedState::waitingDistinctReviewer);
    // Leaving the list forgets the mark, so the same id starts unmarked when it is held again.
    m.setHeld({});
    m.setHeld({held(uuid(1))});
    EXPECT_EQ(m.held()[0].armed, std::nullopt);
}

TEST(AwarenessModel, NeedsRefreshFromValidity) {
    // A summary without a validity time never asks for a refresh by age, not even a year later.
    EXPECT_FALSE(readOnce(ok(quietSummary(t0))).needsRefresh(t0.addYears(1)));
    AwarenessSummary s = quietSummary(t0);
    s.validUntil = t0.addSecs(60);
    const AwarenessModel m = readOnce(ok(s));
    EXPECT_FALSE(m.needsRefresh(t0.addMSecs(59999)));
    // Validity is exclusive too: the refresh is due at the very instant of validUntil, not after
    // it.
    EXPECT_TRUE(m.needsRefresh(t0.addSecs(60)));
}
