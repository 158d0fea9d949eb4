// The awareness stages of the notch panel: the closed strip, the peek stack and the live
// wrappers over a controller and host.

#include "AwarenessShots.h"
#include "AwarenessTestSupport.h"
#include "Support/Wait.h"

#include "Overbrow/Awareness/AwarenessActivityView.h"
#include "Overbrow/Awareness/AwarenessApprovalCard.h"
#include "Overbrow/Awareness/AwarenessContentView.h"
#include "Overbrow/Awareness/AwarenessHost.h"
#include "Overbrow/Awareness/AwarenessRows.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Shell/NotchAwarenessViews.h"
#include "Overbrow/Shell/OverbrowModel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace awarenesstest;

namespace {

// Exercises the notch's awareness widgets at two levels: the closed strip and peek stack built
// directly on a model, then the live closed, peek and open stages built over one shared host.
// Input arrives as published approvals, stored settings or model size changes; results are read
// back from labels, accessible interfaces, recorded routes and model measures. Some updates land
// on a later event-loop turn, so those tests poll or process events before reading. The label
// helper judges visibility relative to the given root, so it skips hidden rows yet still works
// while the root itself is not shown.
QStringList texts(QWidget *root) {
    QStringList out;
    for (LookLabel *l : root->findChildren<LookLabel *>())
        if (l->isVisibleTo(root))
            out << l->text();
    return out;
}

TEST(NotchAwarenessStages, ClosedStripCountsAndGap) {
    OverbrowModel model;
    int opens = 0;
    AwarenessNotchClosedStrip strip(model, 0, [&] { ++opens; });
    EXPECT_EQ(strip.gapSize().height(), 32) << "a notch 0 points high still leaves 32";
    EXPECT_EQ(strip.sizeHint().width(), 92);
    struct Case {
        int count;
        std::optional<QString> text;
    };
    // The cases sit on the edges of the badge rule: 0 gives no text at all rather than "0", 99 is
    // the last count written out, and from 100 on the text stays "99+".
    for (const Case &c : {Case{0, std::nullopt}, Case{7, "7"}, Case{99, "99"}, Case{100, "99+"},
                          Case{250, "99+"}}) {
        strip.setBadgeCount(c.count);
        EXPECT_EQ(strip.strip().countText(), c.text) << c.count;
        // The accessible name has to follow every badge change, so it is compared inside the loop
        // and not just once at the end.
        EXPECT_EQ(strip.accessibleName(), strip.strip().accessibilityLabel());
    }
    strip.show();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&strip);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    // Assistive technologies meet the strip as one button; its inner strip must not turn up as a
    // separate child.
    EXPECT_EQ(iface->childCount(), 0);
    EXPECT_EQ(iface->text(QAccessible::Help), "Open the notch");
    ASSERT_NE(iface->actionInterface(), nullptr);
    EXPECT_TRUE(iface->actionInterface()->actionNames().contains("Open notch"));
    // The named action and the standard press action must both reach the same callback, which is
    // why two calls give a count of 2.
    iface->actionInterface()->doAction("Open notch");
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opens, 2);
}

