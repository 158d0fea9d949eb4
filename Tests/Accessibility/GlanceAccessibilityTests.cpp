/*
 * Checks the work glance as it appears under the menu bar, in its popup and inside the notch. Each
 * surface is built from a prepared board, made active and audited, and then single rows are driven
 * with key presses whose effect is seen in a list of opened titles or in the popup closing. The
 * last test builds the whole open notch over a fake service and checks that Tab runs from the
 * refresh button through the glance to the footer.
 */
#include "AccessibilityAudit.h"
#include "Shell/ShellTestSupport.h"
#include "WorkGlance/GlanceTestSupport.h"

#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Shell/TarnwickNotchStages.h"
#include "Overbrow/Work/Glance/WorkGlancePieces.h"
#include "Overbrow/Work/Glance/WorkGlanceView.h"
#include "Overbrow/Work/Glance/WorkNotchGlance.h"
#include "Overbrow/Work/Glance/WorkPopover.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace overbrow;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// Shows the window and reports whether it became active. Callers assert on the result, since focus
// and ring checks need an active window. Pending events are handled before returning, so the first
// layout is done.
bool activate(QWidget *window) {
    window->show();
    window->activateWindow();
    const bool active = QTest::qWaitForWindowActive(window);
    QCoreApplication::processEvents();
    return active;
}

// Collects the glance's rows, telling them from its other buttons by the ", " in their accessible
// names; a change to how rows are named would leave this list empty. isVisibleTo(root) skips rows
// that are hidden within the glance.
QList<WorkGlanceButton *> rows(QWidget *root) {
    QList<WorkGlanceButton *> found;
    for (auto *b : root->findChildren<WorkGlanceButton *>()) {
        if (b->isVisibleTo(root) && b->accessibleName().contains(QStringLiteral(", ")))
            found << b;
    }
    return found;
}

// Both glances: read once, placeholders hidden, every row named, shown under the keyboard and
// pressed by Return.
TEST(GlanceAccessibility, MenuBarGlanceReadsOnceAndItsRowsServeTheKeyboard) {
    WorkBoard connecting;
    // Only the phase is set, so this board has no items and the glance shows its connecting state.
    // The loop below audits it beside a loaded board.
    connecting.phase = WorkPhase::connecting();
    QStringList opened;
    WorkGlanceActions actions;
    // Both callbacks add to the same list, so the test need not know whether the first row is an
    // attention entry or a work item.
    actions.openAttention = [&](const WorkAttention &a) { opened << a.title; };
    actions.openItem = [&](const WorkItem &i) { opened << i.title; };
    for (const WorkBoard &board : {connecting, testsupport::loadedBoard(2, true, 3, 2)}) {
        WorkGlanceView glance(board, actions);
        ASSERT_TRUE(activate(&glance));
        EXPECT_EQ(a11ytest::problems(&glance), QStringList()) << lines(a11ytest::problems(&glance));
        EXPECT_EQ(a11ytest::focusRingProblems(&glance), QStringList())
            << lines(a11ytest::focusRingProblems(&glance));
        const QList<QWidget *> stops = a11ytest::focusStops(&glance);
        EXPECT_EQ(a11ytest::tabOrder(&glance, stops.first()).size(), stops.size());
    }
    WorkGlanceView glance(testsupport::loadedBoard(2, true, 3), actions);
    ASSERT_TRUE(activate(&glance));
    const auto found = rows(&glance);
    ASSERT_FALSE(found.isEmpty());
    found.first()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(found.first(), Qt::Key_Return);
    // Polled, because the row may call its action after the key event has returned.
    EXPECT_TRUE(shelltest::waitUntil([&] { return opened.size() == 1; }, 3000));
}

// The menu-bar glance's popup closes on Escape from a row, as a popup does.
TEST(GlanceAccessibility, EscapeClosesTheMenuBarGlance) {
    WorkPopover popover;
    auto *glance = new WorkGlanceView(testsupport::loadedBoard(2, true, 3), WorkGlanceActions{});
    popover.setContent(glance);
    popover.showBelow(QRect(700, 0, 24, 24));
    // Waits for the popup to be on screen, not for it to become the active window as the other
    // tests do.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
    const auto found = rows(glance);
    ASSERT_FALSE(found.isEmpty());
    found.first()->setFocus(Qt::TabFocusReason);
    // Sent to the row and not to the popover, so the test covers the way from a focused row to the
    // closing of the popup around it.
    QTest::keyClick(found.first(), Qt::Key_Escape);
    EXPECT_TRUE(shelltest::waitUntil([&] { return !popover.isVisible(); }, 3000));
}

