/*
 * Turns a screen's metrics into the frames of the notch panel and its closed, peek and open
 * stages. resolvedScreen picks one snapshot from a list; compute takes a snapshot and a preset,
 * sizes each stage and hangs it from the screen's top edge; withOpenHeight and withPeekHeight
 * derive copies whose panel follows the new stage height. The hit tests work on a plain rectangle
 * and the notch's bottom edge, without a layout. The only lasting data are the two constant
 * presets, built on first use.
 */
#include "Overbrow/Design/NotchGeometry.h"

#include <algorithm>
#include <limits>

namespace overbrow {

namespace {

// The shadow room below the panel is the same in both presets.
constexpr double kShadowPaddingHeight = 28;
// Below this the open stage is never capped (the legacy preset's open height).
constexpr double kLeastOpenCap = 210;
constexpr double kOpenCapFraction = 0.7;
constexpr double kMaxBar = 40;

// A frame of the given size hanging from the screen's top, centred on the notch and kept
// inside the visible frame (the right edge wins when it is too wide).
ScreenRect hang(double width, double height, const ScreenRect &screen, const ScreenRect &notch,
                const ScreenRect &visible) {
    const double centred = notch.midX() - width / 2;
    // The order of min and max matters, and std::clamp would be undefined when the frame is wider
    // than the visible area. With 100 to 500 visible and a width of 500, max gives at least 100,
    // then min gives 0: the frame ends at 500 and overhangs on the left.
    const double x = std::min(std::max(centred, visible.minX()), visible.maxX() - width);
    // The top comes from the whole screen, not the visible frame, so the stages cover the menu
    // bar's band.
    return {x, screen.maxY() - height, width, height};
}

// The same rectangle with a new height, its top kept.
ScreenRect withHeight(const ScreenRect &rect, double height) {
    // y is the bottom edge, so it has to move for the top to stay: y 868 and height 32 become y
    // 690 at height 210, both ending at 900.
    return {rect.x, rect.maxY() - height, rect.width, height};
}

} // namespace

bool NotchScreenSnapshot::hasHardwareNotch() const {
    return safeAreaTop > 0 && auxiliaryLeft.has_value() && auxiliaryRight.has_value();
}

ScreenRect NotchScreenSnapshot::notchRect() const {
    if (hasHardwareNotch()) {
        const double gap = auxiliaryRight->minX() - auxiliaryLeft->maxX();
        // Auxiliary areas that touch or overlap leave no usable gap, so the virtual notch below
        // stands in for the measured one.
        if (gap > 1)
            return {auxiliaryLeft->maxX(), frame.maxY() - safeAreaTop, gap, safeAreaTop};
    }
    const NotchDimensions &d = NotchDimensions::recovered();
    return {frame.midX() - d.virtualNotchWidth / 2, frame.maxY() - d.virtualNotchHeight,
            d.virtualNotchWidth, d.virtualNotchHeight};
}

double NotchScreenSnapshot::menuBarHeight() const {
    return frame.maxY() - visibleFrame.maxY();
}

double NotchScreenSnapshot::barClamp() const {
    // Bounds a bar height that comes out negative when the visible frame reaches above the
    // screen's frame, or very large when much of the top is reserved.
    return std::clamp(menuBarHeight(), 0.0, kMaxBar);
}

const NotchDimensions &NotchDimensions::awareness() {
    // The values are matched to the fields by position, so reordering the fields of
    // NotchDimensions would silently change both presets.
    static const NotchDimensions d{190, 32, 46, 96, 40, 28, 34, 404, 404};
    return d;
}

const NotchDimensions &NotchDimensions::recovered() {
    static const NotchDimensions d{190, 32, 46, 210, 40, 28, 34, 560, 380};
    return d;
}

// Worked through for awareness() without a camera housing and a 24-point bar: closed is 282 by 64,
// peek 404 by 66, open 404 by 96, and the panel 484 by 152.
NotchLayout NotchLayout::compute(const NotchScreenSnapshot &snapshot, const NotchDimensions &d) {
    const ScreenRect notch = snapshot.notchRect();
    const bool hardware = snapshot.hasHardwareNotch();
    const double w = hardware ? notch.width : d.virtualNotchWidth;
    const double h = hardware ? snapshot.safeAreaTop : d.virtualNotchHeight;
    const double v = d.virtualNotchHeight;
    const double e = d.peekExtraHeight;
    const double bar = snapshot.barClamp();

    const double closedW = std::max(w + 2 * d.closedWing, 2 * bar);
    const double closedH = std::max(2 * v, v + bar);
    const double peekW = std::max(d.peekWidth, w + e);
    const double peekH = std::max(v, bar) + e;
    const double openW = std::max(d.openWidth, w + e);
    const double openH = std::max(d.openHeight, h + e);
    // The panel must hold the largest stage in each direction plus its shadow. Since panel and
    // stages share a top edge, both vertical paddings end up below the stages.
    const double panelW = std::max({closedW, peekW, openW}) + 2 * d.shadowPaddingWidth;
    const double panelH = std::max({closedH, peekH, openH}) + 2 * d.shadowPaddingHeight;

    const ScreenRect &screen = snapshot.frame;
    const ScreenRect &visible = snapshot.visibleFrame;
    NotchLayout layout;
    layout.screenID = snapshot.id;
    layout.panelFrame = hang(panelW, panelH, screen, notch, visible);
    layout.closed = hang(closedW, closedH, screen, notch, visible);
    layout.peek = hang(peekW, peekH, screen, notch, visible);
    layout.open = hang(openW, openH, screen, notch, visible);
    layout.notchRect = notch;
    layout.hasHardwareNotch = hardware;
    layout.visibleFrame = visible;
    return layout;
}

NotchLayout NotchLayout::withOpenHeight(double wanted, double floor) const {
    NotchLayout copy = *this;
    // The floor wins over a smaller wish: wanted 100 with floor 210 gives 210. openHeightCap is
    // not applied here, so a caller that needs the limit applies it to `wanted` first.
    copy.open = withHeight(open, std::max(wanted, floor));
    const double tallest = std::max({closed.height, peek.height, copy.open.height});
    // A layout doesn't keep its preset, hence the shared constant. An open height of 300 above
    // lower stages gives a panel of 356.
    copy.panelFrame = withHeight(panelFrame, tallest + 2 * kShadowPaddingHeight);
    return copy;
}

NotchLayout NotchLayout::withPeekHeight(double height) const {
    NotchLayout copy = *this;
    // The height is taken as given, without a lower bound, and the panel may shrink as well as
    // grow.
    copy.peek = withHeight(peek, height);
    const double tallest = std::max({closed.height, height, open.height});
    copy.panelFrame = withHeight(panelFrame, tallest + 2 * kShadowPaddingHeight);
    return copy;
}

const ScreenRect &NotchLayout::frame(NotchSize size) const {
    switch (size) {
    case NotchSize::closed:
        return closed;
    case NotchSize::peek:
        return peek;
    case NotchSize::open:
        break;
    }
    return open;
}

std::pair<double, double> NotchLayout::contentSize(NotchSize size) const {
    // The closed frame is taller than its content: compute makes it at least 64, while a 38-point
    // notch gives a content height of 38.
    if (size == NotchSize::closed)
        return {closed.width, std::max(notchRect.height, 32.0)};
    const ScreenRect &f = frame(size);
    return {f.width, f.height};
}

double NotchLayout::openHeightCap() const {
    if (visibleFrame.isZero())
        return std::numeric_limits<double>::max();
    // A visible height of 900 allows 630; one of 250 would allow 175 and gets 210 instead.
    return std::max(kLeastOpenCap, kOpenCapFraction * visibleFrame.height);
}

namespace NotchGeometry {

// Tries the wanted screen, then the first with a camera housing, then the one whose visible area
// reaches highest. In the last two cases the returned choice names the screen found, so a caller
// that keeps it gives up the earlier preference.
NotchScreenResolution resolvedScreen(const std::vector<NotchScreenSnapshot> &screens,
                                     const NotchScreenChoice &choice) {
    // With no screens the choice comes back unchanged, so the preference survives until screens
    // are listed again.
    if (screens.empty())
        return {std::nullopt, NotchScreenFallbackStage::none, choice};
    if (choice.screenID) {
        for (std::size_t i = 0; i < screens.size(); ++i) {
            if (screens[i].id == *choice.screenID)
                return {i, NotchScreenFallbackStage::explicitChoice, choice};
        }
    }
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (screens[i].hasHardwareNotch())
            return {i, NotchScreenFallbackStage::notched, NotchScreenChoice::screen(screens[i].id)};
    }
    // Screens may lie entirely below zero, so the search can't start at 0. What counts is the top
    // edge's position, not the screen's height.
    double highest = -std::numeric_limits<double>::infinity();
    for (const NotchScreenSnapshot &s : screens)
        highest = std::max(highest, s.visibleFrame.maxY());
    std::size_t index = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        // Exact comparison works because `highest` was copied from one of these values; on a tie
        // the first screen in the list wins.
        if (screens[i].visibleFrame.maxY() == highest) {
            index = i;
            break;
        }
    }
    return {index, NotchScreenFallbackStage::tallest, NotchScreenChoice::screen(screens[index].id)};
}

