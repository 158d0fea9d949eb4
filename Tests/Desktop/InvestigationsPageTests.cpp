// The investigations page over the stand-in viewer: the list, one investigation with its
// findings, evidence, decisions and lessons, routes, Back and Refresh, and failures.

#include "DesktopTestSupport.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Desktop/InvestigationsPage.h"
#include "Overbrow/Desktop/LedgerPieces.h"
#include "Overbrow/Desktop/LedgerRowButton.h"
#include "Overbrow/Desktop/PageRouteBinding.h"
#include "Overbrow/LedgerViewer/InvestigationsController.h"

#include <gtest/gtest.h>

namespace {

using namespace overbrow;
using namespace desktoptest;
using ledgertest::HeldAnswers;
using Model = InvestigationsModel;

// One investigation as JSON. Both the id and the title take the number, so 1 gives "inv_1" and
// "Case 1". A null severity leaves the field out altogether instead of writing an empty one, which
// is why the closing brace is added last.
QByteArray investigation(int i, const char *severity) {
    QByteArray out = QStringLiteral(R"({"id":"inv_%1","title":"Case %1","status":"open",)"
                                    R"("summary":"","createdAt":"2026-03-01T09:00:00Z",)"
                                    R"("updatedAt":"2026-03-05T14:07:00Z")")
                         .arg(i)
                         .toUtf8();
    if (severity)
        out += QByteArray(R"(,"severity":")") + severity + '"';
    return out + '}';
}

// One finding as JSON with the given number of evidence rows. Even rows support the finding and
// carry a file URI and a note; odd rows only cite an artifact id. Seven rows therefore give four
// with a URI (0, 2, 4, 6) and three without.
QByteArray finding(int i, const char *severity, int evidence) {
    QByteArray rows;
    for (int e = 0; e < evidence; ++e) {
        if (e > 0)
            rows += ',';
        rows +=
            e % 2 == 0
                ? QStringLiteral(R"({"artifactId":"art_%1","artifactUri":)"
                                 R"("file:///repo/src/checkout_%1.py",)"
                                 R"("relation":"supports","note":"line %1"})")
                      .arg(e)
                      .toUtf8()
                : QStringLiteral(R"({"artifactId":"art_%1","relation":"cites"})").arg(e).toUtf8();
    }
    QByteArray out =
        QStringLiteral(R"({"id":"fnd_%1","title":"Finding %1","status":"open",)").arg(i).toUtf8();
    out += QByteArray(R"("severity":")") + severity + R"(","evidence":[)" + rows + "]";
    // Only finding 0 has a detail text, so that text on the page can come from no other row.
    if (i == 0)
        out += R"(,"detail":"The clock is read twice per run.")";
    return out + '}';
}

// A list of three and one investigation with 13 findings (the first with 7 evidence rows),
// two decisions and two lessons; it has no source and its scan skipped files.
QByteArray ledger() {
    QByteArray findings;
    // The severities repeat every five findings, so finding 5 is "high" again. "High" with a
    // capital is there on purpose beside "high": the two are different values to the page.
    const char *severities[] = {"high", "High", "critical", "medium", "low"};
    // Both counts are one above what the page lists: 13 findings against 12 rows, and 7 evidence
    // rows on finding 0 against 6 lines.
    for (int i = 0; i < 13; ++i)
        findings += (i ? "," : "") + finding(i, severities[i % 5], i == 0 ? 7 : 1);
    // The outer keys are the read methods and each value is the answer to that read. The scan
    // calls itself complete yet names a skipped file, which is enough for the page to report
    // incomplete coverage. The two empty tasks, the single observation and the empty contributions
    // serve only to be counted.
    return R"({"list_investigations":{"investigations":[)" + investigation(1, "high") + "," +
           investigation(2, nullptr) + "," + investigation(3, "medium") +
           R"(]},"get_investigation":{"investigation":)" + investigation(1, "high") +
           R"(,"observations":[{"kind":"scan_completed","payload":{"coverage":)"
           R"({"coverageComplete":true,"skippedFiles":["vendor/x.js"]}}}],)"
           R"("findings":[)" +
           findings +
           R"(],"decisions":[{"id":"dec_1","summary":"Pin the clock","rationale":)"
           R"("The failure follows midnight","status":"proposed",)"
           R"("createdAt":"2026-03-05T10:00:00Z","updatedAt":"2026-03-05T14:07:00Z"},)"
           R"({"id":"dec_2","summary":"Retry the test","rationale":"","status":"retired",)"
           R"("createdAt":"2026-03-05T10:00:00Z","updatedAt":"2026-03-05T14:07:00Z"}],)"
           R"("lessons":[{"id":"les_1","summary":"Tests must not read the wall clock",)"
           R"("conditions":["time-dependent tests","CI runs near midnight"],"status":)"
           R"("proposed","createdAt":"2026-03-05T10:00:00Z","updatedAt":"2026-03-05T14:07:00Z"},)"
           R"({"id":"les_2","summary":"Quarantine flaky suites","conditions":[],"status":)"
           R"("observed","createdAt":"2026-03-05T10:00:00Z","updatedAt":"2026-03-05T14:07:00Z"}],)"
           R"("tasks":[{}, {}],"contributions":[]}})";
}

// A page with its route binding and a controller factory. The factory keeps a reference to the
// viewer, so the viewer must outlive the rig; the transport is copied into it.
struct PageRig {
    explicit PageRig(const StandIn &viewer, LedgerViewerTransport transport = {}) {
        page = std::make_unique<InvestigationsPage>(route, [&viewer, transport] {
            return InvestigationsController::make(ledgertest::viewerClient(viewer, transport));
        });
        page->resize(760, 900);
    }
    // Processes the pending events once after showing, so the page can react to its first
    // appearance; it does not wait for the viewer's answer.
    void show() {
        page->show();
        QCoreApplication::processEvents();
    }
    // Needs the controller to exist; settled() checks that before it comes here.
    const Model &model() const { return page->controller()->model(); }
    // False while there is no controller yet as well as during a read, so waiting on it can't
    // succeed before the page has started.
    bool settled() const { return page->controller() && !model().isLoading(); }

    // Declared before the page, which was built on it, so that it is destroyed after the page.
    PageRouteBinding route;
    std::unique_ptr<InvestigationsPage> page;
};

TEST(InvestigationsPage, ListsTheInvestigationsAsRows) {
    StandIn viewer(QStringLiteral("viewer"), {}, ledger());
    ASSERT_TRUE(viewer.started());
    PageRig rig(viewer);
    rig.show();
    // Checked before anything waits for the viewer, while the list read is still out.
    EXPECT_TRUE(shows(rig.page.get(), QStringLiteral("Reading investigations\u2026")));
    EXPECT_FALSE(button(rig.page.get(), QStringLiteral("Refresh"))->isEnabled());
    EXPECT_EQ(button(rig.page.get(), QStringLiteral("Back")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));

    const QStringList texts = shown(rig.page.get());
    // The count line serves as an anchor: the three texts right after it must be the rows, in the
    // order the viewer sent them.
    const qsizetype count = texts.indexOf(QStringLiteral("Shown 3 of 3."));
    ASSERT_GE(count, 0) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.mid(count + 1, 3), (QStringList{"Case 1", "Case 2", "Case 3"}));
    EXPECT_EQ(texts.last(), InvestigationsPage::footnote);
    auto *row = qobject_cast<LedgerRowButton *>(button(rig.page.get(), QStringLiteral("Case 1")));
    ASSERT_NE(row, nullptr);
    // The description carries what the title leaves out: severity, status, the update time and the
    // id. The time 2026-03-05T14:07:00Z is shown as "05 Mar 14:07Z", without its year.
    EXPECT_EQ(row->accessibleDescription(),
              QStringLiteral("high, open \u00B7 updated 05 Mar 14:07Z \u00B7 inv_1"));
    EXPECT_TRUE(button(rig.page.get(), QStringLiteral("Refresh"))->isEnabled());
    saveShot(rig.page.get(), QStringLiteral("ledger-investigations"), 760);

    // An empty ledger says so, without a count line.
    StandIn empty(QStringLiteral("viewer"), {}, R"({"list_investigations":{"investigations":[]}})");
    ASSERT_TRUE(empty.started());
    PageRig bare(empty);
    bare.show();
    ASSERT_TRUE(waitUntil([&] { return bare.settled(); }));
    EXPECT_TRUE(shows(bare.page.get(), Model::emptyStateLine));
    // The texts are joined first because contains() on a string list compares whole entries, and
    // this looks for a part of one.
    EXPECT_FALSE(shown(bare.page.get()).join('\n').contains(QStringLiteral("Shown ")));
}

TEST(InvestigationsPage, ShowsAnInvestigationWithinItsLimits) {
    StandIn viewer(QStringLiteral("viewer"), {}, ledger());
    ASSERT_TRUE(viewer.started());
    PageRig rig(viewer);
    rig.show();
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    ASSERT_TRUE(press(rig.page.get(), QStringLiteral("Case 1")));
    // Until the detail arrives the page has only the id to name the investigation by.
    EXPECT_TRUE(shows(rig.page.get(), QStringLiteral("Reading inv_1\u2026")));
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    QWidget *page = rig.page.get();

    // No source: the meta line ends with the id.
    EXPECT_TRUE(shows(page, QStringLiteral("open \u00B7 updated 05 Mar 14:07Z \u00B7 inv_1")));
    EXPECT_TRUE(shows(page, QStringLiteral("Scan coverage incomplete")));
    EXPECT_TRUE(shows(page, QStringLiteral("1 observations, 2 tasks and 0 contributions (newest "
                                           "20) are counted here, not listed.")));
    // 13 findings: 12 rows and the more line.
    const auto findingRows = [&] {
        int n = 0;
        for (auto *r : page->findChildren<LedgerRowButton *>())
            n += r->isVisibleTo(page) && r->objectName().startsWith(QStringLiteral("finding:"));
        return n;
    };
    EXPECT_EQ(findingRows(), 12);
    EXPECT_TRUE(shows(page, QStringLiteral("Shown 12 of 13 \u00B7 more remain.")));

    // A finding of 7 evidence rows, expanded: 6 lines and the more line; its row counts 7.
    auto *first = qobject_cast<LedgerRowButton *>(button(page, QStringLiteral("Finding 0")));
    ASSERT_NE(first, nullptr);
    // The row states the full number of evidence rows, though fewer are listed below it.
    EXPECT_EQ(first->lines().first().last().text, QStringLiteral("7 evidence \u00B7 open"));
    EXPECT_EQ(first->lines().first().first().text, QStringLiteral("chevron.right"));
    first->click();
    // Checked right after the click: expanding needs no read.
    ASSERT_TRUE(shows(page, QStringLiteral("Shown 6 of 7 \u00B7 more remain.")));
    EXPECT_TRUE(shows(page, QStringLiteral("The clock is read twice per run.")));
    EXPECT_TRUE(
        shows(page, QStringLiteral("supports: file:///repo/src/checkout_0.py \u2014 line 0")));
    // An odd evidence row has no URI, so its line falls back to the artifact id, and without a
    // note nothing follows it.
    EXPECT_TRUE(shows(page, QStringLiteral("cites: art_1")));
    // Row 6 is the seventh and last, the one that the limit of six leaves out.
    EXPECT_FALSE(
        shows(page, QStringLiteral("supports: file:///repo/src/checkout_6.py \u2014 line 6")));
    // The row is looked up again because expanding may have rebuilt the rows, and the earlier
    // pointer may no longer be valid.
    first = qobject_cast<LedgerRowButton *>(button(page, QStringLiteral("Finding 0")));
    EXPECT_EQ(first->lines().first().first().text, QStringLiteral("chevron.down"));
    // Evidence is text that can be selected, never a link.
    QLabel *uri =
        label(page, QStringLiteral("supports: file:///repo/src/checkout_0.py \u2014 line 0"));
    // Plain text keeps markup in a ledger value from being rendered.
    EXPECT_EQ(uri->textFormat(), Qt::PlainText);
    EXPECT_EQ(uri->textInteractionFlags(), Qt::TextSelectableByMouse);
    EXPECT_FALSE(uri->openExternalLinks());

    // Decisions and lessons: an empty rationale and a lesson without conditions add no line.
    EXPECT_TRUE(shows(page, QStringLiteral("The failure follows midnight")));
    EXPECT_TRUE(shows(page, QStringLiteral("retired \u00B7 updated 05 Mar 14:07Z")));
    EXPECT_TRUE(shows(page, QStringLiteral("when: CI runs near midnight")));
    // Exactly two lines: the first lesson has two conditions and the second has none.
    EXPECT_EQ(shown(page).filter(QStringLiteral("when: ")).size(), 2);
    EXPECT_FALSE(shows(page, QStringLiteral("This investigation has no decisions.")));
    saveShot(page, QStringLiteral("ledger-detail"), 760);

    // Refresh reads only the open investigation, and its expanded findings collapse.
    ASSERT_TRUE(press(page, QStringLiteral("Refresh")));
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    EXPECT_FALSE(shows(page, QStringLiteral("Shown 6 of 7 \u00B7 more remain.")));
    // The viewer's record of calls has the list once and the detail twice, so Refresh did not read
    // the list again.
    EXPECT_EQ(methods(viewer),
              (QStringList{"list_investigations", "get_investigation", "get_investigation"}));

    // Back shows the list as it was, without a read.
    ASSERT_TRUE(press(page, QStringLiteral("Back")));
    EXPECT_TRUE(shows(page, QStringLiteral("Shown 3 of 3.")));
    // Still three calls, so the list came from what the model already held.
    EXPECT_EQ(methods(viewer).size(), 3);
}

// Only the exact lower-case "critical", "high" and "medium" get a colour of their own. "High" and
// "Critical" fall to the same tertiary colour as "low".
TEST(InvestigationsPage, SeveritiesTakeTheirColoursExactly) {
    const struct {
        const char *severity;
        QColor color;
    } cases[] = {{"critical", Look::stopFill()},     {"high", Look::stopFill()},
                 {"medium", Look::waitFill()},       {"High", Look::textTertiary()},
                 {"Critical", Look::textTertiary()}, {"low", Look::textTertiary()}};
    for (const auto &c : cases)
        EXPECT_EQ(LedgerPieces::severityColor(QString::fromLatin1(c.severity)), c.color)
            << c.severity;
}

TEST(InvestigationsPage, RoutesOpenAnInvestigationAndAreClearedWhateverTheirKind) {
    StandIn viewer(QStringLiteral("viewer"), {}, ledger());
    ASSERT_TRUE(viewer.started());
    PageRig rig(viewer);
    // On first appearance: the list read, then the detail read.
    rig.route.set(MainRoute::investigation("inv_1"));
    rig.show();
    EXPECT_EQ(rig.route.value(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    // The list began first (read 1), the detail after it (read 2); both landed.
    EXPECT_EQ(std::get<Model::ListLoaded>(rig.model().list).read, 1);
    EXPECT_EQ(std::get<Model::DetailLoaded>(rig.model().detail).read, 2);
    EXPECT_EQ(methods(viewer).size(), 2);
    EXPECT_TRUE(shows(rig.page.get(), QStringLiteral("Findings")));

    // Another kind of route is cleared and reads nothing.
    rig.route.set(MainRoute::decision("dec_1"));
    EXPECT_EQ(rig.route.value(), std::nullopt);
    // Checked at once: a foreign route must not even begin a read.
    EXPECT_FALSE(rig.model().isLoading());
    EXPECT_EQ(methods(viewer).size(), 2);
}

TEST(InvestigationsPage, BackBeforeTheAnswerShowsTheListAndStaysThere) {
    StandIn viewer(QStringLiteral("viewer"), {}, ledger());
    ASSERT_TRUE(viewer.started());
    // The transport keeps every answer back until it is released by its index: 0 is the list read
    // and 1 the detail read that the press starts. That lets the test go Back at a moment when the
    // detail is certainly still out.
    HeldAnswers held;
    PageRig rig(viewer, held.transport());
    rig.show();
    held.release(0);
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    ASSERT_TRUE(press(rig.page.get(), QStringLiteral("Case 2")));
    // Refresh waits for the read; Back and the rows do not.
    EXPECT_FALSE(button(rig.page.get(), QStringLiteral("Refresh"))->isEnabled());
    ASSERT_TRUE(press(rig.page.get(), QStringLiteral("Back")));
    EXPECT_TRUE(shows(rig.page.get(), QStringLiteral("Shown 3 of 3.")));
    // Lets the detail answer arrive after the user has already left that investigation.
    held.release(1);
    // The read has ended once only the page (and this look) hold the controller.
    ASSERT_TRUE(
        waitUntil([&] { return rig.page->controller()->shared_from_this().use_count() == 2; }));
    // The late answer must be dropped; if it were stored, the closed detail would open again over
    // the list.
    EXPECT_EQ(rig.model().detail, Model::DetailPhase(Model::DetailClosed{}));
    EXPECT_TRUE(shows(rig.page.get(), QStringLiteral("Shown 3 of 3.")));
}

TEST(InvestigationsPage, AFailedReadKeepsTheHeaderAndNamesTheViewer) {
    QString closed;
    {
        StandIn gone(QStringLiteral("viewer"));
        ASSERT_TRUE(gone.started());
        closed = gone.base();
    }
    PageRouteBinding route;
    // The address is captured by value and a token is supplied, so the failure comes from the
    // connection and not from a missing token.
    InvestigationsPage page(route, [closed] {
        return InvestigationsController::make(LedgerViewerClient(
            closed, URLSessionLedgerTransport{}, [] { return std::optional(StandIn::token()); }));
    });
    page.resize(760, 500);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.controller()->model().isLoading(); }));
    // The message has to name the address this client was given, not the default one mentioned in
    // the advice below it.
    EXPECT_TRUE(
        shows(&page, QStringLiteral("The ledger viewer isn't reachable at ") + closed + '.'));
    EXPECT_TRUE(shows(&page, QStringLiteral("Start it with `ostrel-app up` (it answers on "
                                            "http://127.0.0.1:9419 unless OSTREL_APP_VIEWER_URL "
                                            "says otherwise), then press Refresh.")));
    // Refresh is the way out of the failure, so it must be usable again once the read has failed.
    EXPECT_TRUE(button(&page, QStringLiteral("Refresh"))->isEnabled());
    saveShot(&page, QStringLiteral("ledger-failure"), 760);

    // The viewer's own refusals read in this page's words.
    StandIn old(
        QStringLiteral("viewer"),
        {QStringLiteral("--mode"), QStringLiteral("list_investigations=ok-false:unknown_method")});
    // This viewer is running and answers, but refuses the list read with the code unknown_method.
    // The page must tell that apart from an unreachable viewer.
    ASSERT_TRUE(old.started());
    PageRig rig(old);
    rig.show();
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    EXPECT_TRUE(shows(rig.page.get(),
                      QStringLiteral("This viewer doesn't answer the investigations read yet.")));
}

} // namespace
