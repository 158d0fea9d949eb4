/*
 * Provides a window mover that refuses every request, holds no state and never touches a window.
 */
#include "Overbrow/Platform/WindowMover.h"

namespace overbrow {

namespace {

class UntrustedWindowMover : public WindowMover {
public:
    bool isTrusted() override { return false; }
    std::optional<Application> frontmostApplication() override { return std::nullopt; }
    std::optional<Window> focusedWindow(qint32) override { return std::nullopt; }
    std::optional<QRectF> frame(Window) override { return std::nullopt; }
    bool setPosition(Window, QPointF) override { return false; }
};

} // namespace

// Made on the first call and shared by all callers; the static keeps it alive between them.
std::shared_ptr<WindowMover> WindowMover::system() {
    static std::shared_ptr<WindowMover> mover = std::make_shared<UntrustedWindowMover>();
    return mover;
}

} // namespace overbrow
