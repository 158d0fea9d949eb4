/*
 * Strokes the eight-spoked glyph by two routes that share the spoke geometry and the pen. The
 * widget paints a square of its own size, while the icon engine draws into whatever rectangle or
 * pixmap QIcon asks for. In the icon route the radius comes from the destination, but padding and
 * line width come from the point size.
 */
#include "Overbrow/Design/TarnwickGlyph.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace overbrow {

namespace {

void addSpokes(QPainterPath &path, QPointF centre, qreal r) {
    for (int k = 0; k < TarnwickGlyphShape::strokeCount; ++k) {
        const qreal theta = k * M_PI / 4;
        const QPointF direction(std::cos(theta), std::sin(theta));
        // A moveTo per spoke keeps the spokes separate and the middle open: with r = 10 each runs
        // from 2 to 10 units from the centre.
        path.moveTo(centre + direction * (TarnwickGlyphShape::innerFraction * r));
        path.lineTo(centre + direction * (TarnwickGlyphShape::outerFraction * r));
    }
}

QPen glyphPen(const QColor &color, qreal width) {
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// Draws the glyph afresh at every size the icon is asked for.
class GlyphIconEngine : public QIconEngine {
public:
    explicit GlyphIconEngine(qreal pointSize) : pointSize_(pointSize) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        TarnwickGlyph::drawMenuBarGlyph(*painter, rect, pointSize_);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1);
    }

    // A pixmap for a high-density screen is asked in device pixels: the glyph is drawn in
    // points, so its line width grows with the scale like the rest of the drawing.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale) override {
        QPixmap image(size);
        image.fill(Qt::transparent);
        // Catches zero, negative and NaN before the divisions below.
        if (!(scale > 0))
            scale = 1;
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        // A 36-pixel image at scale 2 is drawn as an 18-point square; for a point size of 18 the
        // line of 1.98 points becomes 3.96 pixels.
        TarnwickGlyph::drawMenuBarGlyph(
            painter, QRectF(0, 0, size.width() / scale, size.height() / scale), pointSize_);
        return image;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override {
        const int side = int(std::ceil(pointSize_));
        // Smaller requests are kept and larger ones capped: for 18 points, 64 gives 18 and 16
        // stays 16.
        return size.boundedTo(QSize(side, side));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        const int side = int(std::ceil(pointSize_));
        return {QSize(side, side)};
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(pointSize_); }
    QString key() const override { return QStringLiteral("TarnwickGlyph"); }

private:
    qreal pointSize_;
};

} // namespace

QPainterPath TarnwickGlyphShape::path(const QRectF &rect) const {
    QPainterPath path;
    addSpokes(path, rect.center(), std::min(rect.width(), rect.height()) / 2);
    return path;
}

TarnwickGlyph::TarnwickGlyph(qreal size, QColor color, QWidget *parent)
    : QWidget(parent), size_(size), color_(std::move(color)) {
    const int side = int(std::ceil(size_));
    setFixedSize(side, side);
}

const QColor &TarnwickGlyph::accent() {
    static const QColor c = QColor::fromRgbF(1.0, 0.48, 0.1);
    return c;
}

qreal TarnwickGlyph::lineWidth(qreal size) {
    return std::max<qreal>(1, 0.11 * size);
}
qreal TarnwickGlyph::padding(qreal size) {
    return 0.06 * size;
}

QSize TarnwickGlyph::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

void TarnwickGlyph::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // For size 20 the inset is 1.2, so the radius is 8.8; the round cap of the 2.2 line adds 1.1
    // and ends at 9.9 of 10.
    const qreal inset = padding(size_);
    // The widget's side is rounded up, so a fractional size is centred: 17.5 in 18 leaves 0.25 on
    // each side.
    const QRectF square((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    painter.strokePath(TarnwickGlyphShape().path(square.adjusted(inset, inset, -inset, -inset)),
                       glyphPen(color_, lineWidth(size_)));
}

void TarnwickGlyph::drawMenuBarGlyph(QPainter &painter, const QRectF &destination, qreal pointSize,
                                     const QColor &color) {
    // Only the radius follows the destination, so a larger rectangle gets longer but not thicker
    // spokes.
    const qreal r = std::min(destination.width(), destination.height()) / 2 - padding(pointSize);
    QPainterPath path;
    addSpokes(path, destination.center(), r);
    painter.strokePath(path, glyphPen(color, lineWidth(pointSize)));
}

QIcon TarnwickGlyph::menuBarImage(qreal pointSize) {
    // QIcon takes ownership of the engine.
    QIcon icon(new GlyphIconEngine(pointSize));
    icon.setIsMask(true);
    return icon;
}

} // namespace overbrow
