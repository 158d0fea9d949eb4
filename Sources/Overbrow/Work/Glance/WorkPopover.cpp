#include "Overbrow/Work/Glance/WorkPopover.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace overbrow {

WorkPopover::WorkPopover(QWidget *parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    setAccessibleName(QStringLiteral("Tarnwick"));
}

void WorkPopover::setContent(QWidget *content) {
    if (content_ != nullptr) {
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    if (content_ != nullptr)
        layout()->addWidget(content_);
}

QPoint WorkPopover::placement(const QRect &anchor, const QSize &size, const QRect &screen) {
    const int gap = 4;
    int x = anchor.center().x() - size.width() / 2;
    // A tray along the bottom of the screen gets the popup above it.
    int y = anchor.center().y() > screen.center().y() ? anchor.top() - gap - size.height()
                                                      : anchor.bottom() + 1 + gap;
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

void WorkPopover::showBelow(const QRect &anchor) {
    // Some trays do not say where their items are; the pointer that clicked is there.
    const QRect at = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
    QScreen *screen = QGuiApplication::screenAt(at.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    adjustSize();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    move(placement(at, sizeHint(), area));
    show();
    raise();
    activateWindow();
    if (content_ != nullptr)
        content_->setFocus(Qt::PopupFocusReason);
}

void WorkPopover::dismiss() {
    dismissing_ = true;
    close();
    dismissing_ = false;
}

bool WorkPopover::justClosed() const {
    return closed_.isValid() && closed_.elapsed() < 300;
}

void WorkPopover::hideEvent(QHideEvent *event) {
    // Only a close the popup did by itself (a click outside) counts.
    if (dismissing_)
        closed_.invalidate();
    else
        closed_.start();
    QWidget::hideEvent(event);
}

void WorkPopover::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace overbrow
