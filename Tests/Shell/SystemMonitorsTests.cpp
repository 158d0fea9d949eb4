// The system's event monitors: this application's events through its event filter, and other
// applications' through an X server of the test's own, whose other client (a window made
// here) receives input sent with XTest. The other client must still receive every event.

#include "Overbrow/Platform/SystemEventMonitors.h"
#include "Overbrow/Shell/InteractionClock.h"
#include "Overbrow/Shell/NotchInteraction.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Shell/PanelController.h"

#include "ShellTestSupport.h"
#include "Support/Wait.h"
#include "Support/XvfbServer.h"

#include <QLineEdit>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace overbrow;
using testsupport::waitUntil;

namespace {

// Another X client: one window over the whole screen with the keyboard, which records the
// events it receives.
class OtherApp {
public:
    // Either failure, no display or no map event, leaves mapped_ false, so ready() is what a
    // caller checks before using anything else here.
    explicit OtherApp(const std::string &display) {
        display_ = XOpenDisplay(display.c_str());
        if (display_ == nullptr)
            return;
        // The window starts at the screen's origin and is large enough to hold every point the
        // tests move to, the farthest being 400, 300, so their clicks land on it.
        window_ =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1280, 800, 0, 0, 0);
        // StructureNotifyMask brings the MapNotify awaited below; the key and button masks bring
        // what the tests later ask received() about.
        XSelectInput(display_, window_,
                     KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
        XMapRaised(display_, window_);
        XFlush(display_);
        // The wait must come before the focus request: X answers XSetInputFocus on a window that
        // is not yet viewable with an error, and Xlib's default handler for errors ends the
        // program.
        mapped_ = waitUntil([this] { return received(MapNotify, 0); });
        if (mapped_) {
            XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
            // A round trip to the server: when it returns the focus has been dealt with, so the
            // first key a test types already goes to this window.
            XSync(display_, False);
        }
    }
    // Closing the connection also destroys the window on the server.
    ~OtherApp() {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }

    bool ready() const { return mapped_; }
    // X resource identifiers are 32 bits on the wire, so narrowing Xlib's wider Window type loses
    // nothing.
    std::uint32_t window() const { return std::uint32_t(window_); }
    unsigned keycode(KeySym symbol) const { return XKeysymToKeycode(display_, symbol); }

    // Sends a press and its release, so no key stays held for the next one. The events go to
    // whichever window has the focus, not to this one by name. No reply is awaited, hence the
    // flush.
    void type(KeySym symbol) {
        const unsigned code = keycode(symbol);
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 0);
        XFlush(display_);
    }
    // The position is absolute on screen 0, not relative to the pointer or the window.
    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display_, 0, x, y, 0);
        XFlush(display_);
    }
    // The number is the physical button. The server applies the pointer mapping afterwards, so
    // clients may see another number: after swapPrimaryButton(), button 3 arrives as button 1.
    void button(unsigned number, bool down) {
        XTestFakeButtonEvent(display_, number, down ? True : False, 0);
        XFlush(display_);
    }
    // A left-handed pointer: the first and third buttons trade places.
    void swapPrimaryButton() {
        // Button numbers are 8 bits wide, so 256 entries hold any mapping. Entry i gives the
        // logical number of physical button i + 1: swapping entries 0 and 2 turns 1, 2, 3 into 3,
        // 2, 1.
        unsigned char map[256];
        const int count = XGetPointerMapping(display_, map, 256);
        if (count >= 3)
            std::swap(map[0], map[2]);
        XSetPointerMapping(display_, map, count);
        XSync(display_, False);
    }

    // Whether an event of this type (with this key code or button, when not 0) has arrived.
    bool received(int type, unsigned detail) {
        // Moves everything that has come in so far into events_ without blocking, then searches
        // the whole history. Nothing is used up by a match, so an earlier event goes on answering
        // true.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            events_.push_back(event);
        }
        for (const XEvent &e : events_) {
            if (e.type != type)
                continue;
            // XEvent is a union, so the key code or button is read only for a type that has it. A
            // detail other than 0 with any other type never matches.
            if (detail == 0 || (type == KeyPress && e.xkey.keycode == detail) ||
                ((type == ButtonPress || type == ButtonRelease) && e.xbutton.button == detail))
                return true;
        }
        return false;
    }

