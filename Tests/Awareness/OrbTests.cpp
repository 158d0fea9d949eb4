// The orb: moods, poses, the time functions that give each frame, and the view that draws
// them (still under reduced motion, hidden from assistive technologies without a pose).

#include "AwarenessShots.h"

#include "Overbrow/Awareness/CreaturePose.h"
#include "Overbrow/Awareness/Orb.h"
#include "Overbrow/Awareness/OrbView.h"
#include "Overbrow/Platform/ReduceMotion.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

// Covers the orb from its inputs to what is drawn: running and pending counts give a mood and a
// pose, pure functions of time and mood give a frame, and the view shows either the moving frame
// or a still one. Animation needs the view to be shown and reduced motion to be off, both in the
// process-wide switch and in the orb's own model. The pose also decides whether assistive
// technologies see the orb, so the last tests look at accessibility state and size as well as
// motion.
TEST(Orb, MoodAndPoseFromTheCounts) {
    struct Case {
        long long running, pending;
        std::optional<double> audio;
        OrbMood mood;
        CreaturePose pose;
    };
    // Pending requests win over everything, even loud audio, and negative counts behave like 0.
    // Audio affects the pose only, and has to be above 0.2: at 0.2 the pose is still active, at
    // 0.21 it is listen.
    const Case cases[] = {
        {3, 1, std::nullopt, OrbMood::alert, CreaturePose::alert},
        {0, 0, std::nullopt, OrbMood::idle, CreaturePose::idle},
        {-2, -1, std::nullopt, OrbMood::idle, CreaturePose::idle},
        {2, 0, 0.2, OrbMood::active, CreaturePose::active},
        {2, 0, 0.21, OrbMood::active, CreaturePose::listen},
        {0, 1, 0.9, OrbMood::alert, CreaturePose::alert},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << "/" << c.pending);
        EXPECT_EQ(OrbMoods::mood(c.running, c.pending), c.mood);
        EXPECT_EQ(CreaturePoses::choose(c.running, c.pending, c.audio), c.pose);
    }
    // Raw names are matched with their case, so a capital letter gives no pose instead of a near
    // match.
    EXPECT_EQ(CreaturePoses::fromRawValue("Idle"), std::nullopt);
    EXPECT_EQ(CreaturePoses::fromRawValue("listen"), CreaturePose::listen);
}

TEST(Orb, FramesFollowTheClock) {
    // At a multiple of the breath period: no swelling and 0.8 of the glow.
    const OrbFrame start = OrbPose::frame(2.5 * 4000, OrbMood::idle);
    EXPECT_FLOAT_EQ(start.scale, 1);
    EXPECT_NEAR(start.glow, 0.8 * 0.5, 1e-9);
    // At half the idle period: the full breath.
    const OrbFrame half = OrbPose::frame(2.5 * 4000 + 1.25, OrbMood::idle);
    EXPECT_FLOAT_EQ(half.scale, 1.03f);
    // The idle glow thus moves between 0.4 and 0.5 while the scale moves between 1 and 1.03.
    EXPECT_NEAR(half.glow, 0.5, 1e-9);
    // The glint flares at 0.7 s of each 2.8 s cycle and is dark in the second half.
    EXPECT_NEAR(OrbPose::frame(2.8 * 100 + 0.7, OrbMood::alert).glint, 0.25, 1e-9);
    // 2.1 s is half a cycle after the flare at 0.7 s; the glint must rest at 0 there and not swing
    // negative.
    EXPECT_NEAR(OrbPose::frame(2.8 * 100 + 2.1, OrbMood::alert).glint, 0, 1e-12);
    // A period of 0 or less has no phase to compute, so the breath is 0 instead of the result of a
    // division by zero.
    EXPECT_EQ(OrbPose::breath01(12, 0), 0);
    EXPECT_EQ(OrbPose::breath01(12, -1), 0);
    EXPECT_EQ(OrbPose::staticFrame(OrbMood::active), (OrbFrame{1, 0.75, 0}));
    // The clock counts from 1 January 2001, UTC.
    EXPECT_EQ(OrbPose::referenceSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)), 0);

    // The boost adds 0.15 times the level to 1, so 0.5 gives 1 + 0.075. The level is held to 0 to
    // 1 first: 2 counts as 1 and -1 as 0. NaN and no level leave the scale alone.
    EXPECT_DOUBLE_EQ(OrbPose::levelBoost(0.5), 1.075);
    EXPECT_DOUBLE_EQ(OrbPose::levelBoost(2), 1.15);
    EXPECT_DOUBLE_EQ(OrbPose::levelBoost(-1), 1);
    EXPECT_DOUBLE_EQ(OrbPose::levelBoost(std::nan("")), 1);
    EXPECT_DOUBLE_EQ(OrbPose::levelBoost(std::nullopt), 1);
}

