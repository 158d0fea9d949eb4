#pragma once

// What the notch panel needs of the window system beyond Qt: an input region (the panel takes
// pointer events only there and lets them through everywhere else), whether a compositor
// blends translucent windows, and the other application's window that was active before the
// panel took the keyboard, so that it can be given back. Implemented for X11 (also under
// XWayland); elsewhere every operation reports that it is unavailable.

#include <QRegion>

#include <cstdint>
#include <optional>

class QWindow;

namespace overbrow::PanelWindowSystem {

// Sets the window's input region, in its own logical coordinates. False when the window
// system offers no input shapes (the window then takes input everywhere).
bool setInputRegion(QWindow &window, const QRegion &region);

// Whether translucent pixels of this window are blended with what lies below; false when
// unknown.
bool compositorActive(const QWindow &window);

// A window of another process.
struct ForeignWindow {
    std::uint32_t id = 0;
    bool operator==(const ForeignWindow &) const = default;
};

// The active window when it belongs to another process; none when it is ours, when there is
// none or when the window system does not say.
std::optional<ForeignWindow> activeForeignWindow();
// Asks the window manager to activate that window; false when it is gone or unavailable.
bool activate(ForeignWindow window);

} // namespace overbrow::PanelWindowSystem