private:
    Display *display_ = nullptr;
    Window window_ = 0;
    bool mapped_ = false;
    // Grows for the life of the client and is never cleared.
    std::vector<XEvent> events_;
};

// What the global monitors reported, in order.
struct Reports {
    std::vector<MonitoredEvent> events;
    // Compares for equality, so it takes a single kind; several joined with | would not count each
    // of them.
    int count(unsigned kind) const {
        return int(std::count_if(events.begin(), events.end(),
                                 [kind](const MonitoredEvent &e) { return e.kind == kind; }));
    }
};

class X11Monitors : public ::testing::Test {
protected:
    // A skip or a failure here keeps the test body from running, but TearDown() still runs;
    // resetting pointers that are still empty does nothing.
    void SetUp() override {
        if (!server->running())
            GTEST_SKIP() << "no Xvfb here";
        other = std::make_unique<OtherApp>(server->display());
        ASSERT_TRUE(other->ready());
        SystemEventMonitors::Options options;
        options.display = server->display();
        // The flag is tested first, so while it is false the other client is not touched. That
        // matters when a test resets other while the monitors are still alive.
        options.ownsWindow = [this](std::uint32_t window) {
            return focusIsOurs && window == other->window();
        };
        monitors = std::make_unique<SystemEventMonitors>(options);
    }
    void TearDown() override {
        // The monitors go first, because their ownsWindow callback reads other.
        monitors.reset();
        other.reset();
    }
    // Reports from every watch go into the one list, in the order they are called. A refused
    // monitor fails the test but does not stop it, and gives token 0.
    EventMonitors::Token watch(unsigned kinds) {
        const auto token = monitors->addGlobalMonitor(
            kinds, [this](const MonitoredEvent &e) { reports.events.push_back(e); });
        EXPECT_TRUE(token);
        return token.value_or(0);
    }

    // Declared first and so destroyed last, after the client and the monitors that connect to it.
    std::unique_ptr<testsupport::XvfbServer> server = std::make_unique<testsupport::XvfbServer>();
    std::unique_ptr<OtherApp> other;
    std::unique_ptr<SystemEventMonitors> monitors;
    // Set by a test to make the monitors take the other client's window for one of this
    // application's.
    bool focusIsOurs = false;
    Reports reports;
};

} // namespace

TEST_F(X11Monitors, OnlyEscapeIsReportedAndTheOtherApplicationGetsEveryKey) {
    EXPECT_EQ(monitors->globalMonitoring(), GlobalMonitoring::available);
    watch(keyDown);
    watch(mouseMoved);
    for (const KeySym symbol : {XK_a, XK_Return, XK_space, XK_Escape})
        other->type(symbol);
    // Escape is typed last, so a report for any of the three keys before it would already stand in
    // the list when this wait ends.
    ASSERT_TRUE(waitUntil([&] { return reports.count(keyDown) > 0; }));
    ASSERT_EQ(reports.events.size(), 1u); // the keys before Escape were dropped
    EXPECT_EQ(reports.events[0].keyCode, MonitoredEvent::escapeKey);
    for (const KeySym symbol : {XK_a, XK_Return, XK_space, XK_Escape})
        EXPECT_TRUE(waitUntil([&] { return other->received(KeyPress, other->keycode(symbol)); }))
            << symbol;

    // An Escape typed into this application is its local monitors' to answer. The move after
    // it arrives after it.
    focusIsOurs = true;
    other->type(XK_Escape);
    other->moveTo(10, 20);
    // The move marks the end of the wait: once it is reported, the Escape sent before it has been
    // dealt with, and the count of 1 is still the first Escape's.
    ASSERT_TRUE(waitUntil([&] { return reports.count(mouseMoved) > 0; }));
    EXPECT_EQ(reports.count(keyDown), 1);
}

