#include "Overbrow/Design/MainWindowFrame.h"
#include "Overbrow/Design/NotchGeometry.h"
#include "Overbrow/Design/ScreenSpace.h"

#include <gtest/gtest.h>

#include <limits>

using namespace overbrow;

namespace {

// A screen without a camera housing: its frame and a visible frame that leaves `bar` points
// for the menu bar at the top.
NotchScreenSnapshot plainScreen(std::uint32_t id, ScreenRect frame, double bar) {
    NotchScreenSnapshot s;
    s.id = id;
    s.frame = frame;
    s.visibleFrame = {frame.x, frame.y, frame.width, frame.height - bar};
    return s;
}

// A screen whose camera housing leaves the given gap between the two top areas.
NotchScreenSnapshot notchedScreen(std::uint32_t id, double gap, double safeTop) {
    NotchScreenSnapshot s = plainScreen(id, {0, 0, 1512, 982}, safeTop);
    s.safeAreaTop = safeTop;
    const double left = (1512 - gap) / 2;
    s.auxiliaryLeft = ScreenRect{0, 982 - safeTop, left, safeTop};
    s.auxiliaryRight = ScreenRect{left + gap, 982 - safeTop, 1512 - left - gap, safeTop};
    return s;
}

} // namespace

TEST(NotchLayout, WorkedExampleOnAScreenWithoutNotch) {
    const NotchLayout l =
        NotchLayout::compute(plainScreen(7, {0, 0, 1440, 900}, 25), NotchDimensions::awareness());
    EXPECT_EQ(l.screenID, 7u);
    EXPECT_FALSE(l.hasHardwareNotch);
    EXPECT_EQ(l.notchRect, (ScreenRect{625, 868, 190, 32}));
    EXPECT_EQ(l.closed, (ScreenRect{579, 836, 282, 64}));
    EXPECT_EQ(l.peek, (ScreenRect{518, 834, 404, 66}));
    EXPECT_EQ(l.open, (ScreenRect{518, 804, 404, 96}));
    EXPECT_EQ(l.panelFrame, (ScreenRect{478, 748, 484, 152}));
    EXPECT_EQ(l.visibleFrame, (ScreenRect{0, 0, 1440, 875}));
    EXPECT_EQ(l.contentSize(NotchSize::closed), std::make_pair(282.0, 32.0));
}

TEST(NotchLayout, StagesByMenuBarAndPreset) {
    struct Case {
        const char *name;
        double bar;
        const NotchDimensions &dimensions;
        double closedW, closedH, peekW, peekH, openW, openH;
    };
    const Case cases[] = {
        // A hidden menu bar leaves the bar at 0: 64 and 66 with either preset.
        {"hidden, awareness", 0, NotchDimensions::awareness(), 282, 64, 404, 66, 404, 96},
        {"hidden, recovered", 0, NotchDimensions::recovered(), 282, 64, 380, 66, 560, 210},
        // A menu bar taller than 40 counts as 40.
        {"tall bar", 60, NotchDimensions::awareness(), 282, 72, 404, 74, 404, 96},
    };
    for (const Case &c : cases) {
        const NotchLayout l =
            NotchLayout::compute(plainScreen(1, {0, 0, 1440, 900}, c.bar), c.dimensions);
        EXPECT_EQ(l.closed.width, c.closedW) << c.name;
        EXPECT_EQ(l.closed.height, c.closedH) << c.name;
        EXPECT_EQ(l.peek.width, c.peekW) << c.name;
        EXPECT_EQ(l.peek.height, c.peekH) << c.name;
        EXPECT_EQ(l.open.width, c.openW) << c.name;
        EXPECT_EQ(l.open.height, c.openH) << c.name;
        // Every frame hangs from the top of the screen.
        for (NotchSize size : allNotchSizes)
            EXPECT_EQ(l.frame(size).maxY(), 900) << c.name;
        EXPECT_EQ(l.panelFrame.maxY(), 900) << c.name;
    }
}

