/*
 * Fits a window frame to the visible area by treating each axis alone with the same rule.
 */
#include "Overbrow/Design/MainWindowFrame.h"

#include <algorithm>

namespace overbrow::MainWindowFrame {

namespace {

// One axis: origin and length of the frame against the visible span.
std::pair<double, double> clampAxis(double origin, double length, double visibleMin,
                                    double visibleLength, double least) {
    // With a visible span from 0 to 1000 and a least length of 1088, the size is 1088 and the
    // farthest origin is -88. The far edge then sits at 1000 and the near one hangs out.
    const double size = std::min(std::max(length, least), std::max(visibleLength, least));
    double at = std::max(origin, visibleMin);
    const double farthest = visibleMin + visibleLength - size;
    if (farthest < at)
        at = farthest;
    return {at, size};
}

} // namespace

ScreenRect clamp(const ScreenRect &frame, const ScreenRect &visible, double minWidth,
                 double minHeight) {
    const auto [x, width] = clampAxis(frame.x, frame.width, visible.x, visible.width, minWidth);
    const auto [y, height] = clampAxis(frame.y, frame.height, visible.y, visible.height, minHeight);
    return {x, y, width, height};
}

} // namespace overbrow::MainWindowFrame
