#pragma once

// The one conversion between Qt's global coordinates (origin at the top left, y growing
// downwards) and screen space (origin at the bottom left of the primary screen, y growing
// upwards) in which the notch geometry and the window frames are reasoned about.

#include "Overbrow/Design/ScreenRect.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

namespace overbrow {

class ScreenSpace {
public:
    // Over the primary screen's bottom edge in Qt coordinates.
    explicit ScreenSpace(double primaryBottom) : bottom_(primaryBottom) {}
    // The application's primary screen now; a zero bottom when there is no screen.
    static ScreenSpace current();

    ScreenRect fromQt(const QRectF &rect) const;
    QRectF toQt(const ScreenRect &rect) const;
    // A pixel position stands for the centre of its pixel.
    ScreenPoint fromQt(QPoint pixel) const;
    ScreenPoint fromQt(QPointF point) const;
    QPointF toQt(ScreenPoint point) const;

private:
    double bottom_;
};

} // namespace overbrow
