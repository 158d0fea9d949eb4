#include "Overbrow/Shell/NotchInteraction.h"

#include "Overbrow/Shell/InteractionClock.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace overbrow {

NotchInteraction::NotchInteraction(NotchInteractionDelegate *delegate, QObject *parent)
    : QObject(parent), delegate_(delegate) {}

NotchInteraction::~NotchInteraction() {
    stop();
}

void NotchInteraction::install() {
    if (installed_ || QCoreApplication::instance() == nullptr)
        return;
    QCoreApplication::instance()->installEventFilter(this);
    installed_ = true;
}

void NotchInteraction::stop() {
    if (!installed_)
        return;
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    installed_ = false;
}

bool NotchInteraction::seen(const QEvent *event) {
    const auto *input = dynamic_cast<const QInputEvent *>(event);
    const quint64 stamp = input ? input->timestamp() : 0;
    if (event == lastEvent_ && stamp == lastTimestamp_ && int(event->type()) == lastType_)
        return true;
    lastEvent_ = event;
    lastTimestamp_ = stamp;
    lastType_ = int(event->type());
    return false;
}

bool NotchInteraction::eventFilter(QObject *watched, QEvent *event) {
    if (delegate_ == nullptr)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        if (seen(event))
            return false;
        delegate_->notchPointerMoved();
        // Moves over the open panel stay with it; the panel's own widgets still hover.
        return delegate_->notchPointerOverOpenPanel() && !delegate_->notchOwnsWindow(watched);
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || seen(event))
            return false;
        delegate_->notchMouseUp(InteractionClock::now());
        return false;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool escape = key->key() == Qt::Key_Escape;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if ((!escape && !enter) || seen(event))
            return false;
        if (escape && event->type() == QEvent::KeyPress && swallowEscapePress_) {
            swallowEscapePress_ = false;
            return true;
        }
        bool taken = false;
        if (escape)
            taken = delegate_->notchEscapeConsumedByContent() || delegate_->notchEscape();
        else if (event->type() == QEvent::KeyPress)
            taken = delegate_->notchReturnPressed();
        if (taken && event->type() == QEvent::ShortcutOverride) {
            // Accepting the override keeps Escape from any shortcut; the key press that follows
            // is then swallowed too.
            event->accept();
            swallowEscapePress_ = true;
        }
        return taken;
    }
    default:
        return false;
    }
}

} // namespace overbrow
