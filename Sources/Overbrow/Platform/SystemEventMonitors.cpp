/*
 * Reports pointer, button and key events to listeners from two sources: X11 raw input for other
 * applications, and a Qt event filter for this one. Global and local monitors share one list and
 * one token counter, and are told apart by which handler is set. Each change to the list adjusts
 * the sources: the raw input's interests are worked out anew from the global monitors, and the
 * filter stays installed only while a local monitor exists. Global handlers just observe, while a
 * local handler that returns true swallows the event.
 */
#include "Overbrow/Platform/SystemEventMonitors.h"

#include "Overbrow/Platform/X11/X11RawInput.h"
#include "Overbrow/Platform/X11/X11Session.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

namespace overbrow {

namespace {

// A drag is motion with the button held, so a monitor of either kind needs the same raw motion
// events.
constexpr unsigned kMoves = mouseMoved | leftMouseDragged;
constexpr unsigned kButtons = leftMouseDown | leftMouseUp;

bool oneOfOurWindows(std::uint32_t window) {
    // Only on xcb are Qt's window ids X11 ids that can be compared with the one given.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    // handle() is tested first because winId() would create a native window for a QWindow that has
    // none yet.
    for (QWindow *own : QGuiApplication::allWindows())
        if (own->handle() != nullptr && std::uint32_t(own->winId()) == window)
            return true;
    return false;
}

// Two keys have codes of their own and the rest become otherKey, including the keypad's Enter,
// which Qt reports as Key_Enter.
std::uint16_t virtualKey(int key) {
    switch (key) {
    case Qt::Key_Escape:
        return MonitoredEvent::escapeKey;
    case Qt::Key_Return:
        return MonitoredEvent::returnKey;
    default:
        return MonitoredEvent::otherKey;
    }
}

} // namespace

QString globalMonitoringText(GlobalMonitoring monitoring) {
    switch (monitoring) {
    case GlobalMonitoring::available:
        return QStringLiteral("Other applications: pointer and Escape observed through XInput 2 "
                              "raw events");
    case GlobalMonitoring::noX11:
        return QStringLiteral("Other applications: not observed (no X11 session)");
    case GlobalMonitoring::noXInput2:
        return QStringLiteral("Other applications: not observed (the X server has no XInput "
                              "2.0)");
    }
    return {};
}

EventMonitors &EventMonitors::system() {
    // Never deleted, so its destructor does not run during static destruction at exit.
    static auto *monitors = new SystemEventMonitors;
    return *monitors;
}

SystemEventMonitors::SystemEventMonitors(Options options, QObject *parent)
    : QObject(parent), options_(std::move(options)) {
    // The same test is later handed to the raw input as ownsFocus, so it must be set before
    // openGlobal() runs.
    if (!options_.ownsWindow)
        options_.ownsWindow = oneOfOurWindows;
}

SystemEventMonitors::~SystemEventMonitors() {
    if (filtering_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

GlobalMonitoring SystemEventMonitors::globalMonitoring() {
    const GlobalMonitoring result = openGlobal();
    // A question alone keeps no connection open.
    updateSelection();
    return result;
}

GlobalMonitoring SystemEventMonitors::openGlobal() {
    // A display named in the options is tried without asking whether there is an X11 session.
    if (!options_.global || (!options_.display && !x11SessionAvailable()))
        return GlobalMonitoring::noX11;
    // The raw input is built once and kept, while open() is called each time for the current
    // state. Its callbacks may hold this because the object owns raw_.
    if (!raw_) {
        raw_ = std::make_unique<X11RawInput>(options_.display);
        raw_->ownsFocus = options_.ownsWindow;
        raw_->moved = [this](bool held) { dispatchGlobal({held ? leftMouseDragged : mouseMoved}); };
        raw_->primaryButton = [this](bool down) {
            dispatchGlobal({down ? leftMouseDown : leftMouseUp});
        };
        raw_->escape = [this] { dispatchGlobal({keyDown, MonitoredEvent::escapeKey}); };
    }
    return raw_->open();
}

std::optional<EventMonitors::Token> SystemEventMonitors::addGlobalMonitor(unsigned kinds,
                                                                          GlobalHandler handler) {
    if (openGlobal() != GlobalMonitoring::available) {
        updateSelection();
        return std::nullopt;
    }
    const Token token = nextToken_++;
    // The monitor joins the list before updateSelection(), which reads its interests from there.
    monitors_.push_back({token, kinds, std::move(handler), {}});
    updateSelection();
    return token;
}

std::optional<EventMonitors::Token> SystemEventMonitors::addLocalMonitor(unsigned kinds,
                                                                         LocalHandler handler) {
    // The filter is installed on the application object, where it sees events for all objects of
    // the main thread; without that object there is nothing to filter.
    if (QCoreApplication::instance() == nullptr)
        return std::nullopt;
    const Token token = nextToken_++;
    monitors_.push_back({token, kinds, {}, std::move(handler)});
    if (!filtering_) {
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
    return token;
}

void SystemEventMonitors::removeMonitor(Token token) {
    const auto found = std::find_if(monitors_.begin(), monitors_.end(),
                                    [token](const Monitor &m) { return m.token == token; });
    // An unknown token is ignored, so removing a monitor twice does no harm.
    if (found == monitors_.end())
        return;
    // Erased first, so that both the interests and the search for remaining local monitors leave
    // it out.
    monitors_.erase(found);
    updateSelection();
    const bool anyLocal = std::any_of(monitors_.begin(), monitors_.end(),
                                      [](const Monitor &m) { return bool(m.local); });
    if (filtering_ && !anyLocal) {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeEventFilter(this);
        filtering_ = false;
    }
}

// Asks the raw input for the union of what the global monitors want. One monitor of mouseMoved and
// another of leftMouseDown and keyDown together switch on motion, buttons and escape.
void SystemEventMonitors::updateSelection() {
    if (!raw_)
        return;
    X11RawInput::Interests interests;
    for (const Monitor &m : monitors_) {
        if (!m.global)
            continue;
        interests.motion = interests.motion || (m.kinds & kMoves);
        interests.buttons = interests.buttons || (m.kinds & kButtons);
        interests.escape = interests.escape || (m.kinds & keyDown);
    }
    raw_->select(interests);
}

void SystemEventMonitors::dispatchGlobal(const MonitoredEvent &event) {
    // A handler may add or remove monitors: the ones to call are chosen first.
    std::vector<GlobalHandler> handlers;
    // The handlers are copied, so a monitor removed by an earlier handler still gets this event,
    // and one added meanwhile starts with the next.
    for (const Monitor &m : monitors_)
        if (m.global && (m.kinds & event.kind))
            handlers.push_back(m.global);
    for (const GlobalHandler &handler : handlers)
        handler(event);
}

// Runs copies of the handlers in the order they were added and stops at the first that returns
// true; the later ones do not see that event.
bool SystemEventMonitors::dispatchLocal(const MonitoredEvent &event) {
    std::vector<LocalHandler> handlers;
    for (const Monitor &m : monitors_)
        if (m.local && (m.kinds & event.kind))
            handlers.push_back(m.local);
    for (const LocalHandler &handler : handlers)
        if (handler(event))
            return true;
    return false;
}

// Asked before seen(), so events that no local monitor wants do not replace the remembered one.
bool SystemEventMonitors::wantsLocal(unsigned kind) const {
    return std::any_of(monitors_.begin(), monitors_.end(),
                       [kind](const Monitor &m) { return m.local && (m.kinds & kind); });
}

// Tells whether this is the event looked at last, and remembers it for the next call, so it must
// be called once per delivery. A move stamped 500 that reaches the window and then its widget as a
// copy counts once. Without a time (stamp 0), only the same event object counts as a repeat. The
// cast requires an input event.
bool SystemEventMonitors::seen(const QEvent *event) {
    const auto *input = static_cast<const QInputEvent *>(event);
    const quint64 stamp = input->timestamp();
    const int type = int(event->type());
    // The window hands a mouse event to its widget as a copy with the same time.
    const bool same =
        type == lastType_ && (event == lastEvent_ || stamp != 0) && stamp == lastTimestamp_;
    lastEvent_ = event;
    lastTimestamp_ = stamp;
    lastType_ = type;
    return same;
}

// Returning true stops Qt from delivering the event; false lets it go on as usual.
bool SystemEventMonitors::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        const Qt::MouseButtons held = static_cast<const QMouseEvent *>(event)->buttons();
        // Motion counts with no button or the left one alone; a drag with the right button, or
        // with left and right together, passes unreported.
        if (held != Qt::NoButton && held != Qt::LeftButton)
            return false;
        const MonitoredKind kind = held == Qt::NoButton ? mouseMoved : leftMouseDragged;
        if (!wantsLocal(kind) || seen(event))
            return false;
        return dispatchLocal({kind, MonitoredEvent::otherKey, watched});
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        if (static_cast<const QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        const MonitoredKind kind =
            event->type() == QEvent::MouseButtonPress ? leftMouseDown : leftMouseUp;
        if (!wantsLocal(kind) || seen(event))
            return false;
        return dispatchLocal({kind, MonitoredEvent::otherKey, watched});
    }
    // Qt may send a ShortcutOverride ahead of the KeyPress for the same key. The handlers run on
    // the override, and the press reuses their verdict: if a handler swallows Escape at the
    // override, the press that follows is swallowed too without a second call.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        // Only Escape and Return are looked at; every other key passes unread.
        const std::uint16_t code = virtualKey(static_cast<const QKeyEvent *>(event)->key());
        // Another key in between ends the pairing, so a remembered verdict is not applied to a
        // later press.
        if (code == MonitoredEvent::otherKey) {
            overriddenKey_.reset();
            return false;
        }
        if (!wantsLocal(keyDown) || seen(event))
            return false;
        if (event->type() == QEvent::KeyPress && overriddenKey_ == code) {
            // The press whose override the monitors have already answered.
            overriddenKey_.reset();
            return overrideSwallowed_;
        }
        const bool swallowed = dispatchLocal({keyDown, code, watched});
        if (event->type() == QEvent::ShortcutOverride) {
            // Kept even when nothing was swallowed, so that the press does not run the handlers
            // again.
            overriddenKey_ = code;
            overrideSwallowed_ = swallowed;
            // Accepting the override keeps the key from every shortcut.
            if (swallowed)
                event->accept();
        } else {
            overriddenKey_.reset();
        }
        return swallowed;
    }
    case QEvent::KeyRelease:
        // Forgetting the last event lets the next press count as new, even if it has no time and
        // its event object sits at the same address.
        overriddenKey_.reset();
        lastEvent_ = nullptr;
        lastType_ = 0;
        return false;
    default:
        return false;
    }
}

} // namespace overbrow