TEST(NotchAwarenessStages, PeekStackContentAndHeight) {
    OverbrowModel model;
    // Each content made here holds the same request id, so only the number of requests waiting
    // behind it differs.
    auto approval = [](int more) {
        return NotchAwarenessPeekContent{NotchAwarenessPeekContent::Approval{held(uuid(1)), more}};
    };
    AwarenessNotchPeekStack stack(model, approval(0), false, {}, {});
    stack.resize(400, 300);
    stack.show();
    EXPECT_EQ(stack.bandHeight(), 32);
    EXPECT_EQ(stack.body()->findChildren<AwarenessApprovalCard *>().size(), 1);
    // The measure stays empty until the stack has reported its height, and the dereference below
    // needs it to be filled.
    ASSERT_TRUE(testsupport::waitUntil([&] { return model.peekMeasure().has_value(); }));
    const double one = *model.peekMeasure();
    EXPECT_GT(one, 0);
    int writes = 0;
    // Connected after the first measure has landed, so the counter sees later writes only. The
    // resize then changes the height from 300 to 301 and keeps the width, which leaves the
    // content's own height as it was.
    QObject::connect(&model, &OverbrowModel::peekMeasureChanged, [&] { ++writes; });
    stack.resize(400, 301);
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 0) << "the same height is not written again";

    stack.setContent(approval(1), false);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return texts(stack.body()).contains("1 more request waiting"); }));
    // With 1 waiting the text is singular, with 4 plural; both are checked because the wording
    // depends on the count.
    stack.setContent(approval(4), false);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return texts(stack.body()).contains("4 more requests waiting"); }));
    // Plain text is the other kind of content, so this replaces the approval card in the same
    // stack instead of updating it.
    stack.setContent(NotchAwarenessPeekContent{QStringLiteral("Running")}, false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return texts(stack.body()).contains("Running"); }));
    EXPECT_TRUE(texts(stack.body()).contains("tarnwick"));
}

// Member order matters: members are destroyed in reverse, so the rig gives up its host before the
// decider and route list that the host's callbacks use. Those callbacks capture this object's
// address, so it must not be copied or moved.
struct HostRig {
    ControllerRig rig;
    FakeDecider decider;
    std::vector<MainRoute> opened;
    std::shared_ptr<AwarenessHost> host;
    HostRig() {
        // The settings are built over the rig's defaults, the same store the tests write to
        // through their own AwarenessSettings objects.
        host = std::make_shared<AwarenessHost>(
            rig.make(), AwarenessSettings(rig.defaults),
            [this]() -> AwarenessDeciding & { return decider; },
            [this](const MainRoute &route) { opened.push_back(route); });
    }
};

TEST(NotchAwarenessStages, PeekLiveReviewsInPrivacyAndDismisses) {
    HostRig h;
    // Privacy is stored and the request published before the stages exist, so the very first card
    // is already built with details hidden.
    AwarenessSettings(h.rig.defaults).setHideDetails(true);
    h.rig.approvals->publish({held(uuid(5))});
    OverbrowModel model;
    int escapes = 0;
    model.onEscape = [&] { ++escapes; };
    AwarenessNotchStages stages = AwarenessNotchLive::stages(model, h.host);
    // The stages come as raw pointers, and the test owns all three. They are declared after the
    // model and the host rig, and so are destroyed before them.
    std::unique_ptr<QWidget> closed(stages.closed), peek(stages.peek), open(stages.open);
    auto *live = qobject_cast<AwarenessNotchPeekLive *>(peek.get());
    ASSERT_NE(live, nullptr);
    // The card may appear on a later turn; taking the first element of an empty list below would
    // be invalid.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !live->stack()->body()->findChildren<AwarenessApprovalCard *>().isEmpty(); }));
    AwarenessApprovalCard *card =
        live->stack()->body()->findChildren<AwarenessApprovalCard *>().first();
    ASSERT_EQ(card->pills().first()->title(), "Review in Tarnwick");
    card->pills().first()->click();
    // One click has two effects: it opens the route of exactly this held request, and it runs the
    // model's escape handler once to dismiss the peek.
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_EQ(h.opened[0], MainRoute::heldRequest(uuid(5).toStdString()));
    EXPECT_EQ(escapes, 1);
    // The closed stage was never shown, yet its badge already counts the one published request.
    EXPECT_EQ(qobject_cast<AwarenessNotchClosedLive *>(closed.get())->strip()->strip().badgeCount,
              1);
}

