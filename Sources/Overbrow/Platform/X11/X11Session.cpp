/*
 * Judges by environment variables alone, without connecting; either sign of Wayland outweighs a
 * set DISPLAY.
 */
#include "Overbrow/Platform/X11/X11Session.h"

#include <QtGlobal>

namespace overbrow {

bool x11SessionAvailable() {
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland");
    return !wayland && qEnvironmentVariableIsSet("DISPLAY");
}

} // namespace overbrow
