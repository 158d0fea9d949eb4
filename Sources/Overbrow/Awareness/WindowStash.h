#pragma once

// The window stash: one press pushes the frontmost application's focused window off-screen
// (its left edge at x = -10000, its height and size kept) and lists it, newest first, so that
// it can be handed back to where it was. It lives in memory only; windows still tucked away
// when the application quits are moved back then.

#include "Overbrow/Awareness/WindowMove.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <expected>
#include <memory>
#include <optional>

namespace overbrow {

class WindowMover;

namespace WindowStashModel {
// The list with the window in front: refused without trust, without a window, or for an
// application without a name.
std::expected<QList<StashedWindow>, WindowStashError>
tuck(const std::optional<StashedWindow> &front, bool accessibilityTrusted,
     const QList<StashedWindow> &into);
QList<StashedWindow> handBack(const QUuid &id, const QList<StashedWindow> &from);
} // namespace WindowStashModel

class WindowStash : public QObject {
    Q_OBJECT
public:
    static WindowStash &shared();
    explicit WindowStash(std::shared_ptr<WindowMover> mover = {}, QObject *parent = nullptr);
    ~WindowStash() override;

    const QList<StashedWindow> &windows() const { return windows_; }
    qsizetype count() const { return windows_.size(); }
    WindowMove &move() { return move_; }

    std::expected<StashedWindow, WindowStashError> tuckFront();
    // Moves the window back and takes it off the list. When the window cannot go back (its
    // application is busy, say) the entry stays, so that a later press can try again.
    void handBack(const QUuid &id);
    // Moves every tucked window back (at quit); the entries that went back leave the list.
    void handBackAll();

signals:
    // Emitted after the list of stashed windows changed.
    void windowsChanged();

private:
    std::expected<StashedWindow, WindowStashError> store(const StashedWindow &window);
    void publish(QList<StashedWindow> windows);

    WindowMove move_;
    QList<StashedWindow> windows_;
};

} // namespace overbrow
