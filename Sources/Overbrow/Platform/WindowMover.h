#pragma once

// Moving another application's front window, as the window stash does: whether this process
// may control other applications, the frontmost application, its focused window, that
// window's frame and a new position for it. This desktop grants no such control to an
// application (there is no accessibility trust to hold), so its mover reports itself not
// trusted and finds nothing.

#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

namespace overbrow {

class WindowMover {
public:
    struct Application {
        std::optional<QString> name; // the localized name; none when it has none
        qint32 pid = 0;
    };
    // One window as the mover knows it; the mover keeps what it needs behind the handle.
    using Window = quint64;

    virtual ~WindowMover() = default;
    // Asked without a prompt.
    virtual bool isTrusted() = 0;
    virtual std::optional<Application> frontmostApplication() = 0;
    virtual std::optional<Window> focusedWindow(qint32 pid) = 0;
    // The window's position and size; none when either cannot be read.
    virtual std::optional<QRectF> frame(Window window) = 0;
    // Moves the window's top-left corner; false when the window refused or is gone.
    virtual bool setPosition(Window window, QPointF position) = 0;

    // This desktop's mover.
    static std::shared_ptr<WindowMover> system();
};

} // namespace overbrow
