#pragma once

// The event monitors of this system. Local monitors are one application-wide event filter;
// global monitors read the X server's raw input events over a connection of their own, open
// only while a global monitor is installed and asking the server only for what the installed
// monitors want (no key event at all without a key monitor).

#include "Overbrow/Platform/EventMonitors.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QEvent;

namespace overbrow {

class X11RawInput;

// Where the monitors look.
struct SystemEventMonitorsOptions {
    // False: local monitors only, as where there is no X11 session.
    bool global = true;
    // The X display of the global monitors; none: $DISPLAY, in an X11 session only.
    std::optional<std::string> display;
    // Whether an X window belongs to this application; none: one of its own windows on
    // Qt's X11 connection. An Escape typed into this application is its local monitors'.
    std::function<bool(std::uint32_t window)> ownsWindow;

    static SystemEventMonitorsOptions localOnly() {
        SystemEventMonitorsOptions options;
        options.global = false;
        return options;
    }
};

class SystemEventMonitors : public QObject, public EventMonitors {
    Q_OBJECT
public:
    using Options = SystemEventMonitorsOptions;

    explicit SystemEventMonitors(Options options = {}, QObject *parent = nullptr);
    ~SystemEventMonitors() override;

    std::optional<Token> addGlobalMonitor(unsigned kinds, GlobalHandler handler) override;
    std::optional<Token> addLocalMonitor(unsigned kinds, LocalHandler handler) override;
    void removeMonitor(Token token) override;
    GlobalMonitoring globalMonitoring() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Monitor {
        Token token = 0;
        unsigned kinds = 0;
        GlobalHandler global;
        LocalHandler local;
    };

    void dispatchGlobal(const MonitoredEvent &event);
    bool dispatchLocal(const MonitoredEvent &event);
    GlobalMonitoring openGlobal();
    void updateSelection();
    bool wantsLocal(unsigned kind) const;
    // An event is offered to the filter once for every object it travels up through.
    bool seen(const QEvent *event);

    Options options_;
    std::vector<Monitor> monitors_; // in installation order
    Token nextToken_ = 1;
    std::unique_ptr<X11RawInput> raw_;
    bool filtering_ = false;
    const QEvent *lastEvent_ = nullptr;
    quint64 lastTimestamp_ = 0;
    int lastType_ = 0;
    // The press whose shortcut override the monitors have already seen, and whether they
    // swallowed it: its key press event goes the same way.
    std::optional<std::uint16_t> overriddenKey_;
    bool overrideSwallowed_ = false;
};

} // namespace overbrow
