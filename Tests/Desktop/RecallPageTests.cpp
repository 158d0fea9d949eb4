// The recall page over the stand-in viewer: nothing read until a search, blank searches that
// send nothing, results and their lines, Refresh repeating the last search, and superseded
// answers.

#include "DesktopTestSupport.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Desktop/RecallController.h"
#include "Overbrow/Desktop/RecallPage.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace overbrow;
using namespace desktoptest;
using ledgertest::HeldAnswers;

// n hits; the second is not the current revision, has no snippet and no investigation.
QByteArray hits(int n) {
    QByteArray items;
    for (int i = 0; i < n; ++i) {
        const bool odd = i == 1;
        // After the first arg call fills %1 and %2, each later one fills the lowest number left,
        // so the order of the calls must follow the numbers. i lands in both places of %3: for i =
        // 1 that gives the id "dec_1" and the title "Retry the checkout test 1". %4 brings in a
        // whole member with its comma, or nothing.
        items += (i ? "," : "") +
                 QStringLiteral(R"({"objectType":"%1","id":"%2_%3",%4"title":"%5 %3",)"
                                R"("score":0.5,"tier":"%6","matchedField":"summary",)"
                                R"("snippet":"%7","current":%8})")
                     .arg(odd ? "decision" : "lesson", odd ? "dec" : "les")
                     .arg(i)
                     .arg(odd ? "" : R"("investigationId":"inv_1",)")
                     .arg(odd ? "Retry the checkout test" : "Tests must not read the clock")
                     .arg(odd ? "all_tokens" : "exact")
                     .arg(odd ? "" : "must not read the wall clock")
                     .arg(odd ? "false" : "true")
                     .toUtf8();
    }
    // hits(0) leaves the array empty, which is a good answer with no matches and not a failure.
    return R"({"recall":{"results":[)" + items + "]}}";
}

struct Rig {
    explicit Rig(const StandIn &viewer, LedgerViewerTransport transport = {})
        : page([&viewer, transport] {
              return RecallController::make(ledgertest::viewerClient(viewer, transport));
          }) {
        page.resize(720, 700);
        page.show();
        QCoreApplication::processEvents();
    }
    // Also holds before the first search, so a test waits on it only after starting one.
    bool settled() const { return !page.controller()->model().isSearching(); }
    void type(const QString &text) {
        page.field()->clear();
        QTest::keyClicks(page.field(), text);
    }
    void enter() { QTest::keyClick(page.field(), Qt::Key_Return); }
    // Queries come in the order of the viewer's log, repeats included.
    QStringList queries(const StandIn &viewer) const {
        QStringList out;
        for (const auto &entry : viewer.log())
            out << QString::fromStdString(*ledgertest::json(*entry["body"]->stringValue())["params"]
                                               ->member("query")
                                               ->stringValue());
        return out;
    }
    RecallPage page;
};

