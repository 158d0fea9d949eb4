/*
 * Paints a text centred on a rounded tint of its own colour and sizes itself to that text. The
 * setters go through setState, which decides between a new layout and a mere repaint. sizeHint and
 * paintEvent share font and paddings and must stay in step.
 */
#include "Overbrow/Design/StateChip.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookShapes.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace overbrow {

StateChip::StateChip(QString text, QColor color, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), color_(std::move(color)) {
    setFont(Look::sans(9, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reads the member, since the parameter has been moved from.
    setAccessibleName(text_);
}

void StateChip::setText(const QString &text) {
    setState(text, color_);
}

void StateChip::setColor(const QColor &color) {
    setState(text_, color);
}

void StateChip::setState(const QString &text, const QColor &color) {
    if (text == text_ && color == color_)
        return;
    // Compared before the assignment, which would make both equal. Colour does not enter sizeHint.
    const bool resized = text != text_;
    text_ = text;
    color_ = color;
    setAccessibleName(text_);
    if (resized)
        updateGeometry();
    update();
}

QSize StateChip::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up so the text is not cut: 31.4 + 16 gives 48.
    return {int(std::ceil(metrics.horizontalAdvance(text_) + 2 * paddingH)),
            int(std::ceil(metrics.height() + 2 * paddingV))};
}

QSize StateChip::minimumSizeHint() const {
    return sizeHint();
}

void StateChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QColor fill = color_;
    // Scales the colour's own alpha: at 0.5 the fill gets 0.08.
    fill.setAlphaF(float(fillOpacity * color_.alphaF()));
    LookShapes::fill(painter, rect(), cornerRadius, fill);
    painter.setFont(font());
    painter.setPen(color_);
    const QRectF inside = QRectF(rect()).adjusted(paddingH, paddingV, -paddingH, -paddingV);
    painter.drawText(inside, Qt::AlignCenter | Qt::TextSingleLine, text_);
}

} // namespace overbrow
