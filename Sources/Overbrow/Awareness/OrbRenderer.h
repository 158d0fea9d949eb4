#pragma once

// Draws the orb's layers (halo, body, shade, highlight and the drop shadow of them all) for a
// frame. The gradients and blurs depend only on the size, the palette and the device pixel
// ratio, so they are made once into images at full strength; a frame then draws those images
// with its own opacities and scales.

#include "Overbrow/Awareness/Orb.h"

#include <QImage>
#include <QPointF>

#include <optional>

class QPainter;

namespace overbrow {

class OrbRenderer {
public:
    // Room kept on each side of the orb for its halo and shadow, as a fraction of its size.
    static constexpr qreal marginFraction = 0.5;

    OrbRenderer(qreal size, OrbPalette palette, qreal devicePixelRatio = 1);

    qreal size() const { return size_; }
    // The side of the square the orb draws into, its halo and shadow included.
    qreal extent() const { return size_ * (1 + 2 * marginFraction); }

    // Draws the orb for `frame`, centred on `centre`, from the cached layers.
    void paint(QPainter &painter, QPointF centre, const OrbFrame &frame,
               std::optional<double> level) const;
    // The same frame with every gradient and blur made afresh (what the cache saves).
    static void paintUncached(QPainter &painter, QPointF centre, qreal size,
                              const OrbPalette &palette, const OrbFrame &frame,
                              std::optional<double> level, qreal devicePixelRatio = 1);

private:
    struct Layers {
        QImage glow;      // the drop shadow (the tinted, blurred silhouette) under the halo,
                          // both at full glow: the frame's glow scales them alike
        QImage body;      // the body with its shade
        QImage highlight; // blurred, at full opacity
    };
    static Layers build(qreal size, const OrbPalette &palette, qreal ratio);
    static void draw(QPainter &painter, QPointF centre, qreal size, const Layers &layers,
                     const OrbFrame &frame, std::optional<double> level);

    qreal size_;
    OrbPalette palette_;
    Layers layers_;
};

} // namespace overbrow
