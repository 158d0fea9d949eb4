/*
 * Checks the two halves of finishing a launch: reading the startup id a launcher left in the
 * environment, and telling the desktop that the window is up. For the second, a watcher on its own
 * X connection listens at the root window while the application sends its messages. Its getters
 * show only what earlier calls of read() have collected, so the test calls read() repeatedly until
 * both messages are there.
 */
#include "Overbrow/Platform/LaunchActivation.h"
#include "Overbrow/Platform/X11/X11Connection.h"

#include "Support/Wait.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace overbrow;
using testsupport::waitUntil;

namespace {

// Another X client that watches the root window as a launcher and a window manager do: it
// collects the startup-notification messages and the activation requests sent there.
class RootWatcher {
public:
    RootWatcher() {
        // A null name means the DISPLAY variable, which puts the watcher on the same server as the
        // application.
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        // An event sent to the root reaches the clients that selected one of the masks it was sent
        // with. Startup messages go out under the property mask, activation requests under the
        // substructure masks. Substructure redirect is left out, as only one client at a time may
        // select it.
        const std::uint32_t mask =
            XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        // A round trip: the mask holds before anything is sent.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        begin_ = X11Connection::atom(c_, "_NET_STARTUP_INFO_BEGIN");
        more_ = X11Connection::atom(c_, "_NET_STARTUP_INFO");
        active_ = X11Connection::atom(c_, "_NET_ACTIVE_WINDOW");
    }
    ~RootWatcher() { xcb_disconnect(c_); }

    // The root is set only after the connection succeeded, so it doubles as the sign of success.
    bool ready() const { return root_ != XCB_NONE; }

    // Reads what has come so far.
    void read() {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c_)) {
            // The top bit marks events sent by another client. A client message has type 33 and
            // arrives here as 161; masking with 0x7f gives 33 again.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                // A continuation counts only once a beginning was seen. Each part adds all its 20
                // bytes, including any padding after the closing NUL, which message() cuts off.
                if (message->type == begin_ || (message->type == more_ && !message_.isEmpty()))
                    message_.append(reinterpret_cast<const char *>(message->data.data8), 20);
                if (message->type == active_) {
                    activeWindow_ = message->window;
                    // By the window manager conventions the first word tells who asks, 1 being an
                    // ordinary application, and the second is the time of the user's action.
                    activeSource_ = message->data.data32[0];
                    activeTime_ = message->data.data32[1];
                }
            }
            std::free(event);
        }
    }
    // The startup-notification message, once its closing NUL came.
    QByteArray message() const {
        const qsizetype end = message_.indexOf('\0');
        return end < 0 ? QByteArray() : message_.left(end);
    }
    std::uint32_t activeWindow() const { return activeWindow_; }
    std::uint32_t activeSource() const { return activeSource_; }
    std::uint32_t activeTime() const { return activeTime_; }

    // A window's _NET_WM_USER_TIME.
    std::uint32_t userTime(std::uint32_t window) {
        // Asks for at most one 32-bit unit. A property that is not set comes back with format 0,
        // fails the check below and gives 0.
        auto cookie = xcb_get_property(c_, 0, window, X11Connection::atom(c_, "_NET_WM_USER_TIME"),
                                       XCB_ATOM_CARDINAL, 0, 1);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(c_, cookie, nullptr);
        std::uint32_t time = 0;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
            time = *static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
        std::free(reply);
        return time;
    }

private:
    xcb_connection_t *c_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t begin_ = XCB_NONE, more_ = XCB_NONE, active_ = XCB_NONE;
    QByteArray message_;
    std::uint32_t activeWindow_ = 0, activeSource_ = 0, activeTime_ = 0;
};

} // namespace

TEST(LaunchActivation, EndsTheLaunchFeedbackAndAsksForActivationAtTheClicksTime) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X server of the tests' own";
    RootWatcher watcher;
    ASSERT_TRUE(watcher.ready());
    QWidget window;
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle()->isExposed(); }));

    // An id longer than one message, so that it comes in parts.
    const QString id = QStringLiteral("xfce4-appfinder-1234-host-overbrow-3_TIME4242");
    // "remove: ID=" has 11 bytes and the id 45, so with the closing NUL 57 bytes are sent, which
    // takes three messages of 20.
    ASSERT_TRUE(LaunchActivation::completeLaunch(*window.windowHandle(), id));
    // A nonzero time serves as the sign that the activation request came, which works because the
    // id carries 4242. The two messages are awaited together, so their order does not matter.
    ASSERT_TRUE(waitUntil([&] {
        watcher.read();
        return !watcher.message().isEmpty() && watcher.activeTime() != 0;
    }));
    EXPECT_EQ(watcher.message(), "remove: ID=" + id.toLatin1());
    EXPECT_EQ(watcher.activeWindow(), std::uint32_t(window.winId()));
    EXPECT_EQ(watcher.activeSource(), 1u);
    EXPECT_EQ(watcher.activeTime(), 4242u);
    // The same time must also stand on the window itself, not just in the request.
    EXPECT_EQ(watcher.userTime(std::uint32_t(window.winId())), 4242u);
}

TEST(LaunchActivation, TakesOnlyIdsALauncherWrites) {
    // The two results are independent: the id with a blank is refused as a startup id, yet
    // launchTime() still reads 5 from it. A time counts only if digits run to the end and fit 32
    // bits, so "12y" and 99999999999 both give 0.
    const struct {
        const char *id;
        bool usable;
        quint32 time;
    } cases[] = {
        {"gnome-shell-1-host-overbrow-2_TIME77", true, 77},
        {"kwin-launch", true, 0},
        {"x_TIME12y", true, 0},
        {"x_TIME99999999999", true, 0},
        {"with blank_TIME5", false, 5},
        {"with\"quote", false, 0},
        {"with\\backslash", false, 0},
        {"", false, 0},
    };
    // A null array means the variable was not set, as opposed to set but empty; the end of the
    // test restores either state.
    const QByteArray saved = qgetenv("DESKTOP_STARTUP_ID");
    for (const auto &c : cases) {
        qputenv("DESKTOP_STARTUP_ID", c.id);
        EXPECT_EQ(LaunchActivation::startupIdOfThisLaunch(),
                  c.usable ? QString::fromLatin1(c.id) : QString())
            << c.id;
        EXPECT_EQ(LaunchActivation::launchTime(QString::fromLatin1(c.id)), c.time) << c.id;
    }
    // Every character here is acceptable, so it is the length of 201 alone that gets the id
    // refused.
    qputenv("DESKTOP_STARTUP_ID", QByteArray(201, 'a'));
    EXPECT_EQ(LaunchActivation::startupIdOfThisLaunch(), QString());
    if (saved.isNull())
        qunsetenv("DESKTOP_STARTUP_ID");
    else
        qputenv("DESKTOP_STARTUP_ID", saved);
    QWindow window;
    // completeLaunch() checks the id it is given too, and reports a refused one by returning
    // false.
    EXPECT_FALSE(LaunchActivation::completeLaunch(window, QStringLiteral("with blank")));
}
