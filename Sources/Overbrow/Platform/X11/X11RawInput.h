#pragma once

// The pointer's moves, its primary button and the Escape key as the X server's XInput 2 raw
// events, read from a connection of its own. Raw events are copies sent to whoever asks for
// them on the root window: the windows the input is meant for still receive all of it, and
// nothing is grabbed. A key press is compared with Escape's key codes and anything else is
// dropped there, unread and unrecorded.

#include "Overbrow/Platform/EventMonitors.h"

#include <QObject>

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;

namespace overbrow {

class X11RawInput : public QObject {
    Q_OBJECT
public:
    struct Interests {
        bool motion = false;
        bool buttons = false;
        bool escape = false;
        bool any() const { return motion || buttons || escape; }
        bool operator==(const Interests &) const = default;
    };

    // The display named by $DISPLAY, or the given name.
    explicit X11RawInput(std::optional<std::string> displayName = std::nullopt,
                         QObject *parent = nullptr);
    ~X11RawInput() override;

    // The pointer moved; moves read together arrive as one call. Carries whether the primary
    // button is held.
    std::function<void(bool primaryHeld)> moved;
    // The primary button went down (true) or up (false).
    std::function<void(bool down)> primaryButton;
    std::function<void()> escape;
    // Whether the window that has the X input focus belongs to this application: its Escape is
    // this application's own and is not reported here. None reports every Escape.
    std::function<bool(std::uint32_t window)> ownsFocus;

    // Connects when not connected yet and says whether raw events can be had.
    GlobalMonitoring open();
    bool isOpen() const { return connection_ != nullptr; }
    // Asks the server for exactly these events; nothing asked closes the connection.
    void select(Interests interests);
    void close();

private:
    void readEvents();
    void handle(const void *event, bool &motionPending);
    void refreshMappings();
    bool isPrimary(std::uint32_t button) const;
    bool focusIsOurs();
    void flushMotion(bool &pending);
    void readSoon();

    std::optional<std::string> displayName_;
    xcb_connection_t *connection_ = nullptr;
    std::uint32_t root_ = 0;
    QSocketNotifier *notifier_ = nullptr;
    std::uint8_t opcode_ = 0;
    Interests selected_;
    std::bitset<256> escapeKeys_;
    std::vector<unsigned char> buttonMap_;
    bool primaryHeld_ = false;
};

} // namespace overbrow