TEST(RecallPage, ReadsNothingUntilASearchAndNothingForBlanks) {
    StandIn viewer(QStringLiteral("viewer"));
    ASSERT_TRUE(viewer.started());
    Rig rig(viewer);
    EXPECT_TRUE(shows(&rig.page, RecallModel::blankQueryLine));
    EXPECT_TRUE(button(&rig.page, QStringLiteral("Search"))->isEnabled());
    EXPECT_FALSE(button(&rig.page, QStringLiteral("Refresh"))->isEnabled());
    EXPECT_EQ(rig.page.field()->placeholderText(),
              QStringLiteral("Search the ledger\u2019s memory"));

    // Blanks are tried by Return and by the button. The counter staying at 0 shows that neither
    // began a search, so no answer can turn up later.
    rig.type(QStringLiteral(" \t  "));
    rig.enter();
    ASSERT_TRUE(press(&rig.page, QStringLiteral("Search")));
    EXPECT_TRUE(shows(&rig.page, RecallModel::blankQueryLine));
    EXPECT_EQ(rig.page.controller()->model().counter, 0);

    // Surrounding spaces go before the query is shown and sent.
    rig.type(QStringLiteral("  wall clock "));
    rig.enter();
    // No waiting: the line changes and the button goes off as soon as the search begins, while the
    // answer is still on its way.
    EXPECT_TRUE(shows(&rig.page, QStringLiteral("Searching for \u201Cwall clock\u201D\u2026")));
    EXPECT_FALSE(button(&rig.page, QStringLiteral("Search"))->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    EXPECT_EQ(rig.queries(viewer), QStringList{QStringLiteral("wall clock")});
    EXPECT_EQ(*ledgertest::json(*viewer.log().first()["body"]->stringValue())["params"]
                   ->member("limit")
                   ->intValue(),
              25);
}

TEST(RecallPage, ListsHitsWithHowTheyMatched) {
    StandIn viewer(QStringLiteral("viewer"), {}, hits(3));
    ASSERT_TRUE(viewer.started());
    Rig rig(viewer);
    rig.type(QStringLiteral("clock"));
    rig.enter();
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    const QStringList texts = shown(&rig.page);
    // The count line is the anchor, and the hits follow it. Hit 0 takes four lines (title, match,
    // snippet, id), hit 1 only three as its snippet is empty, and the eighth text is the title of
    // hit 2.
    const qsizetype first = texts.indexOf(QStringLiteral("Shown 3 of 3."));
    ASSERT_GE(first, 0) << texts.join('\n').toStdString();
    EXPECT_EQ(
        texts.mid(first + 1, 8),
        (QStringList{"Tests must not read the clock 0",
                     "lesson \u00B7 exact match \u00B7 matched in summary \u00B7 current revision",
                     "must not read the wall clock", "les_0 \u00B7 investigation inv_1",
                     "Retry the checkout test 1",
                     "decision \u00B7 every word matched \u00B7 matched in summary \u00B7 not the "
                     "current revision (superseded, withdrawn or retired)",
                     "dec_1", "Tests must not read the clock 2"}));
    // first + 6 is the match line of hit 1, the one that isn't current. It has a colour of its own
    // and can't be selected, whereas the same line of hit 0, at first + 2, has the tertiary text
    // colour.
    QLabel *stale = label(&rig.page, texts[first + 6]);
    EXPECT_EQ(stale->palette().color(QPalette::WindowText), Look::waitFill());
    EXPECT_EQ(stale->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(label(&rig.page, texts[first + 2])->palette().color(QPalette::WindowText),
              Look::textTertiary());
    EXPECT_EQ(label(&rig.page, texts[first + 1])->textInteractionFlags(),
              Qt::TextSelectableByMouse);
    EXPECT_EQ(texts.last(), RecallPage::footnote);
    saveShot(&rig.page, QStringLiteral("ledger-recall"));

    // Each search asks for 25 hits. A page of 25 can't tell whether more exist, so its line gives
    // no total; 24 is below the limit and must be all; 0 has its own line, made with the query.
    const struct {
        int count;
        QString line;
    } pages[] = {
        {25, QStringLiteral("Shown 25 \u00B7 the result page is full, so more may remain.")},
        {24, QStringLiteral("Shown 24 of 24.")},
        {0, RecallModel::noMatchesLine(QStringLiteral("clock"))}};
    for (const auto &p : pages) {
        StandIn other(QStringLiteral("viewer"), {}, hits(p.count));
        ASSERT_TRUE(other.started());
        Rig r(other);
        r.type(QStringLiteral("clock"));
        r.enter();
        ASSERT_TRUE(waitUntil([&] { return r.settled(); }));
        EXPECT_TRUE(shows(&r.page, p.line)) << p.count;
    }
}

TEST(RecallPage, RefreshRepeatsTheLastSearchAndOnlyTheNewestAnswerLands) {
    StandIn viewer(QStringLiteral("viewer"));
    ASSERT_TRUE(viewer.started());
    HeldAnswers held;
    Rig rig(viewer, held.transport());
    rig.type(QStringLiteral("first"));
    rig.enter();
    ASSERT_TRUE(waitUntil([&] { return held.asked() == 1; }));
    rig.type(QStringLiteral("second"));
    // Return starts a second search although the first is still running and the Search button is
    // off.
    rig.enter();
    ASSERT_TRUE(waitUntil([&] { return held.arrived() == 2; }));
    held.release(1);
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    held.release(0);
    // Two references are left when nothing runs: the one the page holds and the temporary from
    // shared_from_this. A search in flight would add a third, so this waits until the older answer
    // has been dropped.
    ASSERT_TRUE(
        waitUntil([&] { return rig.page.controller()->shared_from_this().use_count() == 2; }));
    EXPECT_EQ(rig.page.controller()->model().refreshQuery(), QStringLiteral("second"));

    // Refresh searches the last completed query, not what the field holds now.
    rig.type(QStringLiteral("typed but not searched"));
    ASSERT_TRUE(press(&rig.page, QStringLiteral("Refresh")));
    EXPECT_TRUE(shows(&rig.page, QStringLiteral("Searching for \u201Csecond\u201D\u2026")));
    held.release(2);
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    // Sorted, because the first two searches overlapped and may be logged either way round.
    QStringList sent = rig.queries(viewer);
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"first", "second", "second"}));
}

TEST(RecallPage, AFailedSearchNamesTheRecallRead) {
    StandIn viewer(QStringLiteral("viewer"),
                   {QStringLiteral("--mode"), QStringLiteral("recall=ok-false:unknown_method")});
    ASSERT_TRUE(viewer.started());
    Rig rig(viewer);
    rig.type(QStringLiteral("clock"));
    rig.enter();
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    EXPECT_TRUE(
        shows(&rig.page, QStringLiteral("This viewer doesn't answer the recall read yet.")));
    EXPECT_TRUE(shows(&rig.page, QStringLiteral("Update ostrel-app so the viewer and this app "
                                                "agree, then press Refresh.")));
    // A failed search leaves Refresh enabled and the query in the field, so it can be run again
    // either way. Before any search Refresh is off.
    EXPECT_TRUE(button(&rig.page, QStringLiteral("Search"))->isEnabled());
    EXPECT_TRUE(button(&rig.page, QStringLiteral("Refresh"))->isEnabled());
    EXPECT_EQ(rig.page.field()->text(), QStringLiteral("clock"));
}

} // namespace
