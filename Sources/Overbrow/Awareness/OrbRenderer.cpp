/*
 * Splits drawing an orb into slow work done once and quick work done for a frame. build() paints
 * the halo, body and highlight with radial gradients, derives the drop shadow from the three and
 * returns images at full strength; draw() then composes those images with the frame's opacities
 * and scales. paint() hands draw() the layers stored at construction, while paintUncached() builds
 * a set for a single call. Both steps measure from the same size and margin, so layers must be
 * drawn with the size they were built for.
 */
#include "Overbrow/Awareness/OrbRenderer.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <vector>

namespace overbrow {

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// The side is in device pixels, rounded up and at least 1: an extent of 40 at ratio 1.5 gives 60.
// With the ratio set on the image, painters on it work in points.
QImage blank(qreal extent, qreal ratio) {
    const int side = std::max(1, int(std::ceil(extent * ratio)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// One pass of a box blur along rows (horizontal) or columns, on premultiplied pixels.
void boxPass(QImage &image, int radius, bool horizontal) {
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // The sums read this copy, because the window still has to subtract pixels whose places
    // already hold blurred output.
    std::vector<quint32> line(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto pixel = [&](int i) -> quint32 & {
            const int x = horizontal ? i : l;
            const int y = horizontal ? l : i;
            return reinterpret_cast<quint32 *>(image.scanLine(y))[x];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = pixel(i);
        int sum[4] = {0, 0, 0, 0};
        // Positions past either end add nothing but still count in the divisor, so colour fades
        // towards transparent at the image's border.
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return;
            const quint32 p = line[size_t(i)];
            for (int c = 0; c < 4; ++c)
                sum[c] += sign * int((p >> (8 * c)) & 0xFF);
        };
        for (int i = -radius; i <= radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            quint32 out = 0;
            for (int c = 0; c < 4; ++c)
                out |= quint32(std::clamp(sum[c] / window, 0, 255)) << (8 * c);
            pixel(i) = out;
            // The sum slides to the next pixel: one value leaves and one enters, so the cost per
            // pixel does not grow with the radius.
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

// A Gaussian-like blur of `radius` points: three box passes each way.
void blur(QImage &image, qreal radius) {
    // Half the radius, in whole device pixels: 14 points at ratio 2 give 14, while 0.6 points at
    // ratio 1 give 0, which boxPass leaves unblurred.
    const int px = int(std::lround(radius * image.devicePixelRatio() / 2.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, px, true);
        boxPass(image, px, false);
    }
}

} // namespace

// layers_ is initialised after palette_ and reads the member, since the argument has been moved
// from by then.
OrbRenderer::OrbRenderer(qreal size, OrbPalette palette, qreal devicePixelRatio)
    : size_(size), palette_(std::move(palette)), layers_(build(size, palette_, devicePixelRatio)) {}

OrbRenderer::Layers OrbRenderer::build(qreal s, const OrbPalette &palette, qreal ratio) {
    const qreal extent = s * (1 + 2 * marginFraction);
    const QPointF c(extent / 2, extent / 2);
    const QRectF box(c.x() - s / 2, c.y() - s / 2, s, s);
    Layers layers;

    // Halo, at full glow: the frame's glow scales its opacity.
    QImage halo = blank(extent, ratio);
    {
        QPainter p(&halo);
        p.setRenderHint(QPainter::Antialiasing);
        // Stops are fractions of the 0.75 s radius: the glow stays at 0.55 out to 0.15 s, then
        // fades to nothing 0.25 s beyond the body's edge, inside the 0.5 s margin.
        QRadialGradient g(c, 0.75 * s);
        g.setColorAt(0.15 / 0.75, withAlpha(palette.glow, 0.55));
        g.setColorAt(1, withAlpha(palette.glow, 0));
        g.setColorAt(0, withAlpha(palette.glow, 0.55));
        p.fillRect(QRectF(c.x() - 0.75 * s, c.y() - 0.75 * s, 1.5 * s, 1.5 * s), g);
    }

    // Body and shade.
    layers.body = blank(extent, ratio);
    {
        QPainter p(&layers.body);
        p.setRenderHint(QPainter::Antialiasing);
        // The centre sits up and to the left of the middle, which makes the sphere look lit from
        // there; the core colour is reached at 0.62 × 0.66 s, about 0.41 s away.
        QRadialGradient g(QPointF(box.x() + 0.36 * s, box.y() + 0.32 * s), 0.66 * s);
        g.setColorAt(0, palette.glint);
        g.setColorAt(0.28, palette.glow);
        g.setColorAt(0.62, palette.core);
        g.setColorAt(1, palette.core);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(box);
        QRadialGradient shade(QPointF(box.x() + 0.72 * s, box.y() + 0.78 * s), 0.6 * s);
        shade.setColorAt(0, QColor(0, 0, 0, 89));
        shade.setColorAt(0.1 / 0.6, QColor(0, 0, 0, 89));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(box, shade);
    }

    // Highlight at full strength, blurred; the frame's glint sets its opacity and scale.
    layers.highlight = blank(extent, ratio);
    {
        QPainter p(&layers.highlight);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF hc(c.x() - 0.16 * s, c.y() - 0.20 * s);
        QRadialGradient g(hc, 0.22 * s);
        g.setColorAt(0, palette.glint);
        g.setColorAt(1, withAlpha(palette.glint, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(hc, 0.18 * s, 0.14 * s);
    }
    blur(layers.highlight, 0.03 * s);

    // The drop shadow: the silhouette of everything above at full glow, tinted and blurred;
    // the halo goes over it.
    layers.glow = blank(extent, ratio);
    {
        QPainter p(&layers.glow);
        p.drawImage(QPointF(0, 0), halo);
        p.drawImage(QPointF(0, 0), layers.body);
        p.drawImage(QPointF(0, 0), layers.highlight);
        // SourceIn keeps the alpha already painted and replaces the colour, so the three layers
        // become one flat tint at 0.8 of their combined alpha.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, extent, extent), withAlpha(palette.glow, 0.8));
    }
    blur(layers.glow, 0.35 * s);
    {
        // Drawn after the blur so that the halo keeps its own falloff.
        QPainter p(&layers.glow);
        p.drawImage(QPointF(0, 0), halo);
    }
    return layers;
}

void OrbRenderer::draw(QPainter &painter, QPointF centre, qreal s, const Layers &layers,
                       const OrbFrame &frame, std::optional<double> level) {
    const qreal extent = s * (1 + 2 * marginFraction);
    // The two factors multiply: a scale of 1.02 with a level of 0.5 gives 1.02 × 1.075, about
    // 1.097.
    const qreal k = qreal(frame.scale) * OrbPose::levelBoost(level);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(centre);
    painter.scale(k, k);
    const QPointF origin(-extent / 2, -extent / 2);
    const qreal opacity = painter.opacity();
    const double glow = std::clamp(frame.glow, 0.0, 1.0);
    // Opacities multiply the one the caller set, so an orb inside a fading parent fades with it.
    painter.setOpacity(opacity * glow);
    painter.drawImage(origin, layers.glow);
    painter.setOpacity(opacity);
    painter.drawImage(origin, layers.body);
    // The highlight grows about its own centre with the glint.
    const QPointF hc(-0.16 * s, -0.20 * s);
    const qreal grow = 1 + 0.15 * frame.glint;
    // Moving to hc, scaling and moving back keeps that point fixed; it must match the highlight's
    // centre in build().
    painter.translate(hc);
    painter.scale(grow, grow);
    painter.translate(-hc);
    // Rests at 0.85 and reaches full opacity at a glint of about 0.18; beyond that a flare shows
    // only as growth.
    painter.setOpacity(opacity * std::min(1.0, 0.85 * (1 + frame.glint)));
    painter.drawImage(origin, layers.highlight);
    painter.restore();
}

void OrbRenderer::paint(QPainter &painter, QPointF centre, const OrbFrame &frame,
                        std::optional<double> level) const {
    draw(painter, centre, size_, layers_, frame, level);
}

void OrbRenderer::paintUncached(QPainter &painter, QPointF centre, qreal size,
                                const OrbPalette &palette, const OrbFrame &frame,
                                std::optional<double> level, qreal devicePixelRatio) {
    draw(painter, centre, size, build(size, palette, devicePixelRatio), frame, level);
}

} // namespace overbrow
