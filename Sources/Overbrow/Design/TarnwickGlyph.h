#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QWidget>

namespace overbrow {

// The eight-spoked brand glyph as a path: straight spokes at every 45 degrees from 0.2 to 1.0
// of the radius (half the smaller side of the rectangle), around the rectangle's centre.
struct TarnwickGlyphShape {
    static constexpr int strokeCount = 8;
    static constexpr qreal innerFraction = 0.2;
    static constexpr qreal outerFraction = 1.0;

    QPainterPath path(const QRectF &rect) const;
};

// The glyph stroked in `color` (width the larger of 1 and 0.11 of the size, round caps),
// inset by 0.06 of the size, in a square of `size` points. Decoration only.
class TarnwickGlyph : public QWidget {
    Q_OBJECT
public:
    TarnwickGlyph(qreal size, QColor color, QWidget *parent = nullptr);

    // The glyph's accent colour, sRGB 1.0, 0.48, 0.1.
    static const QColor &accent();
    static qreal lineWidth(qreal size);
    static qreal padding(qreal size);

    // A square icon of pointSize that strokes the glyph into whatever rectangle it is drawn
    // at, marked as a mask so that the desktop tints it (a menu-bar template image).
    static QIcon menuBarImage(qreal pointSize);
    // The drawing of menuBarImage into a destination rectangle, in the given colour.
    static void drawMenuBarGlyph(QPainter &painter, const QRectF &destination, qreal pointSize,
                                 const QColor &color = Qt::black);

    qreal glyphSize() const { return size_; }
    QColor color() const { return color_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal size_;
    QColor color_;
};

} // namespace overbrow