TEST_F(X11Monitors, PointerMovesDragsAndThePrimaryButton) {
    watch(mouseMoved);
    watch(leftMouseDragged);
    watch(leftMouseDown | leftMouseUp);
    other->moveTo(100, 100);
    ASSERT_TRUE(waitUntil([&] { return reports.count(mouseMoved) >= 1; }));
    other->button(1, true);
    other->moveTo(200, 200);
    other->button(1, false);
    other->moveTo(300, 300);
    // Of the three moves sent after the press or before it, the one to 200, 200 is made with the
    // button down and counts as a drag. The moves to 100, 100 and 300, 300 make the two awaited
    // here.
    ASSERT_TRUE(waitUntil([&] { return reports.count(mouseMoved) >= 2; }));
    EXPECT_EQ(reports.count(leftMouseDragged), 1);
    EXPECT_EQ(reports.count(leftMouseDown), 1);
    EXPECT_EQ(reports.count(leftMouseUp), 1);
    // In order: the drag between the button's going down and up.
    std::vector<unsigned> order;
    for (const MonitoredEvent &e : reports.events)
        if (e.kind != mouseMoved)
            order.push_back(e.kind);
    EXPECT_EQ(order, (std::vector<unsigned>{leftMouseDown, leftMouseDragged, leftMouseUp}));
    EXPECT_TRUE(waitUntil([&] { return other->received(ButtonRelease, 1); }));

    // Other buttons are not the primary one, unless the mapping makes them so.
    reports.events.clear();
    other->button(3, true);
    other->button(3, false);
    other->moveTo(310, 310);
    // Nothing is expected from button 3, so the move after it is what shows that its press and
    // release have been passed over.
    ASSERT_TRUE(waitUntil([&] { return reports.count(mouseMoved) >= 1; }));
    EXPECT_EQ(reports.count(leftMouseDown), 0);
    other->swapPrimaryButton();
    other->button(3, true);
    other->button(3, false);
    // The list was cleared above and button 1 is not used again, so this one release can only come
    // from physical button 3 under the new mapping.
    ASSERT_TRUE(waitUntil([&] { return reports.count(leftMouseUp) == 1; }));
    EXPECT_TRUE(waitUntil([&] { return other->received(ButtonPress, 1); }));
}

TEST_F(X11Monitors, RemovedMonitorsStopAskingAndALostServerEndsQuietly) {
    const auto keys = watch(keyDown);
    watch(mouseMoved);
    // Only the key monitor is removed. The move monitor stays, and its report shows that the
    // Escape typed before the move has gone by.
    monitors->removeMonitor(keys);
    other->type(XK_Escape);
    other->moveTo(50, 60);
    ASSERT_TRUE(waitUntil([&] { return reports.count(mouseMoved) >= 1; }));
    EXPECT_EQ(reports.count(keyDown), 0);

    // The server goes away under an open connection: the monitors end without taking the
    // program with them, and say there is no X server now.
    other.reset();
    // The other client has to be closed before this: Xlib's default answer to a lost connection is
    // to exit the program.
    server.reset();
    QCoreApplication::processEvents();
    // Each try runs the event loop, so the monitors have several rounds in which to notice the
    // loss.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return monitors->globalMonitoring() == GlobalMonitoring::noX11;
    }));
}

TEST(X11MonitorsAvailability, WithoutAServerOrWithoutGlobalMonitors) {
    SystemEventMonitors::Options nowhere;
    nowhere.display = "/nonexistent/socket:0";
    SystemEventMonitors absent(nowhere);
    EXPECT_EQ(absent.globalMonitoring(), GlobalMonitoring::noX11);
    // A refused monitor shows as an empty token, not as an error.
    EXPECT_FALSE(absent.addGlobalMonitor(keyDown, [](const MonitoredEvent &) {}));

    // A server without generic events has no XInput 2.
    testsupport::XvfbServer plain({"-extension", "Generic Event Extension"});
    // When this server does not start, only this part is passed over and the checks after it still
    // run.
    if (plain.running()) {
        SystemEventMonitors::Options there;
        there.display = plain.display();
        SystemEventMonitors old(there);
        // The server answers here, so the result differs from noX11, which stands for no
        // connection at all.
        EXPECT_EQ(old.globalMonitoring(), GlobalMonitoring::noXInput2);
    }

    SystemEventMonitors local(SystemEventMonitors::Options::localOnly());
    EXPECT_EQ(local.globalMonitoring(), GlobalMonitoring::noX11);
    // Local monitors need no X server, so one is granted although global monitoring reports noX11.
    EXPECT_TRUE(local.addLocalMonitor(keyDown, [](const MonitoredEvent &) { return false; }));
}