TEST(NotchLayout, HardwareNotchAndItsDegenerateGap) {
    const NotchScreenSnapshot real = notchedScreen(2, 200, 37);
    EXPECT_TRUE(real.hasHardwareNotch());
    EXPECT_EQ(real.notchRect(), (ScreenRect{656, 945, 200, 37}));
    const NotchLayout l = NotchLayout::compute(real, NotchDimensions::awareness());
    EXPECT_EQ(l.closed.width, 292);
    EXPECT_EQ(l.open.height, 96); // 37 + 34 below the floor

    // A gap of 1 point still counts as a housing, but the notch is the virtual one, and the
    // layout takes its width from it and its height from the safe area.
    const NotchScreenSnapshot thin = notchedScreen(3, 1, 40);
    EXPECT_TRUE(thin.hasHardwareNotch());
    EXPECT_EQ(thin.notchRect(), (ScreenRect{661, 950, 190, 32}));
    const NotchLayout t = NotchLayout::compute(thin, NotchDimensions::recovered());
    EXPECT_EQ(t.closed.width, 282);
    EXPECT_EQ(t.open.height, 210);
    EXPECT_EQ(NotchLayout::compute(thin, NotchDimensions::awareness()).open.height, 96);
    EXPECT_EQ(t.peek.width, 380);
}

TEST(NotchLayout, FramesStayInsideTheVisibleFrameAndTheRightEdgeWins) {
    // A narrow screen: the 404-wide stages do not fit into 300 points.
    NotchScreenSnapshot s = plainScreen(1, {1000, 0, 300, 600}, 20);
    const NotchLayout l = NotchLayout::compute(s, NotchDimensions::awareness());
    EXPECT_EQ(l.open.maxX(), 1300);
    EXPECT_LT(l.open.minX(), 1000);
    // A notch near the left edge of a wide visible frame is not centred past the edge.
    s = plainScreen(1, {0, 0, 1440, 900}, 25);
    s.visibleFrame.x = 700;
    s.visibleFrame.width = 740;
    EXPECT_EQ(NotchLayout::compute(s, NotchDimensions::awareness()).panelFrame.x, 700);
}

TEST(NotchLayout, MeasuredHeightsKeepTopsAndWidths) {
    const NotchLayout l =
        NotchLayout::compute(plainScreen(1, {0, 0, 1440, 900}, 25), NotchDimensions::awareness());
    const NotchLayout opened = l.withOpenHeight(60, 96);
    EXPECT_EQ(opened.open.height, 96); // the floor wins
    const NotchLayout tall = l.withOpenHeight(300, 96);
    EXPECT_EQ(tall.open, (ScreenRect{518, 600, 404, 300}));
    EXPECT_EQ(tall.panelFrame, (ScreenRect{478, 544, 484, 356}));
    // A peek above the open height makes the panel as tall as the peek plus 56.
    const NotchLayout peek = l.withPeekHeight(150);
    EXPECT_EQ(peek.peek.height, 150);
    EXPECT_EQ(peek.peek.maxY(), 900);
    EXPECT_EQ(peek.panelFrame.height, 206);
    EXPECT_EQ(peek.panelFrame.width, 484);
}

TEST(NotchLayout, OpenHeightCap) {
    EXPECT_EQ(NotchLayout::placeholder().openHeightCap(), std::numeric_limits<double>::max());
    const auto cap = [](double visibleHeight) {
        return NotchLayout::compute(plainScreen(1, {0, 0, 1000, visibleHeight + 25}, 25),
                                    NotchDimensions::awareness())
            .openHeightCap();
    };
    EXPECT_EQ(cap(300), 210);
    EXPECT_DOUBLE_EQ(cap(1000), 700);
}

