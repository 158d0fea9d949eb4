#pragma once

// The application's own connection to the X server, as Qt's X11 platform opened it, and what
// the platform code asks of it most: the root window and atoms.

#include <xcb/xcb.h>

namespace overbrow::X11Connection {

// Null on any platform but Qt's X11 one.
xcb_connection_t *ofApplication();
// The first screen's root window; XCB_NONE when the server lists no screen.
xcb_window_t rootWindow(xcb_connection_t *c);
// The atom of that name; XCB_NONE when the server does not answer.
xcb_atom_t atom(xcb_connection_t *c, const char *name);

} // namespace overbrow::X11Connection
