// The focused session page and the Replay tab as a screen reader and a keyboard user meet them.

#include "AccessibilityAudit.h"
#include "Replay/ReplayTestSupport.h"
#include "Shell/LegacyPanelRig.h"
#include "Tabs/AgentsTestSupport.h"

#include "Overbrow/Tabs/Focused/FocusedSessionView.h"
#include "Overbrow/Tabs/Focused/ReplayRowView.h"
#include "Overbrow/Tabs/Focused/ReplaySegment.h"
#include "Overbrow/Tabs/Focused/ReplayTrack.h"
#include "Overbrow/Tabs/Replay/ReplaySessionBlock.h"
#include "Overbrow/Tabs/Replay/ReplayTabView.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;
using Segment = FocusedSessionModel::Segment;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// Covers names and focus rings only. The order of Tab is left to the test that needs it, because
// it requires a starting stop.
void expectClean(QWidget *root) {
    EXPECT_EQ(a11ytest::problems(root), QStringList()) << lines(a11ytest::problems(root));
    EXPECT_EQ(a11ytest::focusRingProblems(root), QStringList())
        << lines(a11ytest::focusRingProblems(root));
}

} // namespace

// The segments read as a tab bar, the track as a slider that steps, and every control and row
// is named and reached by Tab.
TEST(ReplayAccessibility, FocusedPageSegmentsTrackAndRows) {
    // The desk and the history are declared before the page, which is handed the desk's parts and
    // a pointer to the history's store, so they outlive it.
    agentstest::Desk desk;
    replaytest::History history;
    // Three tool steps at 100, 110 and 120. They give the three rows and the "of 3" in the
    // slider's value below.
    for (int i = 0; i < 3; ++i)
        history.add(100 + i * 10, tarnwick::HookEventKind::preToolUse, "Bash");
    FocusedSessionView page(
        replaytest::session(replaytest::codexKey, RegistrySession::State::working, 1000),
        std::nullopt, desk.center, desk.queue, {}, {}, [] {}, &history.store);
    page.setReduceMotion(true);
    ASSERT_TRUE(agentstest::showActive(&page, {560, 640}));
    expectClean(&page);
    EXPECT_EQ(a11ytest::namesWithRole(&page, QAccessible::PageTab),
              (QStringList{"Review", "Give instruction", "Replay"}));
    EXPECT_EQ(a11ytest::namesWithRole(&page, QAccessible::PageTabList), QStringList{"Segments"});
    // The page opens on its review segment. The same interface is read again after the switch, to
    // show that selecting one tab clears the other.
    auto *review = QAccessible::queryAccessibleInterface(page.segmentButton(Segment::review));
    ASSERT_NE(review, nullptr);
    EXPECT_TRUE(review->state().selected);

    // Pressed as a reader presses it, the replay tab is the selected one.
    auto *replayTab = QAccessible::queryAccessibleInterface(page.segmentButton(Segment::replay));
    replayTab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(page.segment(), Segment::replay);
    EXPECT_TRUE(replayTab->state().selected);
    EXPECT_FALSE(review->state().selected);
    // The replay segment's content has to be in place before the page is read a second time.
    agentstest::settle();
    expectClean(&page);
    // Nothing has been revealed yet, so each row carries the suffix "(not yet played)". Rows lose
    // it as the track moves past them.
    EXPECT_EQ(
        a11ytest::namesWithRole(&page, QAccessible::ListItem),
        (QStringList{"TOOL step 1: Bash (not yet played)", "TOOL step 2: Bash (not yet played)",
                     "TOOL step 3: Bash (not yet played)"}));
    for (const char *name : {"Play", "Step", "Reset"})
        EXPECT_NE(a11ytest::find(&page, name).iface, nullptr) << name;

    ReplayTrack *track = page.replaySegment()->track();
    auto *slider = QAccessible::queryAccessibleInterface(track);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Name), QStringLiteral("Replay timeline"));
    EXPECT_EQ(slider->text(QAccessible::Value), QStringLiteral("0 of 3"));
    // The track is stepped through its accessible actions, one step at a time: two increases take
    // it from 0 to 2 and one decrease brings it back to 1. The page's own revealed count must
    // agree with the slider.
    slider->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    slider->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(slider->text(QAccessible::Value), QStringLiteral("2 of 3"));
    slider->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(page.revealed(), 1);
    // With one step revealed, the first row's name has lost its suffix, so searching for the short
    // name finds it, and it is the selected row.
    EXPECT_EQ(a11ytest::find(&page, "TOOL step 1: Bash").iface->state().selected, true);

    // Every stop is met once round the page, and Return on a row seeks to it.
    const QList<QWidget *> stops = a11ytest::focusStops(&page);
    const QStringList order = a11ytest::tabOrder(&page, stops.first());
    EXPECT_EQ(order.size(), stops.size()) << lines(order);
    ReplayRowView *last = page.replaySegment()->rowViews().back();
    // The last row stands for step 3. Return on it moves the count from 1 to 3, so a seek reveals
    // the steps up to and including the chosen row.
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Return);
    EXPECT_EQ(page.revealed(), 3);
}

// The Replay tab's sessions are named buttons that take the focus and open on Return.
TEST(ReplayAccessibility, ReplayTabRowsOpenFromTheKeyboard) {
    legacytest::PanelRig rig;
    // Two sessions are reported, and the one reported second, pi, is expected at the front of the
    // list below.
    rig.event({"codex", 7, std::string("ttys007")}, "UserPromptSubmit");
    rig.event({"pi", 8, std::string("ttys008")}, "Stop");
    rig.model.setActiveTab(NotchTab::replay);
    ASSERT_TRUE(rig.show());
    ASSERT_TRUE(rig.settled());
    auto *tab = qobject_cast<ReplayTabView *>(rig.panel->page());
    ASSERT_NE(tab, nullptr);
    expectClean(rig.panel.get());
    // A fatal check, because front() needs a list that is not empty.
    ASSERT_EQ(tab->sessionButtons().size(), 2);
    QAbstractButton *row = tab->sessionButtons().front();
    // The name joins the agent, its terminal and the state of its history. The test stores no
    // steps, hence "No stored steps".
    EXPECT_EQ(row->accessibleName(), QStringLiteral("pi: ttys008, No stored steps"));
    // In Qt this role has the same value as PushButton, so it agrees with the button checks in the
    // other tests.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(row)->role(), QAccessible::Button);
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Return);
    // The block must be open as soon as the key has been handled. Settling comes after it, so that
    // its content is complete when the panel is read again.
    ASSERT_NE(tab->openBlock(), nullptr);
    agentstest::settle();
    expectClean(rig.panel.get());
    // A session with no history opens on a sentence saying so, and that sentence must be readable
    // too.
    EXPECT_NE(
        a11ytest::find(rig.panel.get(), "Nothing from this session is in the 7-day history.").iface,
        nullptr);
}
