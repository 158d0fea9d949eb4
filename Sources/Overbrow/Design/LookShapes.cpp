/*
 * Builds the outlines of rounded rectangles and capsules as painter paths, and fills or strokes
 * them. The strokes shrink the rectangle before asking for the same outline, so fill and border
 * follow one geometry. The combined fill and hairline goes through those same functions, either
 * directly on the caller's painter or once into a pixmap kept in Qt's pixmap cache.
 */
#include "Overbrow/Design/LookShapes.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QString>
#include <QTransform>

#include <algorithm>

namespace overbrow::LookShapes {

namespace {

// A continuous corner reaches this many radii along each edge from the corner point.
constexpr qreal kReach = 1.52866483;

// Adds one continuous corner, from the point on the incoming edge to the point on the
// outgoing edge. `corner` is the rectangle's corner point; `in` and `out` are unit vectors
// pointing from the corner back along the incoming edge and forward along the outgoing one.
void addCorner(QPainterPath &path, QPointF corner, QPointF in, QPointF out, qreal r) {
    // Turns distances counted in radii from the corner point into a position, so the same numbers
    // serve all four corners.
    auto at = [&](qreal alongIn, qreal alongOut) {
        return corner + in * (alongIn * r) + out * (alongOut * r);
    };
    // The path must already stand at kReach radii along the incoming edge, because the first curve
    // starts from the current point. The three curves mirror each other around the corner's
    // diagonal.
    path.cubicTo(at(1.08849323, 0), at(0.86840689, 0.02221722), at(0.66993427, 0.06549600));
    path.cubicTo(at(0.43295229, 0.11836015), at(0.11836015, 0.43295229),
                 at(0.06549600, 0.66993427));
    path.cubicTo(at(0.02221722, 0.86840689), at(0, 1.08849323), at(0, kReach));
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius) {
    QPainterPath path;
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    radius = std::max<qreal>(0, radius);
    if (radius == 0) {
        path.addRect(rect);
        return path;
    }
    // Two corners share each edge, so a corner may reach at most half the shorter side. In a 40 by
    // 40 rectangle the limit is 20: radius 12 reaches about 18.3 and stays continuous, radius 14
    // would reach about 21.4 and gets circular arcs of 14, and radius 30 is cut to 20.
    if (radius * kReach > limit) {
        const qreal r = std::min(radius, limit);
        path.addRoundedRect(rect, r, r);
        return path;
    }
    const qreal r = radius;
    const qreal left = rect.left(), right = rect.right(), top = rect.top(), bottom = rect.bottom();
    // Runs clockwise on screen from the top edge; each line ends exactly where the next corner
    // begins.
    path.moveTo(left + kReach * r, top);
    path.lineTo(right - kReach * r, top);
    addCorner(path, {right, top}, {-1, 0}, {0, 1}, r);
    path.lineTo(right, bottom - kReach * r);
    addCorner(path, {right, bottom}, {0, -1}, {-1, 0}, r);
    path.lineTo(left + kReach * r, bottom);
    addCorner(path, {left, bottom}, {1, 0}, {0, -1}, r);
    path.lineTo(left, top + kReach * r);
    addCorner(path, {left, top}, {0, 1}, {1, 0}, r);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF &rect) {
    QPainterPath path;
    const qreal r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

void fill(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color) {
    painter.fillPath(continuousRoundedRect(rect, radius), color);
}

void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color) {
    painter.fillPath(capsule(rect), color);
}

void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color,
                  qreal width) {
    // A pen is centred on its path, so the path moves in by half the width to keep the stroke
    // inside. The radius shrinks by the same amount to stay parallel to the edge: width 0.5 and
    // radius 12 give an inset of 0.25 and a radius of 11.75.
    const qreal half = width / 2;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    painter.save();
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(inner, std::max<qreal>(0, radius - half)));
    painter.restore();
}

void strokeCapsuleInside(QPainter &painter, const QRectF &rect, const QColor &color, qreal width) {
    const qreal half = width / 2;
    painter.save();
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsule(rect.adjusted(half, half, -half, -half)));
    painter.restore();
}

void fillWithHairline(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill,
                      const QColor &hairline) {
    const QSize size = rect.size().toSize();
    // Only a rectangle with whole coordinates and a whole, non-empty size can be copied from a
    // pixmap, and only under a plain translation; scaling or rotation would resample it, so those
    // cases are drawn directly.
    const bool whole = QRectF(rect.topLeft().toPoint(), QSizeF(size)) == rect && !size.isEmpty();
    if (!whole || painter.transform().type() > QTransform::TxTranslate) {
        // The parameter named fill hides the function here, hence the qualified call.
        LookShapes::fill(painter, rect, radius, fill);
        strokeInside(painter, rect, radius, hairline);
        return;
    }
    // Stroking a thin curved border costs about a millisecond for a card: it is drawn once
    // for each size and then copied.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // The key holds each input that changes the pixels, the screen's pixel ratio included. The
    // position is left out, so equal shapes in different places share one pixmap. A new input to
    // the drawing must be added here too.
    const QString key = QStringLiteral("overbrow.shape.%1x%2.%3.%4.%5.%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(fill.rgba(), 0, 16)
                            .arg(hairline.rgba(), 0, 16)
                            .arg(ratio);
    QPixmap shape;
    if (!QPixmapCache::find(key, &shape)) {
        // The pixmap is sized in device pixels but drawn in points: 100 by 40 at ratio 2 takes 200
        // by 80 pixels.
        shape = QPixmap(size * ratio);
        shape.setDevicePixelRatio(ratio);
        shape.fill(Qt::transparent);
        QPainter drawn(&shape);
        drawn.setRenderHint(QPainter::Antialiasing);
        const QRectF at(QPointF(0, 0), QSizeF(size));
        LookShapes::fill(drawn, at, radius, fill);
        strokeInside(drawn, at, radius, hairline);
        drawn.end();
        QPixmapCache::insert(key, shape);
    }
    painter.drawPixmap(rect.topLeft(), shape);
}

} // namespace overbrow::LookShapes
