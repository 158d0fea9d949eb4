/*
 * Shows the dictation's current phase as a small row of buttons and labels, and turns clicks into
 * start, stop and cancel on the dictation object. A phase change triggers a rebuild that discards
 * the whole row and makes the one for the new phase, so no control has to be updated in place.
 * Recognised words come back through the callback given to start, which joins them to the field's
 * text using the two functions passed in. Handlers guard the dictation and this widget with
 * QPointers, since both can be gone by the time they run.
 */
#include "Overbrow/Work/Sheets/WorkMicButton.h"

#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkOpener.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkSymbol.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

namespace overbrow {

// A null `dictation` is replaced by a default one, so the rest of the class can use the pointer
// without testing it.
WorkMicButton::WorkMicButton(std::function<QString()> text,
                             std::function<void(const QString &)> setText,
                             std::unique_ptr<WorkDictation> dictation, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), setText_(std::move(setText)),
      dictation_(dictation ? std::move(dictation) : std::make_unique<WorkDictation>()) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    connect(dictation_.get(), &WorkDictation::phaseChanged, this, &WorkMicButton::rebuild);
    rebuild();
}

WorkMicButton::~WorkMicButton() {
    // The commands of the abandoned attempt run on without this control; their results are
    // dropped by the attempt token.
    detach(dictation_->cancel());
}

void WorkMicButton::showEvent(QShowEvent *event) {
    // Whether Hex is there is asked again whenever the control is shown.
    rebuild();
    QWidget::showEvent(event);
}

// The timer has its own copy of `run` and no context object, so the action still runs if the
// button is deleted in between. That is why handlers passed in must check whatever they point to.
QWidget *WorkMicButton::button(const QString &title, const QString &help, WorkDynamicColor tint,
                               std::function<void()> run) {
    auto *b = new WorkTextButton(title, 11, QFont::DemiBold, tint);
    b->setAccessibleName(title);
    workSetPlainToolTip(b, help);
    connect(b, &QAbstractButton::clicked, this, [run] {
        // Started from the event loop: the operation may replace this very button.
        QTimer::singleShot(0, [run] { run(); });
    });
    return b;
}

void WorkMicButton::rebuild() {
    // Taking an item out of the layout passes its ownership here, so the item is deleted at once.
    // Its widget is a child of this control and must be hidden and deleted separately, or it would
    // stay visible outside the layout.
    while (QLayoutItem *item = row_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    auto text = [](const QString &t) {
        return (new WorkLabel(t, 11, QFont::Normal, WorkColor::muted))->wrapping();
    };
    QPointer<WorkDictation> dictation(dictation_.get());
    auto cancel = [dictation] {
        if (dictation)
            detach(dictation->cancel());
    };
    const WorkDictation::Phase &phase = dictation_->phase();
    switch (phase.kind()) {
    // Both phases offer the same button, so a failed attempt can be repeated directly; the failure
    // adds its message beside it.
    case WorkDictation::Phase::Kind::idle:
    case WorkDictation::Phase::Kind::failed:
        if (dictation_->executable()) {
            QPointer<WorkMicButton> self(this);
            row_->addWidget(
                button(QStringLiteral("\u25C9  Speak"),
                       QStringLiteral("Dictate with Hex. The words appear here for you to check."),
                       WorkColor::muted, [dictation, self] {
                           if (!dictation)
                               return;
                           // The field's text is read when the words arrive and not when recording
                           // starts, so anything typed in the meantime is kept and the words are
                           // joined to it.
                           detach(dictation->start([self](const QString &words) {
                               if (self && self->setText_)
                                   self->setText_(WorkDictation::appending(words, self->text_()));
                           }));
                       }));
        } else {
            row_->addWidget(button(QStringLiteral("\u25C9  Get Hex to speak \u2197"),
                                   QStringLiteral("Voice input uses the free Hex app."),
                                   WorkColor::muted,
                                   [] { WorkOpener::launcher().openURL(Hex::websiteURL()); }));
        }
        if (phase.kind() == WorkDictation::Phase::Kind::failed)
            row_->addWidget(text(phase.text()), 1);
        break;
    case WorkDictation::Phase::Kind::starting:
        row_->addWidget(text(QStringLiteral("Opening Hex\u2026")));
        row_->addWidget(button(QStringLiteral("Cancel"), QStringLiteral("Don\u2019t record"),
                               WorkColor::muted, cancel));
        break;
    // Stop ends the recording and keeps its words, while Cancel discards them.
    case WorkDictation::Phase::Kind::recording:
        row_->addWidget(button(QStringLiteral("\u25A0  Stop"),
                               QStringLiteral("Finish and add the words"), WorkColor::orange,
                               [dictation] {
                                   if (dictation)
                                       detach(dictation->stop());
                               }));
        row_->addWidget(text(QStringLiteral("Listening\u2026")));
        row_->addWidget(button(QStringLiteral("Cancel"), QStringLiteral("Discard this recording"),
                               WorkColor::muted, cancel));
        break;
    // Neither Stop nor Cancel is offered in this phase; the row waits for the next phase change.
    case WorkDictation::Phase::Kind::transcribing:
        row_->addWidget(text(QStringLiteral("Writing it down\u2026")));
        break;
    }
    row_->addStretch(1);
    QList<QWidget *> made;
    // The stretch has no widget and is skipped. The rest is collected in layout order, so the
    // focus chain follows the row from its start, and it must be made anew because the previous
    // widgets are on their way out.
    for (int i = 0; i < row_->count(); ++i) {
        if (QWidget *w = row_->itemAt(i)->widget())
            made << w;
    }
    WorkAccessibility::chainFocus(this, made);
}

} // namespace overbrow
