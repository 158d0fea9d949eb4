#include "Overbrow/Desktop/LedgerFocusKeeper.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QWidget>

namespace overbrow {

LedgerFocusKeeper::LedgerFocusKeeper(QWidget *root) : QObject(root), root_(root) {}

void LedgerFocusKeeper::note() {
    QWidget *focus = QApplication::focusWidget();
    if (focus && root_->isAncestorOf(focus) && !focus->objectName().isEmpty()) {
        name_ = focus->objectName();
        reason_ = lastReason_;
    } else {
        name_.clear();
    }
}

void LedgerFocusKeeper::restore() {
    for (QWidget *w : root_->findChildren<QWidget *>()) {
        if (!w->objectName().isEmpty() && w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
    }
    if (name_.isEmpty())
        return;
    QWidget *next = root_->findChild<QWidget *>(name_);
    name_.clear();
    if (!next || !next->isVisibleTo(root_) || !next->isEnabled())
        return;
    next->setFocus(reason_);
    if (auto *field = qobject_cast<QLineEdit *>(next))
        field->end(false);
}

bool LedgerFocusKeeper::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn)
        lastReason_ = static_cast<QFocusEvent *>(event)->reason();
    return QObject::eventFilter(watched, event);
}

} // namespace overbrow
