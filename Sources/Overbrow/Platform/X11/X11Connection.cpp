/*
 * Borrows Qt's own xcb connection and answers two small lookups on a connection the caller passes
 * in; nothing is kept between calls.
 */
#include "Overbrow/Platform/X11/X11Connection.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace overbrow::X11Connection {

xcb_connection_t *ofApplication() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *c) {
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem > 0 ? it.data->root : XCB_NONE;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    // The 0 asks the server to create the atom if the name is new. The reply is heap memory the
    // caller must free, so the atom is copied out first.
    auto cookie = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (reply == nullptr)
        return XCB_NONE;
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

} // namespace overbrow::X11Connection
