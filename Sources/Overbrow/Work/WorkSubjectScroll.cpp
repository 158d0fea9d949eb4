#include "Overbrow/Work/WorkSubjectScroll.h"

#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkUI.h"

#include <QScrollBar>
#include <QTimer>

namespace overbrow {

WorkSubjectScroll::WorkSubjectScroll(WorkUI &ui, QWidget *parent) : QScrollArea(parent), ui_(ui) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    WorkAccessibility::markRegion(this);
    workShowKeyboardFocus(this);
    connect(&ui_, &WorkUI::subjectIDChanged, this, &WorkSubjectScroll::subjectChanged);
}

void WorkSubjectScroll::setContent(QWidget *content) {
    QWidget *old = takeWidget();
    setWidget(content);
    // The scroll area paints its content's background unless told not to; the column's own
    // colour shows through instead.
    content->setAutoFillBackground(false);
    if (old != nullptr)
        old->deleteLater();
}

QWidget *WorkSubjectScroll::childWithIdentity(const QString &id) const {
    if (widget() == nullptr)
        return nullptr;
    const auto children = widget()->findChildren<QWidget *>();
    for (QWidget *child : children) {
        const QVariant identity = child->property("workIdentity");
        if (identity.isValid() && identity.toString() == id)
            return child;
    }
    return nullptr;
}

bool WorkSubjectScroll::scrollToIdentity(const QString &id) {
    QWidget *child = childWithIdentity(id);
    if (child == nullptr)
        return false;
    if (widget()->layout() != nullptr)
        widget()->layout()->activate();
    const QPoint top = child->mapTo(widget(), QPoint(0, 0));
    const int centre = top.y() + child->height() / 2;
    verticalScrollBar()->setValue(centre - viewport()->height() / 2);
    return true;
}

void WorkSubjectScroll::showEvent(QShowEvent *event) {
    QScrollArea::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (const auto id = ui_.subjectID()) {
        // An open dialog does not stop this first scroll.
        QPointer<WorkSubjectScroll> self(this);
        const QString subject = *id;
        QTimer::singleShot(0, this, [self, subject] {
            if (self)
                self->scrollToIdentity(subject);
        });
    }
}

void WorkSubjectScroll::subjectChanged() {
    if (!shownOnce_ || !isVisible())
        return;
    // Judged once the action that set the subject has finished: an action that sets the
    // subject and then opens a dialog about it leaves the list where it is.
    QPointer<WorkSubjectScroll> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        const auto id = self->ui_.subjectID();
        if (!id || self->ui_.sheet())
            return;
        self->scrollToIdentity(*id);
    });
}

} // namespace overbrow
