/*
 * Wraps a frameless line edit in a painted card and passes the user's edits on as its own signal.
 * The card is drawn by this widget, so the inner field stays transparent and its colours are set
 * by applyColors, at construction and again after a palette change.
 */
#include "Overbrow/Work/Sheets/WorkSheetTextField.h"

#include "Overbrow/Work/WorkPieces.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace overbrow {

WorkSheetTextField::WorkSheetTextField(const QString &placeholder, const QString &text,
                                       const QString &accessibleName, QWidget *parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    field_ = new QLineEdit(text);
    field_->setObjectName(QStringLiteral("workSheetTextField"));
    field_->setFrame(false);
    field_->setPlaceholderText(placeholder);
    field_->setAccessibleName(accessibleName);
    field_->setFont(WorkFont::system(12));
    applyColors();
    field_->setAttribute(Qt::WA_TranslucentBackground);
    column->addWidget(field_);
    // QLineEdit emits textEdited for the user's edits but not for setText, which is why text set
    // by the dialog isn't reported back.
    connect(field_, &QLineEdit::textEdited, this, &WorkSheetTextField::textEdited);
}

void WorkSheetTextField::applyColors() {
    QPalette p = field_->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, WorkColor::ink.current());
    p.setColor(QPalette::PlaceholderText, WorkColor::faint.current());
    field_->setPalette(p);
}

// The timer is tied to this widget, so the queued call is dropped if the widget goes first.
// applyColors changes the field's palette, not this one's, so it doesn't set off another round
// here.
void WorkSheetTextField::changeEvent(QEvent *event) {
    // A new appearance reaches a widget inside a window as a change of its palette, which Qt
    // then hands on to the field: its colours are set again once that is done.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        QTimer::singleShot(0, this, [this] { applyColors(); });
    QWidget::changeEvent(event);
}

QString WorkSheetTextField::text() const {
    return field_->text();
}

void WorkSheetTextField::setText(const QString &text) {
    // QLineEdit's setText moves the cursor to the end and clears the selection and undo history,
    // so setting equal text again would disturb someone typing.
    if (field_->text() != text)
        field_->setText(text);
}

void WorkSheetTextField::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(WorkColor::card.current());
    painter.setPen(QPen(WorkColor::line.current(), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace overbrow
