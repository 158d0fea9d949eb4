/*
 * Looks up the corner radii and side flare of each notch stage and turns them into a closed
 * painter path. Insetting and interpolating return changed copies, and path() alone fits the
 * values to a rectangle, so a shape may hold radii larger than the space it is drawn in.
 */
#include "Overbrow/Shell/NotchShape.h"

#include <algorithm>

namespace overbrow {

namespace {
// The cubic Bézier constant of a quarter circle.
constexpr double kQuarter = 0.5522847498307936;
} // namespace

NotchRadii NotchRadii::forSize(NotchSize size) {
    switch (size) {
    case NotchSize::closed:
        return {6, 12};
    case NotchSize::peek:
        return {8, 18};
    case NotchSize::open:
        break;
    }
    return {12, 28};
}

double NotchRadii::flare(NotchSize size) {
    switch (size) {
    case NotchSize::closed:
        return 6;
    case NotchSize::peek:
        return 8;
    case NotchSize::open:
        break;
    }
    return 0;
}

NotchShape NotchShape::forSize(NotchSize size) {
    const NotchRadii radii = NotchRadii::forSize(size);
    return NotchShape(radii.top, radii.bottom, NotchRadii::flare(size));
}

// Insets add up over repeated calls. The radii stay as they are; only the rectangle used by path()
// shrinks.
NotchShape NotchShape::inset(double amount) const {
    NotchShape copy = *this;
    copy.insetAmount += amount;
    return copy;
}

// The fraction is not limited, so values outside 0 to 1 run past either shape. The inset stays
// that of this shape.
NotchShape NotchShape::interpolated(const NotchShape &to, double fraction) const {
    NotchShape mixed = *this;
    mixed.topRadius += (to.topRadius - topRadius) * fraction;
    mixed.bottomRadius += (to.bottomRadius - bottomRadius) * fraction;
    mixed.flare += (to.flare - flare) * fraction;
    return mixed;
}

QPainterPath NotchShape::path(const QRectF &rect) const {
    const QRectF r = rect.adjusted(insetAmount, insetAmount, -insetAmount, -insetAmount);
    const double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
    const double w = r.width(), h = r.height();
    // Capping both radii at half the shorter side keeps t + b within the height, so the sides
    // never run upwards. The inner max keeps clamp's upper bound from falling below zero when the
    // inset exceeds the rectangle.
    const double half = std::min(w, h) / 2;
    const double t = std::clamp(topRadius, 0.0, std::max(half, 0.0));
    const double b = std::clamp(bottomRadius, 0.0, std::max(half, 0.0));
    // Taken against the radii before they were limited.
    const double f = std::max(0.0, std::min(flare, w / 2 - std::max(topRadius, bottomRadius)));
    // Both control points of a flared side lie at this height, which makes the S-curve leave and
    // arrive vertically. Closed stage, 200 by 32: t = 6, b = 12, f = 6, m = (6 + 20) / 2 = 13.
    const double m = (minY + t + maxY - b) / 2;
    const double k = kQuarter;

    QPainterPath p;
    p.moveTo(minX + t, minY);
    p.lineTo(maxX - t, minY);
    if (t > 0)
        p.cubicTo(maxX - t + k * t, minY, maxX, minY + t - k * t, maxX, minY + t);
    if (f > 0)
        p.cubicTo(maxX, m, maxX - f, m, maxX - f, maxY - b);
    else
        p.lineTo(maxX, maxY - b);
    if (b > 0)
        p.cubicTo(maxX - f, maxY - b + k * b, maxX - f - b + k * b, maxY, maxX - f - b, maxY);
    p.lineTo(minX + f + b, maxY);
    if (b > 0)
        p.cubicTo(minX + f + b - k * b, maxY, minX + f, maxY - b + k * b, minX + f, maxY - b);
    if (f > 0)
        p.cubicTo(minX + f, m, minX, m, minX, minY + t);
    else
        p.lineTo(minX, minY + t);
    if (t > 0)
        p.cubicTo(minX, minY + t - k * t, minX + t - k * t, minY, minX + t, minY);
    p.closeSubpath();
    return p;
}

} // namespace overbrow
