#pragma once

// Shapes of the notch shell's pieces: rounded rectangles with continuous corners, capsules,
// and hairline borders drawn inside a shape's edge.

#include <QPainterPath>
#include <QRectF>

class QColor;
class QPainter;

namespace overbrow::LookShapes {

// A rounded rectangle whose corners ease into the straight edges (a continuous curvature
// corner rather than a circular arc). Where the rectangle is too small for the longer curve,
// the corners fall back to circular arcs of the largest radius that fits.
QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius);
// A rectangle with fully rounded short sides.
QPainterPath capsule(const QRectF &rect);

// Fills the shape made by `shape` over rect.
void fill(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color);
void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color);
// Strokes a border of `width` lying inside the edge of the rounded rectangle or capsule.
void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color,
                  qreal width = 0.5);
void strokeCapsuleInside(QPainter &painter, const QRectF &rect, const QColor &color,
                         qreal width = 0.5);
// Fills the rounded rectangle and strokes its hairline inside the edge, as `fill` and
// `strokeInside` do; a shape of whole points is drawn once per size and then copied.
void fillWithHairline(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill,
                      const QColor &hairline);

} // namespace overbrow::LookShapes
