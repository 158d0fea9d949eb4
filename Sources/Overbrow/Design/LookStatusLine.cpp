/*
 * Draws a status dot with upper-case text beside it and reports the size both need. Measuring and
 * painting use the same font, dot size and gap, so at its hinted width the text fits whole; in
 * less space it is elided. The active flag picks the colours of both parts.
 */
#include "Overbrow/Design/LookStatusLine.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/NotchChrome.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace overbrow {

namespace {
constexpr qreal kDot = 7;
constexpr qreal kSpacing = 5;
} // namespace

LookStatusLine::LookStatusLine(QString text, bool active, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), active_(active) {
    // The accessible name keeps the text as given, while the painted text is in upper case.
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont LookStatusLine::textFont() const {
    QFont font = Look::sans(12, QFont::DemiBold);
    // The spacing is part of the font, so the metrics count it when measuring and eliding.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return font;
}

QColor LookStatusLine::dotColor() const {
    return active_ ? TarnwickSurfaces::statusGreen() : Look::textTertiary();
}

QColor LookStatusLine::textColor() const {
    return active_ ? TarnwickSurfaces::statusGreen() : Look::textSecondary();
}

QSize LookStatusLine::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    // Rounded up, since a fraction of a pixel too little would already elide the text.
    return {int(std::ceil(kDot + kSpacing + metrics.horizontalAdvance(shownText()))),
            int(std::ceil(std::max(kDot, metrics.height())))};
}

QSize LookStatusLine::minimumSizeHint() const {
    // Room for the dot and its gap only, 7 + 5 = 12; the text may shrink away entirely, but the
    // height stays that of the full line.
    return {int(kDot + kSpacing), sizeHint().height()};
}

void LookStatusLine::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal mid = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor());
    painter.drawEllipse(QRectF(0, mid - kDot / 2, kDot, kDot));

    const QFont font = textFont();
    const qreal x = kDot + kSpacing;
    const QRectF textRect(x, 0, width() - x, height());
    painter.setFont(font);
    painter.setPen(textColor());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(shownText(), Qt::ElideRight, textRect.width()));
}

} // namespace overbrow
