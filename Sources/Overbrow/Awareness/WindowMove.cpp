/*
 * Moves windows off-screen and back through the platform's window mover, and remembers where each
 * one was. A move goes from checking trust and frame, to finding the focused window, to the commit
 * that shifts it and records its origin under the stash id. Restoring uses that record up, so a
 * window can be brought back only while its id is held.
 */
#include "Overbrow/Awareness/WindowMove.h"

#include "Overbrow/Platform/WindowMover.h"

namespace overbrow {

WindowMove::WindowMove(std::shared_ptr<WindowMover> mover) : mover_(std::move(mover)) {
    if (!mover_)
        mover_ = WindowMover::system();
}

std::expected<QRectF, WindowStashError> WindowMove::place(const std::optional<StashedWindow> &,
                                                          bool trusted,
                                                          const std::optional<QRectF> &frame) {
    if (!trusted)
        return std::unexpected(WindowStashError::needsAccessibility);
    if (!frame)
        return std::unexpected(WindowStashError::noFrontWindow);
    // Only x changes: a frame at (200, 100) of 800 by 600 becomes (-10000, 100) of the same size.
    return QRectF(offscreenX, frame->y(), frame->width(), frame->height());
}

std::expected<QRectF, WindowStashError>
WindowMove::livePlace(const std::optional<StashedWindow> &front, bool trusted,
                      const std::optional<QRectF> &frame) {
    if (!trusted)
        return std::unexpected(WindowStashError::needsAccessibility);
    if (!frame)
        return std::unexpected(WindowStashError::noFrontWindow);
    // Without a description there is no process to ask about, and the commit then refuses.
    const std::optional<quint64> window = front ? focusedWindow(front->pid) : std::nullopt;
    return commit(front, frame, window);
}

std::expected<QRectF, WindowStashError>
WindowMove::commit(const std::optional<StashedWindow> &front, const std::optional<QRectF> &frame,
                   std::optional<quint64> window) {
    if (!front || !frame || !window)
        return std::unexpected(WindowStashError::refused);
    if (!mover_->setPosition(*window, QPointF(offscreenX, frame->y())))
        return std::unexpected(WindowStashError::refused);
    // Recorded only after the move succeeded, so a held id means a window that was really moved.
    // The origin comes from the frame passed in, which must be read before the move.
    held_.insert(front->id, HeldWindow{*window, frame->topLeft()});
    return QRectF(offscreenX, frame->y(), frame->width(), frame->height());
}

bool WindowMove::restore(const QUuid &id) {
    const auto found = held_.constFind(id);
    if (found == held_.cend())
        return false;
    // Copied out because erasing ends the life of the entry the iterator points at.
    const HeldWindow record = *found;
    held_.erase(found);
    if (mover_->setPosition(record.window, record.origin))
        return true;
    // The move back failed, so the record returns to the table and a later call can try again.
    held_.insert(id, record);
    return false;
}

std::optional<QPointF> WindowMove::heldOrigin(const QUuid &id) const {
    const auto found = held_.constFind(id);
    if (found == held_.cend())
        return std::nullopt;
    return found->origin;
}

std::optional<quint64> WindowMove::focusedWindow(qint32 pid) const {
    return mover_->focusedWindow(pid);
}

std::optional<QRectF> WindowMove::frame(quint64 window) const {
    return mover_->frame(window);
}

} // namespace overbrow
