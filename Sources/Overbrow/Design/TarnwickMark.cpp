#include "Overbrow/Design/TarnwickMark.h"

#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Design/TarnwickBrand.h"

#include <QPainter>

#include <cmath>

namespace overbrow {

TarnwickMark::TarnwickMark(qreal size, QWidget *parent)
    : TarnwickMark(size, TarnwickBrand::mark(), parent) {}

TarnwickMark::TarnwickMark(qreal size, std::optional<QImage> image, QWidget *parent)
    : QWidget(parent), size_(size), image_(std::move(image)) {
    const int side = int(std::ceil(size_));
    setFixedSize(side, side);
}

QSize TarnwickMark::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

void TarnwickMark::paint(QPainter &painter, const QRectF &rect,
                         const std::optional<QImage> &image) {
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    if (!image) {
        // A symbol drawn for a size of `side` points is about `side` points tall; the flame
        // reaches a little past the square, above and below. Its text box is taller than the
        // square around the same centre, so that the flame is not cut where there is room
        // around it (a window's icon); a view of the square's size still shows the square.
        Symbol::paint(painter, square.adjusted(0, -side / 4, 0, side / 4), u"flame.fill",
                      TarnwickBrand::ember(), side);
        return;
    }
    QSizeF fitted = image->size();
    fitted.scale(square.size(), Qt::KeepAspectRatio);
    const QRectF target(square.center().x() - fitted.width() / 2,
                        square.center().y() - fitted.height() / 2, fitted.width(), fitted.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *image);
    painter.restore();
}

void TarnwickMark::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF square((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    paint(painter, square, image_);
}

} // namespace overbrow
