// The read models of the ledger pages: numbered reads that drop superseded answers, the
// phases they move through, and their lines and failure copy.

#include "LedgerTestSupport.h"

#include "Overbrow/LedgerViewer/InvestigationsModel.h"
#include "Overbrow/LedgerViewer/LedgerReadCopy.h"
#include "Overbrow/LedgerViewer/NeedsYouModel.h"
#include "Overbrow/LedgerViewer/RecallModel.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using namespace overbrow;

// The ids run from "0" to n-1 and the rest is constant, so two calls with the same n compare
// equal. Zero gives an empty list.
QList<LedgerInvestigation> investigations(int n) {
    QList<LedgerInvestigation> out;
    for (int i = 0; i < n; ++i)
        out.push_back(
            LedgerInvestigation{QString::number(i), QStringLiteral("t"), {}, {}, {}, {}, {}, {}});
    return out;
}

// List and detail reads take their numbers from one counter, but each side waits for its own
// answer. An answer lands only if its number is the one awaited on that side; otherwise finish
// returns false and the model keeps its phase.
TEST(InvestigationsModel, AnAnswerLandsOnlyWhileItsReadIsAwaited) {
    InvestigationsModel model;
    const int first = model.beginList();
    const int second = model.beginList();
    EXPECT_TRUE(model.isLoading());
    EXPECT_FALSE(model.finishList(first, investigations(3)));
    const int detail = model.openDetail(QStringLiteral("inv_a"));
    // Opening a detail in between does not supersede the list read. The 50 rows fill a page, which
    // sets the last flag of ListLoaded; listLine turns that flag into "more may remain".
    EXPECT_TRUE(model.finishList(second, investigations(50)));
    EXPECT_EQ(model.list, (InvestigationsModel::ListPhase(
                              InvestigationsModel::ListLoaded{second, investigations(50), true})));

    // A detail answer for A after B was opened, or after the detail closed, is dropped.
    model.openDetail(QStringLiteral("inv_b"));
    EXPECT_FALSE(model.finishDetail(detail, QStringLiteral("inv_a"), InvestigationDetail()));
    // The number is taken from the loading phase, since the return value of openDetail was not
    // kept. The next call pairs this correct number with the wrong id and is refused: both must
    // match.
    const int b = std::get<InvestigationsModel::DetailLoading>(model.detail).read;
    EXPECT_FALSE(model.finishDetail(b, QStringLiteral("inv_a"), InvestigationDetail()));
    model.closeDetail();
    EXPECT_FALSE(model.finishDetail(b, QStringLiteral("inv_b"), InvestigationDetail()));
    EXPECT_EQ(model.openId(), std::nullopt);

    const int c = model.openDetail(QStringLiteral("inv_c"));
    // A failure is an answer too. It ends the loading and leaves inv_c open, so the page can show
    // the error for that id.
    EXPECT_TRUE(model.finishDetail(c, QStringLiteral("inv_c"),
                                   std::unexpected(LedgerViewerError::notFound)));
    EXPECT_EQ(model.openId(), QStringLiteral("inv_c"));
    EXPECT_FALSE(model.isLoading());
    // Five reads were begun, two for the list and three for details. Finishing, dropping and
    // closing take no number.
    EXPECT_EQ(model.counter, 5);
}

// A toggle while the detail is loading is ignored, not remembered for later. Once loaded, f1, f2,
// f1 leaves only f2, because the second f1 removes the first.
TEST(InvestigationsModel, FindingsToggleOnlyInALoadedDetail) {
    InvestigationsModel model;
    const int read = model.openDetail(QStringLiteral("inv"));
    model.toggleFinding(QStringLiteral("f1"));
    EXPECT_TRUE(std::holds_alternative<InvestigationsModel::DetailLoading>(model.detail));
    ASSERT_TRUE(model.finishDetail(read, QStringLiteral("inv"), InvestigationDetail()));
    model.toggleFinding(QStringLiteral("f1"));
    model.toggleFinding(QStringLiteral("f2"));
    model.toggleFinding(QStringLiteral("f1"));
    EXPECT_EQ(std::get<InvestigationsModel::DetailLoaded>(model.detail).expanded,
              QStringList{QStringLiteral("f2")});
}

TEST(InvestigationsModel, Lines) {
    EXPECT_EQ(InvestigationsModel::listLine(50, true),
              QStringLiteral("Shown 50 \u00B7 the viewer's page is full, so more may remain."));
    EXPECT_EQ(InvestigationsModel::listLine(49, false), QStringLiteral("Shown 49 of 49."));
    // With everything shown there is no line at all, which the caller must tell apart from an
    // empty text.
    EXPECT_EQ(InvestigationsModel::moreLine(12, 12), std::nullopt);
    EXPECT_EQ(InvestigationsModel::moreLine(12, 30),
              QStringLiteral("Shown 12 of 30 \u00B7 more remain."));
    InvestigationDetail detail;
    detail.observations = 3;
    detail.tasks = 1;
    detail.contributions = 20;
    EXPECT_EQ(InvestigationsModel::countsLine(detail),
              QStringLiteral("3 observations, 1 tasks and 20 contributions (newest 20) are "
                             "counted here, not listed."));
    InvestigationsModel model;
    // The empty state needs an answered read with no rows. beginList runs first, as an argument,
    // and hands its number straight to finishList.
    model.finishList(model.beginList(), investigations(0));
    EXPECT_TRUE(model.showsEmptyState());
}

