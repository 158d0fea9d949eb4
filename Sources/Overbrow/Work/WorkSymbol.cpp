/*
 * Draws symbols and the brand mark for the Work views and keeps tooltips literal. A
 * WorkDynamicColor has to be resolved with current() before painting: WorkSymbolImage does so
 * early and again on palette changes, while WorkSymbolButton does so at every paint and needs no
 * change handler. The functions that make widgets return them without a parent, so the caller has
 * to place them.
 */
#include "Overbrow/Work/WorkSymbol.h"

#include "Overbrow/Design/TarnwickMark.h"
#include "Overbrow/Work/WorkAccessibility.h"

#include <QPainter>
#include <QWidget>
#include <QtMath>

namespace overbrow {

WorkSymbolImage::WorkSymbolImage(QString name, int pixelSize, WorkDynamicColor color,
                                 QWidget *parent)
    : SymbolView(std::move(name), pixelSize, color.current(), parent), color_(color) {
    // Clicks pass through to the widget behind, so a symbol in a pressable row does not swallow
    // the press.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    WorkAccessibility::markDecorative(this);
}

void WorkSymbolImage::setWorkColor(WorkDynamicColor color) {
    // Storing the colour matters as much as applying it: the next palette change resolves color_
    // again and would otherwise bring the old one back.
    color_ = color;
    setColor(color.current());
}

void WorkSymbolImage::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        setColor(color_.current());
    SymbolView::changeEvent(event);
}

QWidget *workSymbol(const QString &name, int pixelSize, WorkDynamicColor color) {
    return new WorkSymbolImage(name, pixelSize, color);
}

// The pre-wrap style keeps line breaks and runs of spaces, which rich text would fold into one
// space.
QString workPlainToolTip(const QString &text) {
    // Qt reads a tooltip as rich text when it looks like markup; escaping keeps it literal.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

void workSetPlainToolTip(QWidget *widget, const QString &text) {
    widget->setToolTip(workPlainToolTip(text));
    // Assistive technologies read a tooltip as the description; they get the words, not the
    // markup that keeps them literal.
    widget->setAccessibleDescription(text);
}

} // namespace overbrow

namespace overbrow {

QWidget *workBrandMarkImage(int size) {
    auto *mark = new TarnwickMark(size);
    mark->setFixedSize(size, size);
    WorkAccessibility::markDecorative(mark);
    return mark;
}

} // namespace overbrow

namespace overbrow {

WorkSymbolButton::WorkSymbolButton(QString symbol, int pixelSize, WorkDynamicColor color,
                                   QWidget *parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), size_(pixelSize), color_(color) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WorkSymbolButton::sizeHint() const {
    // Rounds up so that a fractional side is not cut off: 13.2 gives 14 pixels.
    const int side = qCeil(Symbol::side(size_));
    return QSize(side, side);
}

void WorkSymbolButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Set before anything is drawn, so a press dims the focus ring along with the symbol.
    if (isDown())
        painter.setOpacity(0.6);
    Symbol::paint(painter, QRectF(rect()), symbol_, color_.current(), size_);
    if (focus_.isShown(this))
        paintWorkFocusRing(painter, rect(), 4);
}

void WorkSymbolButton::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

} // namespace overbrow
