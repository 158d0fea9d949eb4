#pragma once

// Window geometry shared by the Work window and the desktop main window: the least size and
// the clamp that keeps a frame on its screen.

#include "Overbrow/Design/ScreenRect.h"

namespace overbrow::MainWindowFrame {

inline constexpr double minWidth = 1088;
inline constexpr double minHeight = 760;

// Computed per axis in screen space (y upwards): the size at least the minimum and at most
// the visible area (the minimum wins over a smaller area), then the origin moved inside the
// visible area, its far edge last, so that the top-right corner wins when the frame is too big.
ScreenRect clamp(const ScreenRect &frame, const ScreenRect &visible, double minWidth,
                 double minHeight);

} // namespace overbrow::MainWindowFrame
