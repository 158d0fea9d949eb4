#pragma once

namespace overbrow {

// Whether this session's display server is X11 and lets one program observe the input sent
// to others: $DISPLAY is set and the session is not Wayland (whose X server sees only its own
// clients' input, so what is set up there would look installed and never fire).
bool x11SessionAvailable();

} // namespace overbrow