// The whole way: another application's Escape and clicks reach the panel controller through
// the interaction it installs.
TEST_F(X11Monitors, EscapeInAnotherApplicationClosesTheOpenNotch) {
    shelltest::FakeService service;
    TarnwickViewerStore store(service.client(), UserDefaults::standard());
    TarnwickAgentService agents(UserDefaults::standard(), shelltest::QuietAgentIO().io());
    WorkUI ui(false);
    PanelEnvironment env = shelltest::stillPanelEnvironment();
    env.clock = [] { return InteractionClock::now(); };
    // A plain pointer: the fixture keeps ownership. The panel is local to the test and is gone
    // before TearDown() resets the monitors.
    env.monitors = monitors.get();
    PanelController panel(
        store, agents, ui, [] {}, {}, env);
    panel.show();
    EXPECT_EQ(panel.interaction().globalMonitoring(), GlobalMonitoring::available);
    ASSERT_TRUE(panel.openFromSharedEntryPoint());
    // The panel must be open first, or the wait for closed below would pass without any Escape.
    ASSERT_EQ(panel.model().size(), NotchSize::open);

    other->type(XK_a);
    other->type(XK_Escape);
    ASSERT_TRUE(waitUntil([&] { return panel.model().size() == NotchSize::closed; }));
    EXPECT_TRUE(waitUntil([&] { return other->received(KeyPress, other->keycode(XK_Escape)); }));
    // No wait is needed: this key was sent before Escape on the same connection, so it was
    // recorded by the time Escape was found.
    EXPECT_TRUE(other->received(KeyPress, other->keycode(XK_a)));
}

