#pragma once

// Watching the pointer and a few keys. A local monitor sees the events sent to this
// application and may swallow them; a global monitor observes the events sent to other
// applications and cannot change them (they still receive every event). Keys are named by
// the notch's virtual key codes (Escape 53, Return 36); a monitor never learns which other key
// was pressed. Handlers run on the main thread. Removing a monitor is the only way to end it:
// handlers stay installed whatever happens to the objects they were made for.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QObject;

namespace overbrow {

// The kinds of event a monitor asks for, as bits of a mask.
enum MonitoredKind : unsigned {
    mouseMoved = 1u << 0,
    leftMouseDragged = 1u << 1,
    leftMouseDown = 1u << 2,
    leftMouseUp = 1u << 3,
    keyDown = 1u << 4,
};

struct MonitoredEvent {
    static constexpr std::uint16_t escapeKey = 53;
    static constexpr std::uint16_t returnKey = 36;
    // Any key but those two.
    static constexpr std::uint16_t otherKey = 0xFFFF;

    MonitoredKind kind = mouseMoved;
    std::uint16_t keyCode = otherKey; // key events only
    // The object this application sends the event to (local monitors only).
    const QObject *target = nullptr;
};

// Whether global monitors can be installed on this system, and if not, why.
enum class GlobalMonitoring {
    available, // observed through the X server's raw input events
    noX11,     // no X11 session (a Wayland session's X server sees only its own clients)
    noXInput2, // the X server lacks XInput 2.0 raw events
};

// The interaction's status line for each case.
QString globalMonitoringText(GlobalMonitoring monitoring);

class EventMonitors {
public:
    using Token = std::uint64_t;
    using GlobalHandler = std::function<void(const MonitoredEvent &)>;
    // True swallows the event; false passes it on unchanged.
    using LocalHandler = std::function<bool(const MonitoredEvent &)>;

    virtual ~EventMonitors() = default;

    // None when global monitors cannot be installed here (see `globalMonitoring`).
    virtual std::optional<Token> addGlobalMonitor(unsigned kinds, GlobalHandler handler) = 0;
    virtual std::optional<Token> addLocalMonitor(unsigned kinds, LocalHandler handler) = 0;
    // An unknown or already removed token does nothing.
    virtual void removeMonitor(Token token) = 0;
    virtual GlobalMonitoring globalMonitoring() = 0;

    // This session's monitors: the application's own events, and other applications' through
    // the X server where there is one.
    static EventMonitors &system();
};

} // namespace overbrow
