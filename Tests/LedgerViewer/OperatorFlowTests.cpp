// The operator write flow: which records may be written, why a confirmation is refused, the
// life of a write from queued to settled, retries under the same request id, and the choice
// of a promotion's verification report.

#include "LedgerTestSupport.h"

#include "Overbrow/LedgerViewer/LedgerRequestID.h"
#include "Overbrow/LedgerViewer/OperatorWriteState.h"

#include <gtest/gtest.h>

namespace {

using namespace overbrow;
using Refusal = OperatorRefusal::Case;
using Status = OperatorWriteStatus::Case;

// The default digest has spaces around it on purpose for the tests: a confirmed write must carry
// it trimmed, as sha:1.
NeedsDecision decision(QString id, QString stamp = QStringLiteral("t1"),
                       std::optional<QString> digest = QStringLiteral(" sha:1 ")) {
    NeedsDecision d;
    d.id = std::move(id);
    d.updatedAtRaw = std::move(stamp);
    d.patchDigest = std::move(digest);
    return d;
}

NeedsLesson lesson(QString id, QString status, QString stamp = QStringLiteral("s1")) {
    NeedsLesson l;
    l.id = std::move(id);
    l.status = std::move(status);
    l.updatedAtRaw = std::move(stamp);
    return l;
}

NeedsPayload payload(QList<NeedsDecision> decisions, QList<NeedsLesson> lessons = {}) {
    NeedsPayload p;
    p.decisions = std::move(decisions);
    p.lessons = std::move(lessons);
    return p;
}

// Copies of a std::function copy what it captured, so the list is shared and each id is given out
// once whichever copy is called. It must hold at least as many ids as will be asked for, since
// takeFirst needs a list that is not empty.
std::function<QString()> ids(QStringList list) {
    auto shared = std::make_shared<QStringList>(std::move(list));
    return [shared] { return shared->takeFirst(); };
}

TEST(OperatorWriteFlow, OpensOnlyForARecordThatCanBeWrittenNow) {
    const NeedsPayload p = payload({decision(QStringLiteral("d1"))},
                                   {lesson(QStringLiteral("proposed"), QStringLiteral("proposed")),
                                    lesson(QStringLiteral("observed"), QStringLiteral("observed")),
                                    lesson(QStringLiteral("done"), QStringLiteral("reusable")),
                                    lesson(QStringLiteral("gone"), QStringLiteral("retired"))});
    OperatorWriteState state;
    // A decision can be retired while it is in the payload. The unknown d9 below is turned down,
    // and the flow already open stays as it was.
    ASSERT_TRUE(state.openRetire(QStringLiteral("d1"), p));
    EXPECT_FALSE(state.openApprove(QStringLiteral("d9"), p));
    EXPECT_EQ(state.flow()->kind, OperatorWriteKind::retireDecision(QStringLiteral("d1")));

    // A successful open replaces the flow that was open. The step to tested needs a verification
    // report, so the flow starts out checking for one; the step from observed to proposed, below,
    // needs none.
    EXPECT_TRUE(state.openPromote(QStringLiteral("proposed"), QStringLiteral("tested"), p));
    EXPECT_EQ(state.flow()->report, LessonReport::checking());
    // Verified is not the step right after proposed, and steps cannot be skipped.
    EXPECT_FALSE(state.openPromote(QStringLiteral("proposed"), QStringLiteral("verified"), p));
    EXPECT_TRUE(state.openPromote(QStringLiteral("observed"), QStringLiteral("proposed"), p));
    EXPECT_EQ(state.flow()->report, LessonReport::notNeeded());
    // Reusable is the last step and retired is outside the chain, so neither lesson can be
    // promoted, whatever target is named.
    for (const auto &[id, to] : {std::pair(QStringLiteral("done"), QStringLiteral("approved")),
                                 std::pair(QStringLiteral("gone"), QStringLiteral("reusable"))})
        EXPECT_FALSE(state.openPromote(id, to, p));

    // The needs-you section opens a flow by its kind, as the three operations above do.
    EXPECT_TRUE(state.open(OperatorWriteKind::acceptDecision(QStringLiteral("d1")), p));
    EXPECT_EQ(state.flow()->kind, OperatorWriteKind::acceptDecision(QStringLiteral("d1")));
    EXPECT_FALSE(state.open(OperatorWriteKind::retireDecision(QStringLiteral("d9")), p));
    EXPECT_EQ(state.flow()->kind, OperatorWriteKind::acceptDecision(QStringLiteral("d1")));
}

TEST(OperatorWriteFlow, ConfirmationsAreRefusedInTheirOrder) {
    NeedsPayload p = payload({decision(QStringLiteral("d1"))},
                             {lesson(QStringLiteral("l1"), QStringLiteral("proposed"))});
    OperatorWriteState state;
    ASSERT_TRUE(state.openApprove(QStringLiteral("d1"), p));
    // A reason of nothing but white space counts as empty. The refusal is kept on the flow, which
    // stays open, so the next confirm can try again.
    EXPECT_EQ(state.confirm(QStringLiteral(" \n \n"), p), std::nullopt);
    EXPECT_EQ(state.flow()->refused, OperatorRefusal::of(Refusal::emptyReason));
    EXPECT_EQ(state.flow()->refused->copy(state.flow()->kind),
              QStringLiteral("A reason is required to approve."));
    // Confirm looks the record up again in the payload it is given, so a decision that has left
    // the list since the flow was opened is refused here.
    EXPECT_EQ(state.confirm(QStringLiteral("ok"), payload({})), std::nullopt);
    EXPECT_EQ(state.flow()->refused, OperatorRefusal::of(Refusal::recordGone));

    ASSERT_TRUE(state.openPromote(QStringLiteral("l1"), QStringLiteral("tested"), p));
    EXPECT_EQ(state.confirm(QStringLiteral("ran it"), p), std::nullopt);
    EXPECT_EQ(state.flow()->refused, OperatorRefusal::of(Refusal::reportPending));
    // This report is for the step to verified, which is not the one the flow is on. The next call
    // names the right lesson and step: it clears the earlier refusal, and its gap is what the
    // following confirm is refused with.
    state.resolveReport(QStringLiteral("l1"), QStringLiteral("verified"),
                        LessonReport::found(QStringLiteral("wrong")));
    state.resolveReport(QStringLiteral("l1"), QStringLiteral("tested"),
                        LessonReport::unavailable(LessonReportGap::noCase));
    EXPECT_EQ(state.flow()->refused, std::nullopt);
    EXPECT_EQ(state.confirm(QStringLiteral("ran it"), p), std::nullopt);
    EXPECT_EQ(state.flow()->refused,
              OperatorRefusal::noVerificationReport(LessonReportGap::noCase));
    EXPECT_EQ(state.flow()->refused->copy(state.flow()->kind),
              QStringLiteral("This lesson belongs to no investigation, so no verification report "
                             "can qualify and the ledger will not promote it to tested."));

    // The lesson has meanwhile reached tested. The report is still unavailable, yet the refusal is
    // notNextStep, so the step is checked before the report.
    const NeedsPayload moved =
        payload({}, {lesson(QStringLiteral("l1"), QStringLiteral("tested"))});
    EXPECT_EQ(state.confirm(QStringLiteral("ran it"), moved), std::nullopt);
    EXPECT_EQ(state.flow()->refused, OperatorRefusal::of(Refusal::notNextStep));
}

TEST(OperatorWriteFlow, AConfirmedWriteCarriesTheStampTheDigestAndTheReport) {
    const NeedsPayload p = payload({decision(QStringLiteral("d1"))},
                                   {lesson(QStringLiteral("l1"), QStringLiteral("proposed"))});
    OperatorWriteState state;
    ASSERT_TRUE(state.openPromote(QStringLiteral("l1"), QStringLiteral("tested"), p));
    state.resolveReport(QStringLiteral("l1"), QStringLiteral("tested"),
                        LessonReport::found(QStringLiteral("rep_7")));
    // The reason is trimmed, the stamp s1 comes from the payload and rep_7 from the resolved
    // report. The request id is made anew on each run, so the comparison below takes it from the
    // write itself.
    const auto promoted = state.confirm(QStringLiteral("  ran the suite\n"), p);
    ASSERT_TRUE(promoted.has_value());
    EXPECT_EQ(*promoted, (OperatorWrite{promoted->requestId,
                                        OperatorWriteKind::promoteLesson(QStringLiteral("l1"),
                                                                         QStringLiteral("tested")),
                                        QStringLiteral("ran the suite"), QStringLiteral("s1"),
                                        std::nullopt, QStringLiteral("rep_7")}));
    // A confirmation closes the flow; from here on the write lives among the entries.
    EXPECT_EQ(state.flow(), std::nullopt);
    EXPECT_TRUE(LedgerRequestID::parse(promoted->requestId, LedgerRequestID::LetterCase::lower));

    ASSERT_TRUE(state.openApprove(QStringLiteral("d1"), p));
    const auto accepted = state.confirm(QStringLiteral("yes"), p);
    ASSERT_TRUE(accepted.has_value());
    // The digest arrives as the text with spaces around it and goes out trimmed. It belongs to
    // decisions and the report id to promotions, so each write leaves the other one empty.
    EXPECT_EQ(accepted->patchDigest, QStringLiteral("sha:1"));
    EXPECT_EQ(accepted->expectedUpdatedAt, QStringLiteral("t1"));
    EXPECT_EQ(accepted->verificationArtifactId, std::nullopt);
    EXPECT_NE(accepted->requestId, promoted->requestId);
    // The two writes have different targets, so the second does not replace the first.
    EXPECT_EQ(state.entries().size(), 2);
}

TEST(OperatorWriteFlow, AWriteMovesFromQueuedToSettledOnlyByItsOwnAttempt) {
    const NeedsPayload p = payload({decision(QStringLiteral("d1"))});
    OperatorWriteState state;
    ASSERT_TRUE(state.openApprove(QStringLiteral("d1"), p));
    // The fixed id makes the write easy to name in the calls below; without this argument confirm
    // makes its own.
    const auto write = state.confirm(QStringLiteral("go"), p, ids({QStringLiteral("r1")}));
    ASSERT_TRUE(write.has_value());
    EXPECT_FALSE(state.openRetire(QStringLiteral("d1"), p)); // queued blocks the target

    // Attempts are numbered from 1. A write that is already being sent cannot be begun a second
    // time, which keeps one request from going out twice at once.
    EXPECT_EQ(state.beginSend(QStringLiteral("r1")), 1);
    EXPECT_EQ(state.beginSend(QStringLiteral("r1")), std::nullopt);
    // The first value says that the answer was applied, the second that the list should be read
    // again.
    EXPECT_EQ(state.finish(QStringLiteral("r1"), 1, OperatorWriteOutcome::unconfirmed()),
              (OperatorFinishEffect{true, false}));
    EXPECT_FALSE(state.openApprove(QStringLiteral("d1"), p)); // unconfirmed blocks it too
    state.dismiss(QStringLiteral("r1"));
    ASSERT_EQ(state.entries().size(), 1); // and cannot be dismissed

    // An unconfirmed write goes out again exactly as it was.
    EXPECT_EQ(state.retry(QStringLiteral("r1"), payload({})), write);
    EXPECT_EQ(state.beginSend(QStringLiteral("r1")), 2);
    // Attempt 2 is running, so a late answer to attempt 1 is dropped and has no effect, even
    // though it reports success.
    EXPECT_EQ(state.finish(QStringLiteral("r1"), 1, OperatorWriteOutcome::sent()),
              OperatorFinishEffect());
    // A conflict asks for a new read of the list, because the stamp the write carried no longer
    // fits the record.
    EXPECT_EQ(state.finish(QStringLiteral("r1"), 2,
                           OperatorWriteOutcome::failed(OperatorWriteFail::Case::conflict)),
              (OperatorFinishEffect{true, true}));

    // After a conflict the list was read again: the retry keeps its id and takes the new stamp.
    const NeedsPayload reread = payload({decision(QStringLiteral("d1"), QStringLiteral("t2"), {})});
    const auto retried = state.retry(QStringLiteral("r1"), reread);
    ASSERT_TRUE(retried.has_value());
    EXPECT_EQ(retried->requestId, QStringLiteral("r1"));
    EXPECT_EQ(retried->expectedUpdatedAt, QStringLiteral("t2"));
    // The digest is taken afresh along with the stamp: the decision read again has none, so the
    // old sha:1 must not go out.
    EXPECT_EQ(retried->patchDigest, std::nullopt);
    // A retry only queues the write; the count goes up when sending begins, to 3 in the next line.
    EXPECT_EQ(state.entryWithRequestId(QStringLiteral("r1"))->attempts, 2);
    EXPECT_EQ(state.beginSend(QStringLiteral("r1")), 3);
    EXPECT_EQ(state.finish(QStringLiteral("r1"), 3, OperatorWriteOutcome::sent()),
              (OperatorFinishEffect{true, true}));
    // Once sent, the write is settled and can be dismissed, unlike the unconfirmed one above.
    state.dismiss(QStringLiteral("r1"));
    EXPECT_TRUE(state.entries().isEmpty());
}

TEST(OperatorWriteFlow, AFailedWriteFreesItsTargetAndIsReplacedByTheNextConfirmation) {
    const NeedsPayload p = payload({decision(QStringLiteral("d1"))});
    OperatorWriteState state;
    ASSERT_TRUE(state.openApprove(QStringLiteral("d1"), p));
    state.confirm(QStringLiteral("go"), p, ids({QStringLiteral("r1")}));
    state.beginSend(QStringLiteral("r1"));
    // This failure is applied but asks for no new read, in contrast to a conflict.
    EXPECT_EQ(state.finish(QStringLiteral("r1"), 1,
                           OperatorWriteOutcome::failed(OperatorWriteFail::Case::service)),
              (OperatorFinishEffect{true, false}));
    // Retiring is allowed although the failed write was an approval: entries are kept by target
    // and not by operation. The new confirmation therefore takes the place of r1 and leaves one
    // entry.
    ASSERT_TRUE(state.openRetire(QStringLiteral("d1"), p));
    ASSERT_TRUE(state.confirm(QStringLiteral("no"), p, ids({QStringLiteral("r2")})));
    ASSERT_EQ(state.entries().size(), 1);
    EXPECT_EQ(state.entries().first().requestId(), QStringLiteral("r2"));
    EXPECT_EQ(state.entryForTarget(QStringLiteral("decision:d1"))->status.kind, Status::queued);

    // A failed promotion whose lesson moved on is not retried.
    const NeedsPayload lessons =
        payload({}, {lesson(QStringLiteral("l1"), QStringLiteral("observed"))});
    ASSERT_TRUE(state.openPromote(QStringLiteral("l1"), QStringLiteral("proposed"), lessons));
    state.confirm(QStringLiteral("why"), lessons, ids({QStringLiteral("r3")}));
    state.beginSend(QStringLiteral("r3"));
    state.finish(QStringLiteral("r3"), 1,
                 OperatorWriteOutcome::failed(OperatorWriteFail::Case::conflict));
    // The write was to move the lesson from observed to proposed. The lesson is at proposed now,
    // so that is no longer its next step and nothing is retried.
    EXPECT_EQ(state.retry(QStringLiteral("r3"),
                          payload({}, {lesson(QStringLiteral("l1"), QStringLiteral("proposed"))})),
              std::nullopt);
    // When the lesson is not in the payload at all, the retry goes ahead with the stamp it had,
    // s1.
    EXPECT_EQ(state.retry(QStringLiteral("r3"), payload({}))->expectedUpdatedAt,
              QStringLiteral("s1"));
}

TEST(LessonReport, TheLatestUncontradictedLedgerReportIsChosen) {
    const auto detail = [](std::optional<QString> investigation,
                           QList<LedgerLessonEvidence> evidence) {
        return LedgerLessonDetail{QStringLiteral("l1"), std::move(investigation),
                                  std::move(evidence)};
    };
    // The default note is one that makes the evidence count as a report for the step to tested;
    // the case with "looks fine" shows that support alone does not.
    const auto supports = [](QString id, QString note = QStringLiteral("verification for tested")) {
        return LedgerLessonEvidence{std::move(id), QStringLiteral("supports"), std::move(note)};
    };
    const LedgerLessonEvidence contradicts{QStringLiteral("rep_b"), QStringLiteral("contradicts"),
                                           std::nullopt};
    const QString inv = QStringLiteral("inv_1");
    struct Case {
        LedgerLessonDetail detail;
        LessonReport report;
    };
    // Later in the list means newer: rep_b is chosen over rep_a. Once rep_b is also contradicted
    // it drops out and rep_a is next; if it was the sole report, none is linked. An empty
    // investigation id gives noCase even though a fitting report is there.
    const Case cases[] = {
        {detail(inv, {supports(QStringLiteral("rep_a")), supports(QStringLiteral("rep_b"))}),
         LessonReport::found(QStringLiteral("rep_b"))},
        {detail(inv, {supports(QStringLiteral("rep_a")), supports(QStringLiteral("rep_b")),
                      contradicts}),
         LessonReport::found(QStringLiteral("rep_a"))},
        {detail(inv, {supports(QStringLiteral("rep_b")), contradicts}),
         LessonReport::unavailable(LessonReportGap::noneLinked)},
        {detail(inv, {supports(QStringLiteral("rep_c"), QStringLiteral("looks fine"))}),
         LessonReport::unavailable(LessonReportGap::noneLinked)},
        {detail(QString(), {supports(QStringLiteral("rep_a"))}),
         LessonReport::unavailable(LessonReportGap::noCase)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LessonReport::select(QStringLiteral("l1"), c.detail), c.report);
    // The detail belongs to l1, so asking it about l2 counts as a failed read, not as a lesson
    // without reports.
    EXPECT_EQ(LessonReport::select(QStringLiteral("l2"), cases[0].detail),
              LessonReport::unavailable(LessonReportGap::readFailed));
}

// The copyable command line quotes what the ledger sent, so that pasting it into a shell
// never runs or splits anything.
TEST(LessonReport, TheCopyableCommandQuotesAnythingButPlainWords) {
    const QString tail = QStringLiteral(" --artifact <testReportId> --reason <why>");
    const QString lead = QStringLiteral("If a passing report exists: ostrel-app lesson promote ");
    struct Case {
        QString lessonId;
        QString to;
        QString command;
    };
    // Letters, digits, dots, hyphens and underscores stay bare; anything else is put in single
    // quotes. A quote inside closes the quoting, is written with a backslash and opens it again,
    // so it's becomes 'it'\''s'. An empty id becomes '' so that the command keeps its argument.
    const Case cases[] = {
        {QStringLiteral("les_1.v2-a"), QStringLiteral("tested"),
         QStringLiteral("les_1.v2-a --to tested")},
        {QStringLiteral("les; rm -rf ~"), QStringLiteral("tested"),
         QStringLiteral("'les; rm -rf ~' --to tested")},
        {QStringLiteral("it's"), QStringLiteral("$(id)"),
         QStringLiteral("'it'\\''s' --to '$(id)'")},
        {QString(), QStringLiteral("tested"), QStringLiteral("'' --to tested")},
    };
    for (const auto &c : cases) {
        const QString text = lessonReportGapCopy(LessonReportGap::noneLinked, c.lessonId, c.to);
        // Just the end of the text is compared, because the command follows a sentence about the
        // gap.
        EXPECT_TRUE(text.endsWith(lead + c.command + tail)) << text.toStdString();
    }
}

TEST(LedgerRequestID, OnlyTheCanonicalTextInItsLetterCaseReads) {
    using Case = LedgerRequestID::LetterCase;
    // The canonical form is 36 characters: groups of 8, 4, 4, 4 and 12 hex digits with hyphens
    // between them.
    const QString lower = QStringLiteral("5a0b7c62-9f1e-4d2a-8b3c-00000000abcd");
    EXPECT_TRUE(LedgerRequestID::parse(lower, Case::lower));
    EXPECT_TRUE(LedgerRequestID::parse(lower.toUpper(), Case::upper));
    // Each text breaks one rule: letter case, braces, prefix, trailing space, a wrong separator, a
    // digit that is not hex, or length. The last has 36 characters but no hyphens, so the right
    // length is not enough.
    for (const QString &bad :
         {lower.toUpper(), u'{' + lower + u'}', QStringLiteral("urn:uuid:") + lower, lower + u' ',
          QString(lower).replace(8, 1, u'_'), QString(lower).replace(0, 1, u'g'), lower.left(35),
          QStringLiteral("5a0b7c629f1e4d2a8b3c00000000abcd0000")})
        EXPECT_FALSE(LedgerRequestID::parse(bad, Case::lower)) << bad.toStdString();
    const QString made = LedgerRequestID::make(Case::lower);
    EXPECT_TRUE(LedgerRequestID::parse(made, Case::lower)) << made.toStdString();
}

TEST(LessonLifecycle, StepsAndTheirTexts) {
    // The chain ends at reusable, and a status is matched by its exact letters, so Observed has no
    // next step.
    EXPECT_EQ(LessonLifecycle::nextStep(QStringLiteral("approved")), QStringLiteral("reusable"));
    EXPECT_EQ(LessonLifecycle::nextStep(QStringLiteral("reusable")), std::nullopt);
    EXPECT_EQ(LessonLifecycle::nextStep(QStringLiteral("Observed")), std::nullopt);
    // The argument is the step to be reached, not the present one: going to proposed needs no
    // report, going to reusable does.
    EXPECT_FALSE(LessonLifecycle::needsVerificationReport(QStringLiteral("proposed")));
    EXPECT_TRUE(LessonLifecycle::needsVerificationReport(QStringLiteral("reusable")));
    EXPECT_FALSE(LessonLifecycle::needsVerificationReport(QStringLiteral("retired")));
    EXPECT_EQ(OperatorWriteKind::promoteLesson(QStringLiteral("l"), QStringLiteral("x")).sentLine(),
              QStringLiteral("Promoted — the lesson is recorded."));
    EXPECT_EQ(OperatorWriteKind::acceptDecision(QStringLiteral("d")).attestation(), std::nullopt);
    EXPECT_EQ(LessonLifecycle::noNextStepCopy(QStringLiteral("retired")),
              QStringLiteral("This lesson is retired."));
    EXPECT_EQ(LessonReport::checking().line(QStringLiteral("l"), QStringLiteral("tested")),
              QStringLiteral("Looking for this lesson's verification report\u2026"));
    // A report gap has no meaning for a decision, so the text falls back to the general line.
    EXPECT_EQ(OperatorRefusal::noVerificationReport(LessonReportGap::noneLinked)
                  .copy(OperatorWriteKind::retireDecision(QStringLiteral("d"))),
              QStringLiteral("Nothing was sent."));
}

} // namespace
