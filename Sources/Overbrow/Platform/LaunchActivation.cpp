#include "Overbrow/Platform/LaunchActivation.h"

#include "Overbrow/Platform/X11/X11Connection.h"

#include <QRegularExpression>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>

namespace overbrow::LaunchActivation {

namespace {

// Launchers write ids of a few dozen printable characters. The id goes into a message of the
// startup-notification syntax, where blanks, quotes and backslashes have meanings of their
// own: an id with any of them is not taken.
bool usable(const QString &id) {
    if (id.isEmpty() || id.size() > 200)
        return false;
    return std::ranges::all_of(id, [](QChar c) {
        return c.unicode() > 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') &&
               c != QLatin1Char('\\');
    });
}

void sendToRoot(xcb_connection_t *c, xcb_window_t root, std::uint32_t mask,
                const xcb_client_message_event_t &event) {
    xcb_send_event(c, 0, root, mask, reinterpret_cast<const char *>(&event));
}

} // namespace

QString startupIdOfThisLaunch() {
    const QString id = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    return usable(id) ? id : QString();
}

quint32 launchTime(const QString &startupId) {
    static const QRegularExpression time(QStringLiteral("_TIME([0-9]{1,10})$"));
    const QRegularExpressionMatch match = time.match(startupId);
    const qulonglong value = match.hasMatch() ? match.captured(1).toULongLong() : 0;
    return value <= 0xffffffffULL ? quint32(value) : 0;
}

bool completeLaunch(QWindow &window, const QString &startupId) {
    xcb_connection_t *c = X11Connection::ofApplication();
    if (c == nullptr || !usable(startupId))
        return false;
    const xcb_window_t root = X11Connection::rootWindow(c);
    if (root == XCB_NONE)
        return false;
    const auto id = xcb_window_t(window.winId());

    // The click's time becomes the window's last user time and the time of the activation
    // request, which a window manager then takes as the user's own.
    if (const quint32 time = launchTime(startupId)) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id,
                            X11Connection::atom(c, "_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1,
                            &time);
        xcb_client_message_event_t activate{};
        activate.response_type = XCB_CLIENT_MESSAGE;
        activate.format = 32;
        activate.window = id;
        activate.type = X11Connection::atom(c, "_NET_ACTIVE_WINDOW");
        activate.data.data32[0] = 1; // asked by an application
        activate.data.data32[1] = time;
        activate.data.data32[2] = XCB_NONE;
        sendToRoot(c, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   activate);
    }

    // "remove: ID=…" ends the launcher's feedback: twenty bytes a message, the closing NUL
    // included.
    const QByteArray message = QByteArrayLiteral("remove: ID=") + startupId.toLatin1() + '\0';
    const xcb_atom_t first = X11Connection::atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = X11Connection::atom(c, "_NET_STARTUP_INFO");
    for (qsizetype at = 0; at < message.size(); at += 20) {
        xcb_client_message_event_t part{};
        part.response_type = XCB_CLIENT_MESSAGE;
        part.format = 8;
        part.window = id;
        part.type = at == 0 ? first : more;
        std::memcpy(part.data.data8, message.constData() + at,
                    size_t(std::min<qsizetype>(20, message.size() - at)));
        sendToRoot(c, root, XCB_EVENT_MASK_PROPERTY_CHANGE, part);
    }
    xcb_flush(c);
    return true;
}

} // namespace overbrow::LaunchActivation
