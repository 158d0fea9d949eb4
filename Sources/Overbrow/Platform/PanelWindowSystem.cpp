/*
 * Talks to the X server over the application's xcb connection to shape a window's pointer input,
 * detect a compositor, and find and reactivate another program's window. The functions keep no
 * state between calls and report false or none without a connection, except that
 * compositorActive() answers true under Wayland before looking for one. activeForeignWindow()
 * yields the id that a caller can later hand to activate().
 */
#include "Overbrow/Platform/PanelWindowSystem.h"

#include "Overbrow/Platform/X11/X11Connection.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace overbrow::PanelWindowSystem {

namespace {

using X11Connection::atom;
using X11Connection::rootWindow;

xcb_connection_t *connection() {
    return X11Connection::ofApplication();
}

// A 32-bit property of one value, or none.
std::optional<std::uint32_t> cardinal(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type) {
    // The length 1 counts 32-bit units, so at most four bytes come back. An absent property, or
    // one of another type, gives a reply without a value, hence the check of format and length
    // below.
    auto cookie = xcb_get_property(c, 0, window, property, type, 0, 1);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr);
    if (reply == nullptr)
        return std::nullopt;
    std::optional<std::uint32_t> value;
    if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

bool hasShapeExtension(xcb_connection_t *c) {
    // This data belongs to the connection's cache and must not be freed, unlike a reply.
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_shape_id);
    return ext != nullptr && ext->present;
}

} // namespace

bool setInputRegion(QWindow &window, const QRegion &region) {
    xcb_connection_t *c = connection();
    if (c == nullptr || !hasShapeExtension(c))
        return false;
    const qreal ratio = window.devicePixelRatio();
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect &r : region) {
        // Edges round outward so that a partly covered device pixel still takes input; the -1 is
        // there because QRect's corner points are inclusive. At ratio 1.5, x 1 and width 2 span
        // 1.5 to 4.5, which gives pixels 1 to 4, a width of 4.
        const QRect device(QPoint(qFloor(r.x() * ratio), qFloor(r.y() * ratio)),
                           QPoint(qCeil((r.x() + r.width()) * ratio) - 1,
                                  qCeil((r.y() + r.height()) * ratio) - 1));
        rectangles.push_back({std::int16_t(device.x()), std::int16_t(device.y()),
                              std::uint16_t(device.width()), std::uint16_t(device.height())});
    }
    // SET replaces the earlier input shape, and an empty region leaves the window without pointer
    // input. No reply is awaited, so true means sent, not applied.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window.winId()), 0, 0, std::uint32_t(rectangles.size()),
                         rectangles.data());
    xcb_flush(c);
    return true;
}

bool compositorActive([[maybe_unused]] const QWindow &window) {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    xcb_connection_t *c = connection();
    if (c == nullptr)
        return false;
    // The compositing manager of screen N owns the selection _NET_WM_CM_SN.
    int number = 0;
    const QByteArray display = qgetenv("DISPLAY");
    // The screen number follows a dot after the last colon: ":0.1" gives 1 and ":0" gives 0, while
    // in "a.b:0" the dot belongs to the host and the number stays 0.
    if (const auto dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        number = display.mid(dot + 1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(number);
    const xcb_atom_t selection = atom(c, name.constData());
    if (selection == XCB_NONE)
        return false;
    auto cookie = xcb_get_selection_owner(c, selection);
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(c, cookie, nullptr);
    if (reply == nullptr)
        return false;
    const bool owned = reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

std::optional<ForeignWindow> activeForeignWindow() {
    xcb_connection_t *c = connection();
    if (c == nullptr)
        return std::nullopt;
    const xcb_window_t root = rootWindow(c);
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    if (root == XCB_NONE || active == XCB_NONE || pidAtom == XCB_NONE)
        return std::nullopt;
    const auto window = cardinal(c, root, active, XCB_ATOM_WINDOW);
    if (!window || *window == XCB_NONE)
        return std::nullopt;
    const auto pid = cardinal(c, *window, pidAtom, XCB_ATOM_CARDINAL);
    // A window that does not state its process counts as foreign.
    if (pid && *pid == std::uint32_t(::getpid()))
        return std::nullopt;
    return ForeignWindow{*window};
}

bool activate(ForeignWindow window) {
    xcb_connection_t *c = connection();
    if (c == nullptr)
        return false;
    // This round trip serves only to find out whether the window still exists; the attributes
    // themselves are not used.
    auto attributes = xcb_get_window_attributes(c, window.id);
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(c, attributes, nullptr);
    if (reply == nullptr)
        return false;
    std::free(reply);
    const xcb_window_t root = rootWindow(c);
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (root == XCB_NONE || active == XCB_NONE)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window.id;
    event.type = active;
    event.data.data32[0] = 2; // the request comes from a pager-like tool, which managers honour
    event.data.data32[1] = XCB_CURRENT_TIME;
    // EWMH wants this request sent to the root window with both substructure masks, so that the
    // window manager receives it. The manager may still decline, so true only means that the
    // request went out.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    return true;
}

} // namespace overbrow::PanelWindowSystem
