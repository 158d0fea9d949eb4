#pragma once

#include <QWidget>

#include <functional>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;

namespace overbrow {

// The notch panel's window: frameless, above every other window, shown without taking the
// keyboard, translucent where a compositor blends it. It takes the pointer only inside the
// input region its controller gives it, and takes the keyboard only while allowed.
class NotchPanel : public QWidget {
    Q_OBJECT
public:
    explicit NotchPanel(QWidget *parent = nullptr);

    bool allowsKey() const { return allowsKey_; }
    void setAllowsKey(bool on) { allowsKey_ = on; }

    // The drags over the panel, forwarded; each answers whether it would copy the payload.
    std::function<bool(const QMimeData &)> onDragEntered;
    std::function<bool(const QMimeData &)> onDragUpdated;
    std::function<void()> onDragExited;
    std::function<bool(const QMimeData &)> onPerformDrag;
    std::function<void()> onDragEnded;
    // The pointer entered the window's input region.
    std::function<void()> onPointerEntered;

protected:
    void enterEvent(QEnterEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool allowsKey_ = false;
};

} // namespace overbrow