std::optional<std::size_t> preferredScreenIndex(const std::vector<NotchScreenSnapshot> &screens,
                                                const NotchScreenChoice &choice) {
    return resolvedScreen(screens, choice).index;
}

} // namespace NotchGeometry

namespace NotchHitRegion {

ScreenRect grownRect(const ScreenRect &hitRect, bool dragActive) {
    const double margin = dragActive ? dragMargin : pointerMargin;
    return hitRect.insetBy(-margin, -margin);
}

bool isInside(const ScreenRect &hitRect, double notchBottom, ScreenPoint mouse, NotchSize size,
              bool dragActive) {
    if (!grownRect(hitRect, dragActive).contains(mouse))
        return false;
    // y grows upwards, so larger values are nearer the screen's top. With the notch's bottom at
    // 868, a closed strip takes 867.6 but not 867.5; the margin below it therefore has no effect.
    return size != NotchSize::closed || mouse.y > notchBottom - 0.5;
}

} // namespace NotchHitRegion

namespace NotchHitTest {

bool isInside(const ScreenRect &hitRect, double notchBottom, ScreenPoint mouse, NotchSize size) {
    // The open stage gives up twice as much at the sides as the others; the height is left alone.
    const double shrink = size == NotchSize::open ? 6 : 3;
    if (!hitRect.insetBy(shrink, 0).contains(mouse))
        return false;
    return size != NotchSize::closed || mouse.y > notchBottom - 0.5;
}

} // namespace NotchHitTest

} // namespace overbrow
