#include "Overbrow/Desktop/LedgerContentSlot.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace overbrow {

LedgerContentSlot::LedgerContentSlot(QWidget *scope, QBoxLayout *into)
    : QObject(scope), scope_(scope), slot_(new QVBoxLayout) {
    slot_->setContentsMargins(0, 0, 0, 0);
    into->addLayout(slot_);
}

void LedgerContentSlot::replace(QWidget *next) {
    QString name;
    const Qt::FocusReason reason = lastReason_;
    QWidget *focus = QApplication::focusWidget();
    if (focus && content_ && content_->isAncestorOf(focus))
        name = focus->objectName();

    if (content_) {
        // Let go later, unparented at once: a press of one of its own controls may have led
        // here, and nothing must find it any more.
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = next;
    slot_->addWidget(content_);
    // Shown now, not on the layout's later turn, so that the page never shows nothing.
    content_->show();
    for (QWidget *w : content_->findChildren<QWidget *>()) {
        if (!w->objectName().isEmpty() && w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
    }
    if (name.isEmpty())
        return;

    const auto usable = [this](QWidget *w) {
        return w && w->isVisibleTo(scope_) && w->isEnabled();
    };
    QWidget *again = content_->findChild<QWidget *>(name);
    if (!usable(again) && fallback_)
        again = content_->findChild<QWidget *>(fallback_(name));
    if (!usable(again))
        return;
    again->setFocus(reason);
    if (auto *field = qobject_cast<QLineEdit *>(again))
        field->end(false);
}

bool LedgerContentSlot::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn)
        lastReason_ = static_cast<QFocusEvent *>(event)->reason();
    return QObject::eventFilter(watched, event);
}

} // namespace overbrow
