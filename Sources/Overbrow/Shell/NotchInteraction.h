#pragma once

// The notch panel's watch over the pointer and the keys in this application: an application-
// wide event filter that turns mouse moves, mouse-ups, Escape and Return into calls on its
// delegate, and may swallow them. Events sent to other applications cannot be seen on this
// system without a global grab, which the panel does without: it follows the pointer by
// polling its position while the pointer is near, and another application's Escape stays its
// own.

#include <QObject>
#include <QPointer>

namespace overbrow {

class NotchInteractionDelegate {
public:
    virtual ~NotchInteractionDelegate() = default;
    // The pointer moved (anywhere in this application).
    virtual void notchPointerMoved() = 0;
    // The pointer is inside the panel's hit area and the panel is open.
    virtual bool notchPointerOverOpenPanel() = 0;
    virtual void notchMouseDown(double at) = 0;
    virtual void notchMouseUp(double at) = 0;
    // Escape was pressed; true when the notch handled it.
    virtual bool notchEscape() = 0;
    // True when the panel's own content used Escape up.
    virtual bool notchEscapeConsumedByContent() = 0;
    // Return was pressed; true when the notch handled it.
    virtual bool notchReturnPressed() = 0;
    // Whether a window belongs to the panel (its own events are never swallowed as moves).
    virtual bool notchOwnsWindow(const QObject *receiver) = 0;
};

class NotchInteraction : public QObject {
    Q_OBJECT
public:
    explicit NotchInteraction(NotchInteractionDelegate *delegate = nullptr,
                              QObject *parent = nullptr);
    ~NotchInteraction() override;

    void setDelegate(NotchInteractionDelegate *delegate) { delegate_ = delegate; }
    // Installs the filter once; a second call does nothing.
    void install();
    void stop();
    bool isInstalled() const { return installed_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // An event is offered to the filter once for every widget it travels up through.
    bool seen(const QEvent *event);

    NotchInteractionDelegate *delegate_;
    bool installed_ = false;
    const QEvent *lastEvent_ = nullptr;
    quint64 lastTimestamp_ = 0;
    int lastType_ = 0;
    bool swallowEscapePress_ = false;
};

} // namespace overbrow
