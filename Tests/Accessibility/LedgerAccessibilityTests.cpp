// The desktop ledger pages, walked as a screen reader and a keyboard user meet them: the
// investigations list and an open investigation, the recall page with hits, and the
// security-decisions section with a reason flow and writes.

#include "AccessibilityAudit.h"
#include "Desktop/DesktopTestSupport.h"

#include "Overbrow/Desktop/InvestigationsPage.h"
#include "Overbrow/Desktop/PageRouteBinding.h"
#include "Overbrow/Desktop/RecallController.h"
#include "Overbrow/Desktop/RecallPage.h"
#include "Overbrow/Desktop/SecurityDecisionsSection.h"
#include "Overbrow/LedgerViewer/InvestigationsController.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace desktoptest;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// Keyboard focus in Qt belongs to the active window, so the checks on Tab order and focus rings
// need the window active and not merely shown. A failed wait is recorded as fatal, but the
// assertion returns from this helper alone and the calling test goes on.
void showActive(QWidget *window) {
    window->resize(760, 900);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Every element named and read once, every stop reached by Tab in reading order and showing
// the keyboard; the names of the stops, in Tab order.
QStringList audit(QWidget *window) {
    // Several turns of the loop let work that one turn posts, such as a layout request, run in a
    // later one before the tree is read.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QStringList problems = a11ytest::problems(window);
    EXPECT_EQ(problems, QStringList()) << lines(problems);
    const QList<QWidget *> stops = a11ytest::focusStops(window);
    EXPECT_FALSE(stops.isEmpty());
    // The expectation above records a failure without stopping, so this return keeps first() from
    // being called on an empty list. The empty order also makes the callers' name checks fail.
    if (stops.isEmpty())
        return {};
    const QStringList order = a11ytest::tabOrder(window, stops.first());
    // The walk starts at the first stop, so a stop that Tab cannot reach shows up as a difference
    // between the two counts.
    EXPECT_EQ(order.size(), stops.size()) << lines(order);
    const QStringList back = a11ytest::readingOrderProblems(window);
    EXPECT_EQ(back, QStringList()) << lines(back);
    const QStringList rings = a11ytest::focusRingProblems(window);
    EXPECT_EQ(rings, QStringList()) << lines(rings);
    return order;
}

TEST(LedgerAccessibility, InvestigationsRowsAreNamedButtonsAndTabReachesThem) {
    StandIn viewer(QStringLiteral("viewer"));
    ASSERT_TRUE(viewer.started());
    PageRouteBinding route;
    // The page receives a factory for its controller, and the factory holds the viewer by
    // reference. The viewer is therefore declared first, so that it is destroyed after the page.
    InvestigationsPage page(route, [&viewer] {
        return InvestigationsController::make(ledgertest::viewerClient(viewer));
    });
    showActive(&page);
    // The list arrives asynchronously. An audit before loading ends would read the page without
    // its investigation rows.
    ASSERT_TRUE(waitUntil([&] { return !page.controller()->model().isLoading(); }));
    const QStringList list = audit(&page);
    EXPECT_TRUE(list.contains(QStringLiteral("Flaky checkout test"))) << lines(list);
    EXPECT_TRUE(list.contains(QStringLiteral("Refresh")));
    EXPECT_EQ(a11ytest::find(&page, QStringLiteral("Flaky checkout test")).role,
              QAccessible::PushButton);

    // The same page is audited again with an investigation open, so the wait is repeated before
    // its new controls are read.
    page.controller()->open(QStringLiteral("inv_1"));
    ASSERT_TRUE(waitUntil([&] { return !page.controller()->model().isLoading(); }));
    const QStringList detail = audit(&page);
    EXPECT_TRUE(detail.contains(QStringLiteral("Back"))) << lines(detail);
}

TEST(LedgerAccessibility, RecallNamesItsFieldAndButtons) {
    StandIn viewer(QStringLiteral("viewer"));
    ASSERT_TRUE(viewer.started());
    RecallPage page([&viewer] { return RecallController::make(ledgertest::viewerClient(viewer)); });
    showActive(&page);
    page.controller()->search(QStringLiteral("clock"));
    ASSERT_TRUE(waitUntil([&] { return !page.controller()->model().isSearching(); }));
    const QStringList order = audit(&page);
    // The order is compared whole: a hit that became a Tab stop, or the two buttons swapped, would
    // fail here.
    EXPECT_EQ(order, (QStringList{RecallPage::placeholder, "Search", "Refresh"}));
}

TEST(LedgerAccessibility, TheSectionNamesEveryControlOfItsWrites) {
    // The bridge holds the lesson at a newer stamp: its promotion fails, with Retry and Dismiss.
    BridgeStandIn bridge(
        R"({"records":{"les_1":{"status":"proposed","updatedAt":"2026-02-01T00:00:00Z"}}})");
    StandIn viewer(QStringLiteral("viewer"));
    ASSERT_TRUE(viewer.started() && bridge->started());
    // The controller factory captures the viewer and the bridge by reference, so both are declared
    // ahead of the section and outlive it.
    SecurityDecisionsSection section(
        std::nullopt, [] {}, [&] { return needsYou(viewer, *bridge); },
        [](const NotchReturnAim &) {});
    showActive(&section);
    NeedsYouController &c = *section.controller();
    // Settled means that loading is over and no write is still being sent. A failed write counts
    // as settled, which the promotion below depends on, because it is meant to fail.
    const auto settled = [&] {
        if (c.model().isLoading())
            return false;
        for (const auto &entry : c.writes().entries())
            if (entry.status.kind == OperatorWriteStatus::Case::sending)
                return false;
        return true;
    };
    ASSERT_TRUE(waitUntil(settled));
    // A failed promotion, then the decision's reason flow open.
    c.promote(QStringLiteral("les_1"), QStringLiteral("tested"));
    // The predicate dereferences the flow from its first poll, so promote must already have opened
    // one. The reason is given only once the lesson's report is found.
    ASSERT_TRUE(
        waitUntil([&] { return c.writes().flow()->report.kind == LessonReport::Case::found; }));
    c.setReasonText(QStringLiteral("ran it"));
    c.confirm();
    // The promotion has to finish before the approval starts. Its failed entry stays in the
    // section and supplies the Retry button looked for below.
    ASSERT_TRUE(waitUntil(settled));
    // The detail is keyed by kind and id together, "decision:dec_1", while approve takes the bare
    // id "dec_1".
    c.toggleDetail(QStringLiteral("decision:dec_1"));
    c.approve(QStringLiteral("dec_1"));
    ASSERT_TRUE(waitUntil(settled));
    // One audit covers two states at once: Reason, Confirm and Cancel belong to the open approval,
    // Retry to the promotion that failed. The names are checked by presence, so their order is
    // left to the audit.
    const QStringList order = audit(&section);
    for (const QString &name :
         {QStringLiteral("Refresh"), QStringLiteral("Close"), QStringLiteral("Reason"),
          QStringLiteral("Confirm \u2014 Approve decision"), QStringLiteral("Cancel"),
          QStringLiteral("Review"), QStringLiteral("Retry")})
        EXPECT_TRUE(order.contains(name)) << name.toStdString() << "\n" << lines(order);

    // Without a flow: the decision's own controls.
    c.cancelFlow();
    // The audit turns the event loop before reading, which gives the section time to replace the
    // flow's controls with the decision's own buttons.
    const QStringList controls = audit(&section);
    EXPECT_TRUE(controls.contains(QStringLiteral("Approve decision"))) << lines(controls);
    EXPECT_TRUE(controls.contains(QStringLiteral("Retire decision")));
}

} // namespace
