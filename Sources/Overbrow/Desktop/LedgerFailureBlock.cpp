/*
 * Stacks a failure's reason over its hint as two labels and paints the dot into the left margin
 * kept free for it. The dot's height is taken from the headline at each paint, so it follows the
 * label's font and position.
 */
#include "Overbrow/Desktop/LedgerFailureBlock.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Desktop/LedgerPieces.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// Together with dotGap this makes the left margin 7 + 8 = 15.
constexpr qreal dotSide = 7;
constexpr int dotGap = 8;

} // namespace

LedgerFailureBlock::LedgerFailureBlock(const LedgerFailureCopy &copy, Style style, QWidget *parent)
    : QWidget(parent) {
    using LedgerPieces::Select;
    auto *layout = new QVBoxLayout(this);
    // The headline and hint stand to the right of the dot.
    layout->setContentsMargins(int(dotSide) + dotGap, 0, 0, 0);
    layout->setSpacing(style.spacing);
    headline_ =
        LedgerPieces::text(copy.reason, style.headlineSize, QFont::DemiBold, Look::textPrimary(),
                           style.headlineSelectable ? Select::yes : Select::no, this);
    hint_ = LedgerPieces::text(copy.hint, 12, QFont::Normal, Look::textSecondary(),
                               style.hintSelectable ? Select::yes : Select::no, this);
    layout->addWidget(headline_);
    layout->addWidget(hint_);
}

void LedgerFailureBlock::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Look::stopFill());
    // Centred on the headline's first line.
    const QFontMetricsF metrics(headline_->font());
    // With the headline at y 0, ascent 12 and cap height 9, the centre is 7.5 and the dot spans 4
    // to 11.
    const qreal centre = headline_->y() + metrics.ascent() - metrics.capHeight() / 2;
    painter.drawEllipse(QRectF(0, centre - dotSide / 2, dotSide, dotSide));
}

} // namespace overbrow