TEST(NotchAwarenessStages, EachShowingReadsThePrivacySwitchAfresh) {
    HostRig h;
    h.rig.approvals->publish({held(uuid(5), "Bash", QString("cat ~/.netrc"))});
    OverbrowModel model;
    AwarenessNotchStages stages = AwarenessNotchLive::stages(model, h.host);
    std::unique_ptr<QWidget> closed(stages.closed), peek(stages.peek), open(stages.open);
    auto *live = qobject_cast<AwarenessNotchPeekLive *>(peek.get());
    ASSERT_NE(live, nullptr);
    live->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return texts(live).contains("cat ~/.netrc"); }));

    // Privacy mode switched on elsewhere (the open stage's menu) while nothing else changed.
    live->hide();
    // Written through a separate settings object while the peek is hidden, so the next showing has
    // to read the store again to notice it.
    AwarenessSettings(h.rig.defaults).setHideDetails(true);
    live->show();
    QCoreApplication::processEvents(); // the new card's widgets show on the next turn
    EXPECT_TRUE(texts(live).contains("Command hidden (privacy mode)"));
    EXPECT_FALSE(texts(live).contains("cat ~/.netrc"));

    // The open stage opened again starts collapsed, with the stored switch.
    auto *activity = open->findChild<AwarenessActivityView *>();
    ASSERT_NE(activity, nullptr);
    AwarenessSettings(h.rig.defaults).setHideDetails(false);
    open->show();
    // Takes the first button found in the content as the one that expands it; a button placed
    // ahead of it would break this step.
    activity->content()->findChild<QAbstractButton *>()->click();
    ASSERT_TRUE(activity->isExpanded());
    EXPECT_FALSE(activity->hideDetails());
    open->hide();
    AwarenessSettings(h.rig.defaults).setHideDetails(true);
    open->show();
    // Checked with no event processing in between: both the collapse and the fresh privacy value
    // must be in place when show() returns.
    EXPECT_FALSE(activity->isExpanded());
    EXPECT_TRUE(activity->hideDetails());
}

TEST(NotchAwarenessStages, OpenLiveRefreshesOnEachOpening) {
    HostRig h;
    OverbrowModel model;
    AwarenessNotchStages stages = AwarenessNotchLive::stages(model, h.host);
    std::unique_ptr<QWidget> closed(stages.closed), peek(stages.peek), open(stages.open);
    // Taken after the stages are built, so fetches made during construction do not count.
    const auto reads = h.rig.fetcher->calls.size();
    model.setSize(NotchSize::peek);
    EXPECT_EQ(h.rig.fetcher->calls.size(), reads);
    model.setSize(NotchSize::open);
    // The open widget has not been shown yet, so the refresh follows the model's size and not the
    // widget's visibility.
    EXPECT_EQ(h.rig.fetcher->calls.size(), reads + 1);
    model.setSize(NotchSize::closed);
    model.setSize(NotchSize::open);
    // Closing adds no fetch and reopening adds one, so the total moves from one to two.
    EXPECT_EQ(h.rig.fetcher->calls.size(), reads + 2);

    // The activity view's height lands in the open measure on a later turn.
    open->resize(420, 500);
    open->show();
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return model.openMeasure().pageIdealHeight.has_value(); }));
    EXPECT_GT(*model.openMeasure().pageIdealHeight, 0);
}

TEST(NotchAwarenessStages, Shots) {
    HostRig h;
    h.rig.approvals->publish({held(uuid(1)), held(uuid(2), "Edit", QString("src/main.cpp"))});
    OverbrowModel model;
    AwarenessNotchStages stages = AwarenessNotchLive::stages(model, h.host);
    std::unique_ptr<QWidget> closed(stages.closed), peek(stages.peek), open(stages.open);
    // Takes the larger value in each dimension: a hint 92 wide grows to 200, while one wider than
    // 200 is kept.
    closed->resize(closed->sizeHint().expandedTo(QSize(200, 32)));
    awarenesstest::saveShot(closed.get(), "awareness-notch-closed");
    peek->resize(420, 260);
    awarenesstest::saveShot(peek.get(), "awareness-notch-peek");
}

} // namespace
