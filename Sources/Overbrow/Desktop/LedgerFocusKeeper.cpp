/*
 * Carries the focus over a rebuild by object name: note() before the old content goes, restore()
 * once the new is in place. The filter that records how focus arrives is installed by restore(),
 * so controls are followed only after a first call.
 */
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
        // Saved apart, since focus moves during the rebuild can overwrite lastReason_.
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
    const auto usable = [this](QWidget *w) { return w && w->isVisibleTo(root_) && w->isEnabled(); };
    QWidget *next = root_->findChild<QWidget *>(name_);
    if (!usable(next) && fallback_)
        next = root_->findChild<QWidget *>(fallback_(name_));
    // A restore() without a new note() then moves no focus.
    name_.clear();
    if (!usable(next))
        return;
    next->setFocus(reason_);
    // Drops any selection that focusing made, so typing appends instead of replacing the text.
    if (auto *field = qobject_cast<QLineEdit *>(next))
        field->end(false);
}

bool LedgerFocusKeeper::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn)
        lastReason_ = static_cast<QFocusEvent *>(event)->reason();
    return QObject::eventFilter(watched, event);
}

} // namespace overbrow
