/*
 * Keeps the list of stashed windows and drives the moves behind it. Tucking checks trust,
 * application and name in that order, tries to move the focused window, then stores an entry
 * saying whether it moved. Handing back restores the window first and drops the entry only if that
 * worked. Changes to the list go through one publishing step, which also emits the signal.
 */
#include "Overbrow/Awareness/WindowStash.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Platform/WindowMover.h"

#include <QCoreApplication>

namespace overbrow {

namespace WindowStashModel {

std::expected<QList<StashedWindow>, WindowStashError>
tuck(const std::optional<StashedWindow> &front, bool accessibilityTrusted,
     const QList<StashedWindow> &into) {
    if (!accessibilityTrusted)
        return std::unexpected(WindowStashError::needsAccessibility);
    if (!front)
        return std::unexpected(WindowStashError::noFrontWindow);
    if (Text::trimmed(front->appName).isEmpty())
        return std::unexpected(WindowStashError::refused);
    QList<StashedWindow> list;
    list.reserve(into.size() + 1);
    // The new window goes in front, which keeps the list newest first.
    list.append(*front);
    list.append(into);
    return list;
}

QList<StashedWindow> handBack(const QUuid &id, const QList<StashedWindow> &from) {
    QList<StashedWindow> list;
    for (const StashedWindow &window : from)
        if (window.id != id)
            list.append(window);
    return list;
}

} // namespace WindowStashModel

WindowStash &WindowStash::shared() {
    // Held by a pointer that is never deleted, so no destructor runs during static teardown. The
    // quit hook is connected only if the application object exists at the first call.
    static WindowStash *stash = [] {
        auto *s = new WindowStash;
        // Windows left off-screen would stay out of reach once nothing remembers them.
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, s, &WindowStash::handBackAll);
        return s;
    }();
    return *stash;
}

WindowStash::WindowStash(std::shared_ptr<WindowMover> mover, QObject *parent)
    : QObject(parent), move_(std::move(mover)) {}

WindowStash::~WindowStash() = default;

std::expected<StashedWindow, WindowStashError> WindowStash::tuckFront() {
    WindowMover &mover = move_.mover();
    if (!mover.isTrusted())
        return std::unexpected(WindowStashError::needsAccessibility);
    const std::optional<WindowMover::Application> app = mover.frontmostApplication();
    if (!app)
        return std::unexpected(WindowStashError::noFrontWindow);
    const QString name = Text::trimmed(app->name.value_or(QString()));
    if (name.isEmpty())
        return std::unexpected(WindowStashError::refused);
    std::optional<quint64> window = move_.focusedWindow(app->pid);
    std::optional<QRectF> frame = window ? move_.frame(*window) : std::nullopt;
    // Without a frame there would be no origin to move back to, so the window is not moved at all.
    if (!frame)
        window.reset();
    const QUuid id = QUuid::createUuid();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    bool moved = false;
    if (window) {
        const StashedWindow candidate{id,    name, QStringLiteral("front window"), app->pid, now,
                                      frame, false};
        moved = move_.commit(candidate, frame, window).has_value();
    }
    // A window that could not be moved is still listed, with its moved flag false; handing it back
    // then just removes the entry.
    return store({id, name, QStringLiteral("front window"), app->pid, now, frame, moved});
}

std::expected<StashedWindow, WindowStashError> WindowStash::store(const StashedWindow &window) {
    // Trust was checked before this point, hence the fixed true.
    auto list = WindowStashModel::tuck(window, true, windows_);
    if (!list)
        return std::unexpected(list.error());
    publish(std::move(*list));
    return window;
}

void WindowStash::handBack(const QUuid &id) {
    for (const StashedWindow &window : windows_) {
        if (window.id != id)
            continue;
        // The entry stays when the window could not be moved back, because it is the user's only
        // way to retry.
        if (window.movedOffscreen && !move_.restore(id))
            return;
        publish(WindowStashModel::handBack(id, windows_));
        // Publishing has replaced the list being looped over, so the loop must not go on.
        return;
    }
}

void WindowStash::handBackAll() {
    // A copy, since each hand-back replaces the member list. It also keeps the ids passed by
    // reference alive.
    const QList<StashedWindow> all = windows_;
    for (const StashedWindow &window : all)
        handBack(window.id);
}

void WindowStash::publish(QList<StashedWindow> windows) {
    // An unchanged list emits nothing, so listeners are not refreshed for no reason.
    if (windows == windows_)
        return;
    windows_ = std::move(windows);
    emit windowsChanged();
}

} // namespace overbrow
