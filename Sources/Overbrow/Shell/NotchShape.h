#pragma once

// The outline of the notch panel in every stage: a flat top with small rounded corners, sides
// that draw inward by a flare along an S-curve, and a bottom with larger rounded corners. Its
// radii and flare interpolate, so a stage change morphs the outline.

#include "Overbrow/Design/NotchSize.h"

#include <QPainterPath>
#include <QRectF>

namespace overbrow {

struct NotchRadii {
    double top = 0;
    double bottom = 0;
    bool operator==(const NotchRadii &) const = default;

    static NotchRadii forSize(NotchSize size);
    static double flare(NotchSize size);
};

struct NotchShape {
    double topRadius = 0;
    double bottomRadius = 0;
    double flare = 0;
    // How far the outline lies inside its rectangle on every side; never interpolated.
    double insetAmount = 0;

    NotchShape() = default;
    NotchShape(double top, double bottom, double flare)
        : topRadius(top), bottomRadius(bottom), flare(flare) {}
    // The outline of a stage.
    static NotchShape forSize(NotchSize size);

    // The outline in a rectangle whose y grows downwards (the top edge is the minimum y).
    QPainterPath path(const QRectF &rect) const;
    NotchShape inset(double amount) const;
    // Radii and flare a fraction of the way from this shape to another.
    NotchShape interpolated(const NotchShape &to, double fraction) const;

    bool operator==(const NotchShape &) const = default;
};

} // namespace overbrow