TEST(Orb, PalettesAreListedOnceInTheirOrder) {
    QStringList names;
    for (const OrbPalette &palette : OrbPalette::all())
        names << palette.name;
    EXPECT_EQ(names, QStringList({"default", "signature", "rose", "tide", "ember", "frost", "moss",
                                  "violet"}));
    // The list has both a default and a signature entry, yet the default palette must compare
    // equal to signature.
    EXPECT_EQ(OrbPalette::defaultPalette(), OrbPalette::signature());
    EXPECT_EQ(OrbPalette::signature().core, QColor::fromRgbF(0.071f, 0.235f, 0.455f));
}

// The switch is process-wide, so a test that left it on would freeze the orbs of later tests. The
// destructor sets it to off, not to its earlier value, so guards must not be nested.
struct ReduceMotionGuard {
    explicit ReduceMotionGuard(bool on) { ReduceMotion::setEnabled(on); }
    ~ReduceMotionGuard() { ReduceMotion::setEnabled(false); }
};

TEST(Orb, ViewAnimatesOnlyWhileShownAndNotReduced) {
    OrbView orb(28, OrbPalette::signature(), OrbMood::alert, std::nullopt, CreaturePose::alert);
    EXPECT_FALSE(orb.isAnimating());
    orb.show();
    EXPECT_TRUE(orb.isAnimating());
    orb.hide();
    EXPECT_FALSE(orb.isAnimating());
    {
        ReduceMotionGuard reduced(true);
        orb.show();
        EXPECT_TRUE(orb.rendersStatically());
        EXPECT_FALSE(orb.isAnimating());
        // Under reduced motion the time passed in no longer matters; the mood alone picks the
        // frame.
        EXPECT_EQ(orb.frameAt(QDateTime::currentDateTimeUtc()),
                  OrbPose::staticFrame(OrbMood::alert));
        orb.hide();
    }
    // This is the orb's own flag, apart from the process-wide one. Clearing it while the orb is
    // visible must restart the animation without another show().
    orb.model().setReduceMotion(true);
    orb.show();
    EXPECT_FALSE(orb.isAnimating());
    orb.model().setReduceMotion(false);
    EXPECT_TRUE(orb.isAnimating());
}

TEST(Orb, PoseIsItsAccessibleValueAndNoPoseHidesIt) {
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *posed =
        new OrbView(20, OrbPalette::signature(), OrbMood::alert, std::nullopt, CreaturePose::alert);
    auto *bare =
        new OrbView(20, OrbPalette::signature(), OrbMood::idle, std::nullopt, std::nullopt);
    layout->addWidget(posed);
    layout->addWidget(bare);
    window.show();
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(posed);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Value), "alert");
    EXPECT_EQ(a->text(QAccessible::Name), "Agent activity");
    EXPECT_FALSE(a->state().invisible);
    QAccessibleInterface *b = QAccessible::queryAccessibleInterface(bare);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->state().invisible);
    posed->setMood(OrbMood::idle, std::nullopt);
    // Setting a mood without a pose takes the pose away, so an orb that was exposed a moment ago
    // becomes invisible to assistive technologies.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(posed)->state().invisible);
}

TEST(Orb, Shot) {
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    for (const OrbMood mood : OrbMoods::allCases)
        layout->addWidget(
            new OrbView(28, OrbPalette::signature(), mood, std::nullopt, std::nullopt));
    layout->addWidget(
        new OrbView(20, OrbPalette::signature(), OrbMood::active, std::nullopt, std::nullopt));
    awarenesstest::saveShot(&row, "orb-moods");
    // The widget asks for twice the orb's size in both directions: 28 gives 56 by 56.
    EXPECT_EQ(OrbView(28, OrbPalette::signature(), OrbMood::idle, {}, {}).sizeHint(),
              QSize(56, 56));
}

} // namespace
