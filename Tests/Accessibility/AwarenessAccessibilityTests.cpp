/*
 * Shows the awareness surfaces with prepared data and checks that each is read once, names its
 * controls and can be worked from the keyboard. The activity view is built through its host from a
 * controller rig, the content view straight from a model in five states, and the notch's closed
 * strip and peek from their own small inputs. Widgets audited for the keyboard are shown and made
 * active before the audits run, as focus can only be followed in an active window.
 */
#include "AccessibilityAudit.h"
#include "Awareness/AwarenessTestSupport.h"

#include "Overbrow/Awareness/AwarenessActivityView.h"
#include "Overbrow/Awareness/AwarenessContentView.h"
#include "Overbrow/Awareness/AwarenessHost.h"
#include "Overbrow/Shell/NotchAwarenessViews.h"
#include "Overbrow/Shell/OverbrowModel.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace awarenesstest;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// The awareness view with two held requests: every row and action named, read once, reached
// by Tab and shown under the keyboard.
TEST(AwarenessAccessibility, ActivityViewReadsOnceAndServesTheKeyboard) {
    ControllerRig rig;
    FakeDecider decider;
    // The approvals are in place before rig.make() is called, so the host is built with two
    // requests already waiting. The second names another tool, which gives the two rows different
    // content.
    rig.approvals->now = {held(uuid(1)), held(uuid(2), QStringLiteral("Edit"))};
    // The host keeps a function that returns `decider` by reference, so the decider is declared
    // first and outlives both host and view.
    auto host = std::make_shared<AwarenessHost>(
        rig.make(), AwarenessSettings(rig.defaults),
        [&]() -> AwarenessDeciding & { return decider; }, [](const MainRoute &) {});
    std::unique_ptr<AwarenessActivityView> view(host->makeActivityView({}, {}));
    view->resize(420, 500);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Handling one round of events can post more, for instance when a refresh leads to a new
    // layout. Several rounds let the rows reach their final form before they are walked.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    const QStringList problems = a11ytest::problems(view.get());
    EXPECT_EQ(problems, QStringList()) << lines(problems);
    const QList<QWidget *> stops = a11ytest::focusStops(view.get());
    ASSERT_FALSE(stops.isEmpty());
    const QStringList order = a11ytest::tabOrder(view.get(), stops.first());
    EXPECT_EQ(order.size(), stops.size()) << lines(order);
    // The size check above shows only that Tab reaches as many stops as there are; this one shows
    // that it moves down the view and not back up.
    const QStringList back = a11ytest::readingOrderProblems(view.get());
    EXPECT_EQ(back, QStringList()) << lines(back);
    const QStringList rings = a11ytest::focusRingProblems(view.get());
    EXPECT_EQ(rings, QStringList()) << lines(rings);
}

} // namespace

namespace {

// The stack in each of its states: every control named, read once, reached by Tab with a
// visible ring; rows read as one element each.
TEST(AwarenessAccessibility, ContentViewStatesReadOnceAndServeTheKeyboard) {
    // One look of the stack: the flags choose how the model is filled and how the view shows it,
    // and the name marks failures that belong to it.
    struct State {
        const char *name;
        bool expanded;
        bool hideDetails;
        bool withHeld;
        bool failed;
    };
    const State states[] = {
        {"loaded, expanded", true, false, false, false},
        {"loaded, collapsed", false, false, false, false},
        {"held", false, false, true, false},
        {"privacy", true, true, true, false},
        {"failed", true, false, false, true},
    };
    for (const State &s : states) {
        // Adds the state's name to each failure in this pass; without it the five passes could not
        // be told apart in the output.
        SCOPED_TRACE(s.name);
        AwarenessModel model;
        // finish() takes what begin() returns, so both branches go through a started load and end
        // it, either with an error or with the parsed summary.
        if (s.failed)
            model.finish(model.begin(), std::unexpected(LedgerViewerError::unreachable),
                         at("2026-01-06T12:00:00Z"));
        else
            model.finish(model.begin(), AwarenessResult(parsedSummary()),
                         at("2026-01-06T12:00:00Z"));
        if (s.withHeld)
            model.setHeld({held(uuid(1)), held(uuid(2), QStringLiteral("Edit"))});
        AwarenessContentView::Inputs in;
        // Handed over only after finish() and setHeld() have run, so the view is built from the
        // completed state.
        in.model = model;
        // The same instant as the finish above, so the result has an age of zero whatever the real
        // clock says.
        in.now = at("2026-01-06T12:00:00Z");
        in.isFresh = true;
        in.isExpanded = s.expanded;
        in.hideDetails = s.hideDetails;
        AwarenessContentView view(in, {});
        view.resize(view.sizeHint());
        view.show();
        view.activateWindow();
        // A fatal failure here leaves the whole test, so the states after this one are not tried.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        QCoreApplication::processEvents();
        const QStringList problems = a11ytest::problems(&view);
        EXPECT_EQ(problems, QStringList()) << lines(problems);
        const QStringList rings = a11ytest::focusRingProblems(&view);
        EXPECT_EQ(rings, QStringList()) << lines(rings);
        const QList<QWidget *> stops = a11ytest::focusStops(&view);
        ASSERT_FALSE(stops.isEmpty());
        EXPECT_EQ(a11ytest::tabOrder(&view, stops.first()).size(), stops.size());
        EXPECT_FALSE(a11ytest::namesWithRole(&view, QAccessible::Button).isEmpty());
    }
}

// The awareness stages: the closed strip is one button; the peek's card and its pills are
// reached by Tab.
TEST(AwarenessAccessibility, NotchStagesReadAsTheirParts) {
    OverbrowModel model;
    AwarenessNotchClosedStrip strip(model, 3, [] {});
    strip.resize(strip.sizeHint());
    strip.show();
    const QList<a11ytest::Element> elements = a11ytest::walk(&strip);
    // Exactly one element means that nothing inside the strip is read on its own. The assertion is
    // fatal because first() needs an element.
    ASSERT_EQ(elements.size(), 1);
    EXPECT_EQ(elements.first().role, QAccessible::Button);
    EXPECT_EQ(elements.first().name, strip.strip().accessibilityLabel());

    NotchAwarenessPeekContent content{NotchAwarenessPeekContent::Approval{held(uuid(1)), 2}};
    AwarenessNotchPeekStack peek(model, content, false, {}, {});
    peek.resize(420, 300);
    peek.show();
    peek.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&peek));
    QCoreApplication::processEvents();
    EXPECT_EQ(a11ytest::problems(&peek), QStringList()) << lines(a11ytest::problems(&peek));
    const QList<QWidget *> stops = a11ytest::focusStops(&peek);
    QStringList names;
    for (QWidget *w : stops)
        names << w->accessibleName();
    // Compares the complete list, so a further stop, a missing one or the reverse order fails.
    EXPECT_EQ(names, QStringList({"Allow once", "Deny"}));
    EXPECT_EQ(a11ytest::focusRingProblems(&peek), QStringList());
}

} // namespace