TEST(NotchScreens, ResolvedScreenFallsBackAndCorrectsTheChoice) {
    const auto low = plainScreen(10, {0, 0, 1000, 800}, 25);
    const auto high = plainScreen(11, {1000, 0, 1000, 1000}, 25);
    const auto highToo = plainScreen(12, {2000, 0, 1000, 1000}, 25);
    const auto notched = notchedScreen(13, 200, 37);
    using Stage = NotchScreenFallbackStage;
    struct Case {
        const char *name;
        std::vector<NotchScreenSnapshot> screens;
        NotchScreenChoice choice;
        NotchScreenResolution expected;
    };
    const Case cases[] = {
        {"empty", {}, NotchScreenChoice::screen(5), {std::nullopt, Stage::none, {5}}},
        {"explicit",
         {low, notched},
         NotchScreenChoice::screen(10),
         {0, Stage::explicitChoice, {10}}},
        {"gone, notched", {low, notched}, NotchScreenChoice::screen(99), {1, Stage::notched, {13}}},
        {"default, tallest first", {low, high, highToo}, {}, {1, Stage::tallest, {11}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NotchGeometry::resolvedScreen(c.screens, c.choice), c.expected) << c.name;
        EXPECT_EQ(NotchGeometry::preferredScreenIndex(c.screens, c.choice), c.expected.index)
            << c.name;
    }
}

TEST(NotchHitTests, MarginsEdgesAndTheClosedBand) {
    const ScreenRect closed{579, 836, 282, 64};
    const double notchBottom = 868;
    struct Case {
        ScreenPoint p;
        NotchSize size;
        bool drag;
        bool inside;
    };
    const Case cases[] = {
        {{580, 880}, NotchSize::closed, false, true},
        {{577, 880}, NotchSize::closed, false, true},    // within the 3-point margin
        {{575, 880}, NotchSize::closed, false, false},   // beyond it
        {{560, 880}, NotchSize::closed, true, true},     // the drag margin is 34
        {{600, 867.6}, NotchSize::closed, false, true},  // above bottom − 0.5
        {{600, 867.5}, NotchSize::closed, false, false}, // half a point below the bottom
        {{600, 840}, NotchSize::peek, false, true},      // peek and open ignore the band
        {{864, 880}, NotchSize::open, false, false},     // the right edge is outside
        {{863.9, 880}, NotchSize::open, false, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NotchHitRegion::isInside(closed, notchBottom, c.p, c.size, c.drag), c.inside)
            << c.p.x << "," << c.p.y;
    // The narrow twin shrinks horizontally: 3 points for closed, 6 for open.
    EXPECT_FALSE(NotchHitTest::isInside(closed, notchBottom, {581, 880}, NotchSize::closed));
    EXPECT_TRUE(NotchHitTest::isInside(closed, notchBottom, {582, 880}, NotchSize::closed));
    EXPECT_FALSE(NotchHitTest::isInside(closed, notchBottom, {584, 880}, NotchSize::open));
}

TEST(ScreenSpaceConversion, FlipsAroundThePrimaryBottom) {
    const ScreenSpace space(900);
    EXPECT_EQ(space.fromQt(QRectF(478, 0, 484, 152)), (ScreenRect{478, 748, 484, 152}));
    EXPECT_EQ(space.toQt(ScreenRect{478, 748, 484, 152}), QRectF(478, 0, 484, 152));
    // A pixel stands for its centre: the top row lies just under the top edge.
    EXPECT_EQ(space.fromQt(QPoint(10, 0)), (ScreenPoint{10.5, 899.5}));
}

TEST(MainWindowFrameClamp, KeepsTheFrameOnTheVisibleArea) {
    const ScreenRect visible{0, 40, 1600, 900};
    struct Case {
        const char *name;
        ScreenRect frame;
        ScreenRect visible;
        ScreenRect expected;
    };
    const Case cases[] = {
        {"right of the screen", {3000, 100, 1200, 800}, visible, {400, 100, 1200, 800}},
        {"left of the screen", {-2000, 100, 1200, 800}, visible, {0, 100, 1200, 800}},
        {"above", {100, 5000, 1200, 800}, visible, {100, 140, 1200, 800}},
        {"below", {100, -900, 1200, 800}, visible, {100, 40, 1200, 800}},
        {"larger than the screen", {50, 50, 3000, 2000}, visible, {0, 40, 1600, 900}},
        {"smaller than the minimum", {10, 60, 600, 400}, visible, {10, 60, 1088, 760}},
        // A visible area below the minimum: the top-right corner wins.
        {"small screen", {0, 0, 1120, 780}, {0, 0, 1000, 700}, {-88, -60, 1088, 760}},
        {"first run at the origin", {0, 0, 1120, 780}, visible, {0, 40, 1120, 780}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MainWindowFrame::clamp(c.frame, c.visible, 1088, 760), c.expected) << c.name;
}