TEST(NeedsYouModel, UnreachableHasAPhaseOfItsOwn) {
    NeedsYouModel model;
    const int read = model.begin();
    EXPECT_TRUE(model.finish(read, std::unexpected(LedgerViewerError::unreachable)));
    EXPECT_EQ(model.phase, NeedsYouModel::Phase(NeedsYouModel::Unreachable{read}));
    EXPECT_FALSE(model.showsEmptyState());
    // The failure already used up this read, so a second answer under the same number is refused,
    // even a good one.
    EXPECT_FALSE(model.finish(read, NeedsPayload()));

    const int next = model.begin();
    NeedsPayload flagsOnly;
    // Review flags alone do not count as content: a payload with nothing else still shows the
    // empty state.
    flagsOnly.reviewFlags[QStringLiteral("d")] = {ReviewFlag{}};
    EXPECT_TRUE(model.finish(next, flagsOnly));
    EXPECT_TRUE(model.showsEmptyState());
}

TEST(NeedsYouModel, CompactStampIsInUTCWhateverTheZone) {
    EXPECT_EQ(NeedsYouModel::compactStamp(QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC)),
              QStringLiteral("05 Mar 09:07Z"));
    // The offset is given in seconds, here eight hours behind UTC. 23:30 on 31 December becomes
    // 07:30 on 1 January, so the day and month must come from the converted time as well.
    const QDateTime behind(QDate(2025, 12, 31), QTime(23, 30), QTimeZone(-8 * 3600));
    EXPECT_EQ(NeedsYouModel::compactStamp(behind), QStringLiteral("01 Jan 07:30Z"));
    EXPECT_EQ(NeedsYouModel::compactStamp(QDateTime()), QString());
}

TEST(LedgerReadCopy, PagesShareTheNeedsYouCopyButForTwoCases) {
    const QString base = QStringLiteral("http://127.0.0.1:7777");
    EXPECT_EQ(NeedsYouModel::failureCopy(LedgerViewerError::unreachable, base).reason,
              QStringLiteral("The ledger viewer isn't reachable at http://127.0.0.1:7777."));
    // The reason names the base in use, but the hint keeps the default address whatever the base
    // is.
    EXPECT_EQ(NeedsYouModel::failureCopy(LedgerViewerError::unreachable, base).hint,
              QStringLiteral("Start it with `ostrel-app up` (it answers on http://127.0.0.1:9419 "
                             "unless OSTREL_APP_VIEWER_URL says otherwise), then press Refresh."));
    EXPECT_EQ(
        LedgerReadCopy::failure(LedgerViewerError::unsupported, base, QStringLiteral("recall"))
            .reason,
        QStringLiteral("This viewer doesn't answer the recall read yet."));
    EXPECT_EQ(LedgerReadCopy::failure(LedgerViewerError::notFound, base, {}).hint,
              QStringLiteral("Go back to the list and press Refresh."));
    // For these four errors the page name has no effect, so the copy must equal the Needs You copy
    // in full.
    for (const auto error : {LedgerViewerError::unreachable, LedgerViewerError::denied,
                             LedgerViewerError::invalid, LedgerViewerError::service})
        EXPECT_EQ(LedgerReadCopy::failure(error, base, QStringLiteral("investigations")),
                  NeedsYouModel::failureCopy(error, base));
}

TEST(RecallModel, ABlankQueryReadsNothingAndAnswersMatchTheirQuery) {
    RecallModel model;
    // A zero-width space counts as blank here. The refused query leaves the model equal to a new
    // one, so it has not used up a read number either.
    EXPECT_EQ(model.begin(QStringLiteral(" \u200B\n")), std::nullopt);
    EXPECT_EQ(model, RecallModel());

    // The ends are trimmed and the inner tab becomes one space. finish must be given this cleaned
    // query, not the typed text.
    const auto begun = model.begin(QStringLiteral("  wall\tclock "));
    ASSERT_TRUE(begun.has_value());
    EXPECT_EQ(begun->second, QStringLiteral("wall clock"));
    EXPECT_EQ(model.refreshQuery(), std::nullopt);
    // The number is right but the query is not, so the answer is dropped. The read stays awaited,
    // and the next call can still finish it.
    EXPECT_FALSE(model.finish(begun->first, QStringLiteral("other"), QList<RecallHit>()));
    EXPECT_TRUE(model.finish(begun->first, begun->second, QList<RecallHit>(25)));
    EXPECT_TRUE(std::get<RecallModel::Results>(model.phase).mayHaveMore);
    EXPECT_EQ(model.refreshQuery(), QStringLiteral("wall clock"));

    const auto again = model.begin(QStringLiteral("x"));
    // 25 hits set mayHaveMore and 24 do not: a full page is the only sign that more may exist.
    model.finish(again->first, again->second, QList<RecallHit>(24));
    EXPECT_FALSE(std::get<RecallModel::Results>(model.phase).mayHaveMore);
    EXPECT_EQ(RecallModel::noMatchesLine(QStringLiteral("q")),
              QStringLiteral("No matches for \u201Cq\u201D."));
}

} // namespace
