#include "Overbrow/Awareness/AwarenessPopover.h"

#include "Overbrow/Design/Look.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace overbrow {

namespace {
constexpr int screenInset = 8;
constexpr int anchorGap = 4;
} // namespace

AwarenessPopover::AwarenessPopover(QWidget *parent) : QWidget(parent, Qt::Tool) {
    setAccessibleName(QStringLiteral("Tarnwick awareness"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // On macOS the popover is kept out of screen sharing and capture; X11 and Wayland offer
    // no way for a window to exclude itself from capture, so it is not hidden there.
}

AwarenessPopover::~AwarenessPopover() {
    qApp->removeEventFilter(this);
}

void AwarenessPopover::setContent(QWidget *content) {
    if (content_) {
        // Out of the layout and hidden now: left in place until it is deleted, it would come
        // on screen beside the new content when the popover shows in this same turn.
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
    }
}

void AwarenessPopover::setContentSize(QSize size) {
    setFixedSize(size);
    if (isVisible())
        place();
}

void AwarenessPopover::showAt(const std::optional<QRect> &anchor, bool activate) {
    anchor_ = anchor;
    activated_ = activate;
    engaged_ = activate;
    previousActive_ = activate ? nullptr : QApplication::activeWindow();
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (!activate)
        flags |= Qt::WindowDoesNotAcceptFocus;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    place();
    show();
    if (activate) {
        raise();
        activateWindow();
        setFocus(Qt::PopupFocusReason);
    }
}

QPoint AwarenessPopover::placement(const std::optional<QRect> &anchor, QSize size,
                                   const QRect &available) {
    QPoint at;
    if (anchor) {
        at.setX(anchor->center().x() - size.width() / 2);
        // Under an item in a top panel, over one in a bottom panel.
        if (anchor->center().y() < available.center().y())
            at.setY(anchor->bottom() + 1 + anchorGap);
        else
            at.setY(anchor->top() - anchorGap - size.height());
    } else {
        at = QPoint(available.right() + 1 - screenInset - size.width(),
                    available.top() + screenInset);
    }
    const int maxX = std::max(available.left(), available.right() + 1 - size.width());
    const int maxY = std::max(available.top(), available.bottom() + 1 - size.height());
    at.setX(std::clamp(at.x(), available.left(), maxX));
    at.setY(std::clamp(at.y(), available.top(), maxY));
    return at;
}

void AwarenessPopover::place() {
    QScreen *screen = anchor_ ? QGuiApplication::screenAt(anchor_->center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    move(placement(anchor_, size(), available));
}

void AwarenessPopover::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    qApp->installEventFilter(this);
    if (onShown)
        onShown();
}

void AwarenessPopover::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    qApp->removeEventFilter(this);
}

bool AwarenessPopover::eventFilter(QObject *watched, QEvent *event) {
    // A press in another window of this application closes it, as a click elsewhere does; a
    // press inside it is the user turning to it.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() != this) {
            closedByPress_ = true;
            QTimer::singleShot(0, this, [this] { closedByPress_ = false; });
            close();
        } else {
            engaged_ = true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool AwarenessPopover::event(QEvent *event) {
    // Opened by a click it had the focus; losing it to another window means a click elsewhere.
    if (event->type() == QEvent::WindowDeactivate && activated_ && isVisible())
        close();
    // Opened by itself it asks not to be activated; where the window system activates it
    // anyway, the keyboard goes back to the window that had it, and no button keeps the
    // focus, so that a key meant for that window never presses one.
    if (event->type() == QEvent::WindowActivate && !engaged_) {
        QTimer::singleShot(0, this, [this] {
            if (engaged_)
                return;
            if (QWidget *f = QApplication::focusWidget(); f && isAncestorOf(f))
                f->clearFocus();
            if (previousActive_ && previousActive_->isVisible())
                previousActive_->activateWindow();
        });
    }
    return QWidget::event(event);
}

void AwarenessPopover::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Look::ground());
    p.setPen(Look::hairline());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace overbrow
