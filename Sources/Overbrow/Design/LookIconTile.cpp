/*
 * Paints a symbol over a rounded square in a faint wash of the same tint, at a size fixed on
 * construction.
 */
#include "Overbrow/Design/LookIconTile.h"

#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/Symbol.h"

#include <QPainter>

#include <cmath>

namespace overbrow {

LookIconTile::LookIconTile(QString icon, QColor tint, qreal side, qreal radius, qreal symbolSize,
                           QWidget *parent)
    : QWidget(parent), icon_(std::move(icon)), tint_(std::move(tint)), side_(side), radius_(radius),
      symbolSize_(symbolSize) {
    setFixedSize(sizeHint());
}

QSize LookIconTile::sizeHint() const {
    const int s = int(std::ceil(side_));
    return {s, s};
}

void LookIconTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = tint_;
    // Scales the tint's own alpha: a tint at 0.5 gives a wash at 0.07, while the symbol keeps 0.5.
    wash.setAlphaF(tint_.alphaF() * 0.14);
    const QRectF tile(0, 0, side_, side_);
    LookShapes::fill(painter, tile, radius_, wash);
    Symbol::paint(painter, tile, icon_, tint_, symbolSize_);
}

} // namespace overbrow
