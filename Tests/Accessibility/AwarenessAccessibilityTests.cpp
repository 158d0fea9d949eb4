#include "AccessibilityAudit.h"
#include "Awareness/AwarenessTestSupport.h"

#include "Overbrow/Awareness/AwarenessActivityView.h"
#include "Overbrow/Awareness/AwarenessHost.h"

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
    rig.approvals->now = {held(uuid(1)), held(uuid(2), QStringLiteral("Edit"))};
    auto host = std::make_shared<AwarenessHost>(
        rig.make(), AwarenessSettings(rig.defaults),
        [&]() -> AwarenessDeciding & { return decider; }, [](const MainRoute &) {});
    std::unique_ptr<AwarenessActivityView> view(host->makeActivityView({}, {}));
    view->resize(420, 500);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    const QStringList problems = a11ytest::problems(view.get());
    EXPECT_EQ(problems, QStringList()) << lines(problems);
    const QList<QWidget *> stops = a11ytest::focusStops(view.get());
    ASSERT_FALSE(stops.isEmpty());
    const QStringList order = a11ytest::tabOrder(view.get(), stops.first());
    EXPECT_EQ(order.size(), stops.size()) << lines(order);
    const QStringList back = a11ytest::readingOrderProblems(view.get());
    EXPECT_EQ(back, QStringList()) << lines(back);
    const QStringList rings = a11ytest::focusRingProblems(view.get());
    EXPECT_EQ(rings, QStringList()) << lines(rings);
}

} // namespace
