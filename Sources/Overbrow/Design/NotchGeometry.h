#pragma once

// The geometry of the notch panel: a screen's metrics, the screen the panel keeps to, the two
// dimension presets and the layout of the panel and its three stages. Everything here is a
// value computation. All rectangles are in screen space: points, origin at the bottom left of
// the primary screen, y growing upwards, so the top of a rectangle is its largest y.
// ScreenSpace is the one place that converts to and from Qt's coordinates, whose y
// grows downwards.

#include "Overbrow/Design/NotchSize.h"
#include "Overbrow/Design/ScreenRect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace overbrow {

// One screen's metrics at one moment.
struct NotchScreenSnapshot {
    std::uint32_t id = 0; // the screen's display number; 0 when it gives none
    ScreenRect frame;
    ScreenRect visibleFrame; // less the menu bar and the dock
    double safeAreaTop = 0;  // above 0 only on screens with a camera housing
    std::optional<ScreenRect> auxiliaryLeft;
    std::optional<ScreenRect> auxiliaryRight;

    bool hasHardwareNotch() const;
    ScreenRect notchRect() const;
    double menuBarHeight() const;
    // The menu bar's height clamped to 0…40.
    double barClamp() const;

    bool operator==(const NotchScreenSnapshot &) const = default;
};

// The screen the panel keeps to.
struct NotchScreenChoice {
    std::optional<std::uint32_t> screenID; // none: no preference

    static NotchScreenChoice screen(std::uint32_t id) { return {id}; }
    static NotchScreenChoice defaultChoice() { return {}; }
    bool operator==(const NotchScreenChoice &) const = default;
};

// How a screen was picked.
enum class NotchScreenFallbackStage { explicitChoice, notched, tallest, none };

struct NotchScreenResolution {
    std::optional<std::size_t> index;
    NotchScreenFallbackStage stage = NotchScreenFallbackStage::none;
    NotchScreenChoice choice; // the choice to keep from now on
    bool operator==(const NotchScreenResolution &) const = default;
};

// The constants of a layout.
struct NotchDimensions {
    double virtualNotchWidth = 190;
    double virtualNotchHeight = 32;
    double closedWing = 46;
    double openHeight = 96;
    double shadowPaddingWidth = 40;
    double shadowPaddingHeight = 28;
    double peekExtraHeight = 34;
    double openWidth = 404;
    double peekWidth = 404;

    // The workspace stages' preset and the legacy content's.
    static const NotchDimensions &awareness();
    static const NotchDimensions &recovered();

    bool operator==(const NotchDimensions &) const = default;
};

// The frames of the panel and its three stages on one screen.
struct NotchLayout {
    std::uint32_t screenID = 0;
    ScreenRect panelFrame;
    ScreenRect closed;
    ScreenRect peek;
    ScreenRect open;
    ScreenRect notchRect;
    bool hasHardwareNotch = false;
    ScreenRect visibleFrame;

    // Before any screen is known: every rectangle zero.
    static NotchLayout placeholder() { return {}; }
    static NotchLayout compute(const NotchScreenSnapshot &snapshot,
                               const NotchDimensions &dimensions);

    // Copies with a new open or peek height; the panel's height follows, tops stay put.
    NotchLayout withOpenHeight(double wanted, double floor) const;
    NotchLayout withPeekHeight(double height) const;

    const ScreenRect &frame(NotchSize size) const;
    // Width and height of a stage's content; the closed stage is the notch band's height.
    std::pair<double, double> contentSize(NotchSize size) const;
    // The largest open height the screen allows; unbounded without a screen.
    double openHeightCap() const;

    bool operator==(const NotchLayout &) const = default;
};

namespace NotchGeometry {
NotchScreenResolution resolvedScreen(const std::vector<NotchScreenSnapshot> &screens,
                                     const NotchScreenChoice &choice);
std::optional<std::size_t> preferredScreenIndex(const std::vector<NotchScreenSnapshot> &screens,
                                                const NotchScreenChoice &choice);
} // namespace NotchGeometry

namespace NotchHitRegion {
inline constexpr double pointerMargin = 3;
inline constexpr double dragMargin = 34;
// The hit rectangle grown by the margin; for the closed stage only the part above the notch's
// bottom edge counts.
bool isInside(const ScreenRect &hitRect, double notchBottom, ScreenPoint mouse, NotchSize size,
              bool dragActive);
// The grown rectangle itself, the area the panel takes input in.
ScreenRect grownRect(const ScreenRect &hitRect, bool dragActive);
} // namespace NotchHitRegion

namespace NotchHitTest {
// A narrower twin of the hit test, shrunk horizontally.
bool isInside(const ScreenRect &hitRect, double notchBottom, ScreenPoint mouse, NotchSize size);
} // namespace NotchHitTest

} // namespace overbrow
