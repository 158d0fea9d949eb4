/*
 * Presents text through the base label, adding a width limit and keeping the tooltip and
 * accessible name in step with each new text.
 */
#include "Overbrow/Awareness/ClipboardPeekLine.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Work/WorkSymbol.h"

namespace overbrow {

ClipboardPeekLine::ClipboardPeekLine(QString text, QWidget *parent)
    : LookLabel(std::move(text), Look::sans(10, QFont::Medium), Look::textSecondary(), parent) {
    setMaximumWidth(maxWidth);
    setAlignment(Qt::AlignRight);
    AccessibleElement::mark(this, QAccessible::StaticText);
    apply();
}

void ClipboardPeekLine::setText(const QString &text) {
    LookLabel::setText(text);
    // Has to follow the base call, since it reads the new text back through text().
    apply();
}

void ClipboardPeekLine::apply() {
    // What was copied came from anywhere: the tooltip keeps it literal.
    setToolTip(workPlainToolTip(text()));
    setAccessibleName(QStringLiteral("Clipboard ") + text());
}

QSize ClipboardPeekLine::sizeHint() const {
    const QSize natural = LookLabel::sizeHint();
    // A natural width of 200 is hinted as 140, and one of 90 stays 90.
    return {std::min(maxWidth, natural.width()), natural.height()};
}

QSize ClipboardPeekLine::minimumSizeHint() const {
    return {0, LookLabel::sizeHint().height()};
}

} // namespace overbrow
