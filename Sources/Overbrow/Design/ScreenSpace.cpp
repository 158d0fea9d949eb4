/*
 * Flips the y axis about the primary screen's bottom edge, so the same subtraction serves both
 * directions.
 */
#include "Overbrow/Design/ScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>

namespace overbrow {

ScreenSpace ScreenSpace::current() {
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        return ScreenSpace(0);
    const QRect g = primary->geometry();
    // Summed by hand because QRect::bottom() is one less than y plus height.
    return ScreenSpace(double(g.y()) + double(g.height()));
}

ScreenRect ScreenSpace::fromQt(const QRectF &rect) const {
    // The lower Qt edge becomes the origin: with bottom_ 900, y 100 and height 50 give 750.
    return {rect.x(), bottom_ - (rect.y() + rect.height()), rect.width(), rect.height()};
}

QRectF ScreenSpace::toQt(const ScreenRect &rect) const {
    return {rect.x, bottom_ - (rect.y + rect.height), rect.width, rect.height};
}

ScreenPoint ScreenSpace::fromQt(QPoint pixel) const {
    return {pixel.x() + 0.5, bottom_ - (pixel.y() + 0.5)};
}

ScreenPoint ScreenSpace::fromQt(QPointF point) const {
    return {point.x(), bottom_ - point.y()};
}

QPointF ScreenSpace::toQt(ScreenPoint point) const {
    return {point.x, bottom_ - point.y};
}

} // namespace overbrow
