#include "Overbrow/Shell/NotchPanel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>

namespace overbrow {

NotchPanel::NotchPanel(QWidget *parent)
    // Not managed by the window manager: it stays exactly where it is placed (over the top
    // bar too), on every workspace, out of the window cycle and the task bar, and is never
    // given the keyboard by a click; the controller hands it the keyboard when it may have it.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Tarnwick notch"));
    setAccessibleName(QStringLiteral("Tarnwick notch"));
    setFocusPolicy(Qt::ClickFocus);
}

void NotchPanel::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    if (onPointerEntered)
        onPointerEntered();
}

void NotchPanel::dragEnterEvent(QDragEnterEvent *event) {
    if (onDragEntered && event->mimeData() && onDragEntered(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void NotchPanel::dragMoveEvent(QDragMoveEvent *event) {
    if (onDragUpdated && event->mimeData() && onDragUpdated(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void NotchPanel::dragLeaveEvent(QDragLeaveEvent *) {
    if (onDragExited)
        onDragExited();
    if (onDragEnded)
        onDragEnded();
}

void NotchPanel::dropEvent(QDropEvent *event) {
    const bool taken = onPerformDrag && event->mimeData() && onPerformDrag(*event->mimeData());
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
    if (onDragEnded)
        onDragEnded();
}

} // namespace overbrow
