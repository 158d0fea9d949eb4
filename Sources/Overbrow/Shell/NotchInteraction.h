#pragma once

// The notch panel's watch over the pointer and a few keys, whether or not this application is
// active: it installs event monitors and turns what they see into calls on its delegate, the
// panel controller. Global monitors observe other applications' moves, left clicks and Escape
// without taking them; local ones see this application's events and may swallow them. The
// interaction holds its delegate weakly, and the monitors hold the interaction weakly: once
// either is gone a global handler does nothing and a local one passes its event on.

#include "Overbrow/Platform/EventMonitors.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace overbrow {

class NotchInteractionDelegate {
public:
    NotchInteractionDelegate() = default;
    NotchInteractionDelegate(const NotchInteractionDelegate &) = delete;
    NotchInteractionDelegate &operator=(const NotchInteractionDelegate &) = delete;
    virtual ~NotchInteractionDelegate() = default;

    // The pointer moved (anywhere).
    virtual void notchPointerMoved() = 0;
    // The pointer is inside the panel's hit area and the panel is open.
    virtual bool notchPointerOverOpenPanel() = 0;
    // The left button went down in another application, at a time of the interaction clock.
    virtual void notchMouseDown(double at) = 0;
    // The left button went up, at a time of the interaction clock.
    virtual void notchMouseUp(double at) = 0;
    // Escape was pressed; true when the notch handled it.
    virtual bool notchEscape() = 0;
    // Escape was pressed in this application; true when the panel's own content used it up.
    virtual bool notchEscapeConsumedByContent() = 0;
    // Return was pressed in this application; true when the notch handled it.
    virtual bool notchReturnPressed() = 0;
    // Whether an object belongs to the panel's window (its own moves are never swallowed).
    virtual bool notchOwnsWindow(const QObject *receiver) = 0;

private:
    friend class NotchInteraction;
    // Ends with the delegate: what refers to it weakly sees it gone.
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

class NotchInteraction : public QObject {
    Q_OBJECT
public:
    explicit NotchInteraction(NotchInteractionDelegate *delegate = nullptr,
                              EventMonitors &monitors = EventMonitors::system(),
                              QObject *parent = nullptr);
    // Leaves the monitors installed; their handlers then do nothing or pass events on.
    ~NotchInteraction() override;

    void setDelegate(NotchInteractionDelegate *delegate);
    // None once the delegate has been destroyed.
    NotchInteractionDelegate *delegate() const;

    // Installs the monitors, unless monitors are already installed.
    void install();
    // Removes every installed monitor, in installation order.
    void stop();
    bool isInstalled() const { return !monitors_.empty(); }
    std::size_t monitorCount() const { return monitors_.size(); }

    // Whether other applications' events are observed, and if not, why.
    GlobalMonitoring globalMonitoring() const;
    QString statusText() const { return globalMonitoringText(globalMonitoring()); }

private:
    void add(std::optional<EventMonitors::Token> token);

    EventMonitors &platform_;
    NotchInteractionDelegate *delegate_ = nullptr;
    std::weak_ptr<const int> delegateLifetime_;
    std::vector<EventMonitors::Token> monitors_;
    std::optional<GlobalMonitoring> monitoring_;
};

} // namespace overbrow