TEST(GlanceAccessibility, NotchGlanceReadsOnceAndItsRowsServeTheKeyboard) {
    QStringList opened;
    WorkNotchGlance glance(
        testsupport::loadedBoard(2, true, 3, 2), [&](const WorkAttention &a) { opened << a.title; },
        [&](const WorkItem &i) { opened << i.title; }, [] {}, [] {}, Qt::gray);
    glance.resize(400, 400);
    ASSERT_TRUE(activate(&glance));
    EXPECT_EQ(a11ytest::problems(&glance), QStringList()) << lines(a11ytest::problems(&glance));
    EXPECT_EQ(a11ytest::focusRingProblems(&glance), QStringList())
        << lines(a11ytest::focusRingProblems(&glance));
    const auto found = rows(&glance);
    // The second row is pressed below, so two must exist before found[1] is used.
    ASSERT_GE(found.size(), 2);
    found[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(found[1], Qt::Key_Return);
    EXPECT_TRUE(shelltest::waitUntil([&] { return opened.size() == 1; }, 3000));
}

// The open notch: Tab goes down the stage as shown, the glance's rows before the footer, and
// the refresh button shows the keyboard focus.
TEST(NotchAccessibility, OpenStageTabOrderFollowsTheStage) {
    shelltest::FakeService service;
    service.serveWorkspace(2);
    TarnwickViewerStore store(service.client(), UserDefaults::standard());
    TarnwickAgentService agents(UserDefaults::standard(), shelltest::QuietAgentIO().io());
    WorkUI ui(false);
    // Blocks until the refresh has finished, so the stage is built over a store that already holds
    // the served workspace.
    QCoro::waitFor(store.refresh());
    OverbrowModel model;
    NotchScreenSnapshot screen;
    // A made-up screen whose visible frame is 25 shorter than the full one (900 − 875), so the
    // layout does not depend on the display the test runs on.
    screen.frame = {0, 0, 1440, 900};
    screen.visibleFrame = {0, 0, 1440, 875};
    model.setLayout(NotchLayout::compute(screen, NotchDimensions::awareness()));
    model.contentMode = NotchContentMode::awareness;
    TarnwickNotchOpenServices services;
    services.makeGlance = [](const WorkBoard &board, const NotchGlanceActions &actions) {
        return new WorkNotchGlance(board, actions.openAttention, actions.openItem,
                                   actions.openNeedsYou, actions.openAll, actions.secondary);
    };
    services.updateGlance = [](QWidget *glance, const WorkBoard &board) {
        // The cast is valid because makeGlance above returns a WorkNotchGlance. The two functions
        // have to be changed together.
        static_cast<WorkNotchGlance *>(glance)->setBoard(board);
    };
    TarnwickNotchOpen open(
        model, store, agents, [] {}, ui, services);
    open.resize(500, 500);
    ASSERT_TRUE(activate(&open));
    const QList<QWidget *> stops = a11ytest::focusStops(&open);
    ASSERT_FALSE(stops.isEmpty());
    const QStringList order = a11ytest::tabOrder(&open, stops.first());
    // The first stop and the last two are checked by name below; a fourth means that at least one
    // stop lies between them. It also keeps mid(size − 2) in range: with four stops it takes those
    // at index 2 and 3.
    ASSERT_GE(order.size(), 4) << lines(order);
    EXPECT_EQ(order.size(), stops.size()) << lines(order);
    EXPECT_EQ(order.first(), "Refresh Tarnwick");
    EXPECT_EQ(order.mid(order.size() - 2), (QStringList{"Open Tarnwick ↗", "Settings"}))
        << lines(order);
    EXPECT_EQ(a11ytest::problems(&open), QStringList()) << lines(a11ytest::problems(&open));
    EXPECT_EQ(a11ytest::focusRingProblems(&open), QStringList())
        << lines(a11ytest::focusRingProblems(&open));
}

} // namespace
