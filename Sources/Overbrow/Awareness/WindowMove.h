#pragma once

// The moves behind the window stash, over the desktop's window mover: find the focused window
// of an application, read its frame, move it off-screen and back, with the table of windows
// moved off-screen and not yet back.

#include <QDateTime>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <expected>
#include <memory>
#include <optional>

namespace overbrow {

class WindowMover;

struct StashedWindow {
    QUuid id;
    QString appName;
    QString title; // always "front window"
    qint32 pid = 0;
    QDateTime stashedAt;
    std::optional<QRectF> savedFrame;
    bool movedOffscreen = false;
    bool operator==(const StashedWindow &) const = default;
};

enum class WindowStashError { needsAccessibility, noFrontWindow, refused };

class WindowMove {
public:
    static constexpr qreal offscreenX = -10000;

    explicit WindowMove(std::shared_ptr<WindowMover> mover);

    WindowMover &mover() const { return *mover_; }

    // Where the window would go, without moving anything.
    static std::expected<QRectF, WindowStashError> place(const std::optional<StashedWindow> &front,
                                                         bool trusted,
                                                         const std::optional<QRectF> &frame);
    // The same, moving the description's application's focused window.
    std::expected<QRectF, WindowStashError> livePlace(const std::optional<StashedWindow> &front,
                                                      bool trusted,
                                                      const std::optional<QRectF> &frame);
    // Moves the window off-screen and records where it was under the description's id.
    std::expected<QRectF, WindowStashError> commit(const std::optional<StashedWindow> &front,
                                                   const std::optional<QRectF> &frame,
                                                   std::optional<quint64> window);
    // Moves a recorded window back; false (the record kept) when it did not go.
    bool restore(const QUuid &id);
    bool isHeld(const QUuid &id) const { return held_.contains(id); }
    std::optional<QPointF> heldOrigin(const QUuid &id) const;
    qsizetype heldCount() const { return held_.size(); }

    std::optional<quint64> focusedWindow(qint32 pid) const;
    std::optional<QRectF> frame(quint64 window) const;

private:
    struct HeldWindow {
        quint64 window = 0;
        QPointF origin;
    };

    std::shared_ptr<WindowMover> mover_;
    QHash<QUuid, HeldWindow> held_;
};

} // namespace overbrow
