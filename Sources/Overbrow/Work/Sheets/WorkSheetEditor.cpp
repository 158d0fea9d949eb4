#include "Overbrow/Work/Sheets/WorkSheetEditor.h"

#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace overbrow {

WorkSheetEditor::WorkSheetEditor(const QString &label, const QString &text, int height,
                                 const std::optional<QString> &dim, QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    editor_ = new QPlainTextEdit;
    editor_->setObjectName(QStringLiteral("workSheetEditor"));
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(WorkFont::system(12));
    editor_->setFixedHeight(height);
    editor_->setTabChangesFocus(true);
    // No background of its own, so the card shows through. A style sheet would do it too, but
    // it puts back the style's own text colour when the editor is polished.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    editor_->setAccessibleName(label);
    editor_->setPlainText(text);
    column->addWidget(editor_);
    dim_ = new WorkLabel(QString(), 12, QFont::Normal, WorkColor::faint);
    dim_->setContentsMargins(5, 0, 0, 0);
    // Already the editor's description (its hint); read once, not twice.
    WorkAccessibility::markDecorative(dim_);
    column->addWidget(dim_);
    setDim(dim);
    applyInk();
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (!updating_)
            emit textEdited(editor_->toPlainText());
    });
}

void WorkSheetEditor::setDim(const std::optional<QString> &dim) {
    editor_->setAccessibleDescription(dim.value_or(QString()));
    dim_->setFullText(dim.value_or(QString()));
    dim_->setVisible(dim.has_value());
}

bool WorkSheetEditor::showsDim() const {
    return !dim_->isHidden();
}

QString WorkSheetEditor::text() const {
    return editor_->toPlainText();
}

void WorkSheetEditor::setText(const QString &text) {
    if (editor_->toPlainText() == text)
        return;
    updating_ = true;
    editor_->setPlainText(text);
    editor_->moveCursor(QTextCursor::End);
    updating_ = false;
}

void WorkSheetEditor::applyInk() {
    QPalette p = editor_->palette();
    p.setColor(QPalette::Text, WorkColor::ink.current());
    p.setColor(QPalette::Base, Qt::transparent);
    editor_->setPalette(p);
}

void WorkSheetEditor::changeEvent(QEvent *event) {
    // A new appearance reaches a widget inside a window as a change of its palette, which Qt
    // then hands on to the editor: the ink of the new appearance is set once that is done.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        QTimer::singleShot(0, this, [this] { applyInk(); });
    QWidget::changeEvent(event);
}

void WorkSheetEditor::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(WorkColor::card.current());
    painter.setPen(QPen(WorkColor::line.current(), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace overbrow
