#include "Overbrow/Work/Glance/WorkPopover.h"

#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkColor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace overbrow {

namespace {
// The outline's width; the content sits inside it.
constexpr int outline = 1;
} // namespace

WorkPopover::WorkPopover(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(outline, outline, outline, outline);
    column->setSizeConstraint(QLayout::SetFixedSize);
    setWindowTitle(QStringLiteral("Tarnwick"));
    setAccessibleName(QStringLiteral("Tarnwick"));
    WorkAccessibility::markWindow(this);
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
    // It hangs below the item; only where it would not fit there (a tray along the bottom of
    // the screen) does it stand above it.
    const int below = anchor.bottom() + 1 + gap;
    const int above = anchor.top() - gap - size.height();
    int y = below + size.height() <= screen.bottom() + 1 || above < screen.top() ? below : above;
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

bool WorkPopover::event(QEvent *event) {
    // Transient: the popover goes as soon as the user turns to another window or app.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        close();
    return QWidget::event(event);
}

void WorkPopover::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), WorkColor::surface.current());
    painter.setPen(QPen(WorkColor::line.current(), outline));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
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
