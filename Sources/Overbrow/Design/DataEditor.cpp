/*
 * Sets up a plain-text editor that grows with its content and switches word wrapping off for very
 * long texts. Every route that brings in text in bulk, setData and pasting or dropping, calls
 * wrapFor before the text goes in, so a long text is never laid out wrapped first. The textChanged
 * handler turns wrapping back on once the text is short enough, and changes in block count or
 * document size make the layout ask for sizeHint again.
 */
#include "Overbrow/Design/DataEditor.h"

#include "Overbrow/Design/DataText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>
#include <cmath>

namespace overbrow {

DataEditor::DataEditor(const QString &accessibleName, int minimumHeight, QColor color,
                       QWidget *parent)
    : QPlainTextEdit(parent), minimumHeight_(minimumHeight) {
    setAccessibleName(accessibleName);
    setFont(DataText::dataFont());
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, color);
    setPalette(p);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateGeometry(); });
    // Back under the limit, the text wraps again (cheaply, since it is short).
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // characterCount() includes the closing paragraph separator, so wrapping returns here at
        // 131071 typed characters or fewer.
        if (lineWrapMode() == NoWrap && document()->characterCount() <= wrapLimit)
            wrapFor(document()->characterCount());
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
}

QSize DataEditor::sizeHint() const {
    const int lines = std::max(1, document()->lineCount());
    const int content = int(std::ceil(lines * QFontMetricsF(font()).lineSpacing())) +
                        2 * frameWidth() + contentsMargins().top() + contentsMargins().bottom();
    // With a minimum of 60 and a line spacing of 15, 3 lines give 60, 10 give 150 and 20 give 240.
    // The inner max keeps the upper bound from falling below the lower one when the minimum
    // exceeds 240, which std::clamp does not allow.
    return {QPlainTextEdit::sizeHint().width(),
            std::clamp(content, minimumHeight_, std::max(minimumHeight_, tallest))};
}

void DataEditor::wrapFor(qsizetype length) {
    const LineWrapMode mode = length > wrapLimit ? NoWrap : WidgetWidth;
    if (lineWrapMode() != mode)
        setLineWrapMode(mode);
}

void DataEditor::setData(const QString &text) {
    wrapFor(text.size());
    setPlainText(text);
}

void DataEditor::setTextIfDifferent(const QString &text) {
    if (toPlainText() != text)
        setData(text);
}

void DataEditor::insertFromMimeData(const QMimeData *source) {
    // The sum also counts a selection that the paste will replace, so it can come out too high;
    // the textChanged handler then restores wrapping.
    if (source->hasText())
        wrapFor(document()->characterCount() + source->text().size());
    QPlainTextEdit::insertFromMimeData(source);
}

void DataEditor::keyPressEvent(QKeyEvent *event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (submitsOnReturn_ && isReturn && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        emit submitted();
        return;
    }
    if (isReturn && (event->modifiers() & Qt::ShiftModifier)) {
        // Shift+Return is a new line, not the soft line break the editor would insert.
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace overbrow