TEST_F(X11Monitors, ClicksAndMovesElsewhereReachTheDelegate) {
    struct Delegate : NotchInteractionDelegate {
        // Each entry is d for down or u for up, with the time the interaction passed along.
        std::vector<std::pair<char, double>> buttons;
        int moves = 0;
        int escapes = 0;
        void notchPointerMoved() override { ++moves; }
        bool notchPointerOverOpenPanel() override { return false; }
        void notchMouseDown(double at) override { buttons.push_back({'d', at}); }
        void notchMouseUp(double at) override { buttons.push_back({'u', at}); }
        // The comma counts the call and then returns true.
        bool notchEscape() override { return ++escapes, true; }
        bool notchEscapeConsumedByContent() override { return false; }
        bool notchReturnPressed() override { return false; }
        bool notchOwnsWindow(const QObject *) override { return false; }
    } delegate;
    NotchInteraction interaction(&delegate, *monitors);
    interaction.install();
    ASSERT_EQ(interaction.monitorCount(), 8u);

    // The two clock readings enclose the click, so the checks below hold only if the times passed
    // on come from the same clock: before, down, up, after, where neighbours may be equal.
    const double before = InteractionClock::now();
    other->moveTo(400, 300);
    ASSERT_TRUE(waitUntil([&] { return delegate.moves >= 1; }));
    other->button(1, true);
    other->button(1, false);
    ASSERT_TRUE(waitUntil([&] { return delegate.buttons.size() == 2; }));
    const double after = InteractionClock::now();
    EXPECT_EQ(delegate.buttons[0].first, 'd');
    EXPECT_EQ(delegate.buttons[1].first, 'u');
    EXPECT_GE(delegate.buttons[0].second, before);
    EXPECT_LE(delegate.buttons[0].second, delegate.buttons[1].second);
    EXPECT_LE(delegate.buttons[1].second, after);
    EXPECT_TRUE(waitUntil([&] { return other->received(ButtonRelease, 1); }));
    EXPECT_EQ(delegate.escapes, 0);

    // After stop() the Escape must still reach the other client. Its arrival there, and one more
    // run of the event loop, give a late report the chance to show up before the count is checked.
    interaction.stop();
    other->type(XK_Escape);
    EXPECT_TRUE(waitUntil([&] { return other->received(KeyPress, other->keycode(XK_Escape)); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.escapes, 0);
}

// ---- this application's own events, through the event filter

namespace {

// A field that counts the keys it receives, modifier keys aside.
class KeyCounter : public QLineEdit {
public:
    std::vector<int> keys;

protected:
    // QTest sends a modifier as a key press of its own, so Control with Return would otherwise be
    // recorded as two keys.
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift)
            keys.push_back(event->key());
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

TEST(LocalMonitors, OneCallPerPressForEscapeAndReturnOnly) {
    SystemEventMonitors monitors(SystemEventMonitors::Options::localOnly());
    std::vector<std::uint16_t> seen;
    bool swallow = false;
    // The return value decides whether the event goes on: true keeps it from the field, false lets
    // it through.
    const auto token = monitors.addLocalMonitor(keyDown, [&](const MonitoredEvent &e) {
        seen.push_back(e.keyCode);
        return swallow;
    });
    ASSERT_TRUE(token);
    KeyCounter field;
    field.show();

    QTest::keyClick(&field, Qt::Key_A);
    QTest::keyClick(&field, Qt::Key_Return, Qt::ControlModifier); // modifiers are not looked at
    QTest::keyClick(&field, Qt::Key_Escape, Qt::ShiftModifier);
    // A is missing because the monitor is called for Return and Escape only, yet the field below
    // gets all three. Comparing whole lists also catches a press reported twice.
    EXPECT_EQ(seen,
              (std::vector<std::uint16_t>{MonitoredEvent::returnKey, MonitoredEvent::escapeKey}));
    EXPECT_EQ(field.keys, (std::vector<int>{Qt::Key_A, Qt::Key_Return, Qt::Key_Escape}));

    swallow = true;
    QTest::keyClick(&field, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_Escape);
    // Two more calls on top of the first two, while the field stays at its three keys.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(field.keys.size(), 3u); // both swallowed

    monitors.removeMonitor(*token);
    QTest::keyClick(&field, Qt::Key_Escape);
    // With the monitor removed, swallow is still true but nobody asks for it: the count stays at 4
    // and the field gets its fourth key.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(field.keys.size(), 4u);
}

TEST(LocalMonitors, MovesDragsAndLeftUps) {
    SystemEventMonitors monitors(SystemEventMonitors::Options::localOnly());
    std::vector<unsigned> seen;
    // One monitor can watch several kinds joined with |, while each report is compared with a
    // single kind below.
    monitors.addLocalMonitor(mouseMoved | leftMouseDragged | leftMouseUp,
                             [&](const MonitoredEvent &e) {
                                 seen.push_back(e.kind);
                                 return false;
                             });
    QWidget area;
    // Without tracking, Qt gives a widget mouse moves only while a button is held.
    area.setMouseTracking(true);
    area.resize(200, 200);
    area.show();
    QTest::mouseMove(&area, QPoint(10, 10));
    QTest::mousePress(&area, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(&area, QPoint(30, 30));
    QTest::mouseRelease(&area, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseClick(&area, Qt::RightButton, {}, QPoint(30, 30));
    ASSERT_FALSE(seen.empty());
    // The right click comes last, so a left release at the end of the list, and only one in all,
    // shows that the right button's release was not reported.
    EXPECT_EQ(seen.back(), unsigned(leftMouseUp));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), unsigned(leftMouseUp)), 1);
    EXPECT_NE(std::find(seen.begin(), seen.end(), unsigned(mouseMoved)), seen.end());
}
