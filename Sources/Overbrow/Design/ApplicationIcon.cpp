/*
 * Draws the brand mark as pixels at a requested size or as SVG text with the same geometry. Both
 * go through drawIcon, which needs the extent the mark really covers. That extent comes from a dry
 * run on a paint device that records outlines and images instead of pixels. The SVG writer uses
 * the same recorder and turns the recorded pieces into elements in drawing order, so later ones
 * lie on top.
 */
#include "Overbrow/Design/ApplicationIcon.h"

#include "Overbrow/Design/TarnwickBrand.h"
#include "Overbrow/Design/TarnwickMark.h"

#include <QBuffer>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <vector>

namespace overbrow::ApplicationIcon {

namespace {

// One thing the mark's drawing put down, in drawing order: a filled outline, or an image.
struct Piece {
    // Outline and target are both in device coordinates, with the painter's transform already
    // applied. A null image is what marks a piece as an outline.
    QPainterPath outline;
    QColor color;
    QRectF target;
    QImage image;
};

// Keeps what is drawn as outlines instead of pixels. Text reaches it as its glyphs' outlines
// (the base class turns a text item into a path it then fills).
class OutlineEngine : public QPaintEngine {
public:
    OutlineEngine() : QPaintEngine(AllFeatures) {}

    std::vector<Piece> pieces;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    // Copies just the parts flagged as changed, so the members hold the current state when a
    // drawing call arrives.
    void updateState(const QPaintEngineState &state) override {
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
        if (state.state() & DirtyBrush)
            brush_ = state.brush();
        if (state.state() & DirtyPen)
            pen_ = state.pen();
    }

    void drawPath(const QPainterPath &path) override {
        if (brush_.style() != Qt::NoBrush)
            pieces.push_back({transform_.map(path), brush_.color(), {}, {}});
        // Recorded after the fill, so the stroke lies on top. The stroke is built before the
        // transform is applied, so the pen's width scales with the drawing.
        if (pen_.style() != Qt::NoPen) {
            QPainterPathStroker stroker(pen_);
            QPainterPath stroke = transform_.map(stroker.createStroke(path));
            // A stroke's outline can overlap itself; odd-even filling would punch holes where it
            // does.
            stroke.setFillRule(Qt::WindingFill);
            pieces.push_back({std::move(stroke), pen_.color(), {}, {}});
        }
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        // A polyline stays open, so its stroke gets no edge from the last point back to the first.
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        drawPath(path);
    }

    void drawImage(const QRectF &rect, const QImage &image, const QRectF &source,
                   Qt::ImageConversionFlags) override {
        pieces.push_back({{}, {}, transform_.mapRect(rect), image.copy(source.toAlignedRect())});
    }

    void drawPixmap(const QRectF &rect, const QPixmap &pixmap, const QRectF &source) override {
        drawImage(rect, pixmap.toImage(), source, Qt::AutoColor);
    }

private:
    QTransform transform_;
    QBrush brush_;
    QPen pen_;
};

class OutlineDevice : public QPaintDevice {
public:
    explicit OutlineDevice(int side) : side_(side) {}

    OutlineEngine &engine() const { return engine_; }
    QPaintEngine *paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return side_;
        case PdmWidthMM:
        case PdmHeightMM:
            // Millimetres at 96 dots per inch, 25.4 mm to the inch: a side of 256 gives 67 in
            // whole numbers.
            return side_ * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    int side_;
    mutable OutlineEngine engine_;
};

void drawMark(QPainter &painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    TarnwickMark::paint(painter, QRectF(0, 0, drawingSide, drawingSide), TarnwickBrand::mark());
}

// What the mark covers when drawn for a square of drawingSide: the symbol that stands in for a
// missing mark image reaches past its square and sits a little above its centre.
QRectF markExtent() {
    // Measured once and kept for the rest of the run. The dry run calls drawMark, not drawIcon:
    // drawIcon asks for this extent, and re-entering a local static's initialiser is undefined.
    static const QRectF extent = [] {
        OutlineDevice device(drawingSide);
        {
            QPainter painter(&device);
            drawMark(painter);
        }
        QRectF covered;
        for (const Piece &piece : device.engine().pieces)
            covered |= piece.image.isNull() ? piece.outline.boundingRect() : piece.target;
        // With nothing recorded, the full square keeps drawIcon from dividing by zero.
        return covered.isEmpty() ? QRectF(0, 0, drawingSide, drawingSide) : covered;
    }();
    return extent;
}

// The share of the icon's side that the mark's longer extent takes, centred: the margin the
// desktop's icons keep round their drawing.
constexpr qreal kMarkShare = 0.875;

// The mark scaled and moved so that what it covers is centred in rect with that margin.
void drawIcon(QPainter &painter, const QRectF &rect) {
    // QPainter applies the last transform call first: the extent's centre moves to the origin, the
    // drawing is scaled, then it lands on the centre of rect. With an extent of 256 by 256 and a
    // rect of side 64, scale is 0.21875, so the mark covers 56 and leaves 4 on each side.
    const QRectF extent = markExtent();
    const qreal scale = std::min(rect.width(), rect.height()) * kMarkShare /
                        std::max(extent.width(), extent.height());
    painter.translate(rect.center());
    painter.scale(scale, scale);
    painter.translate(-extent.center());
    drawMark(painter);
}

QImage canvas(const QSize &size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawIcon(painter, QRectF(QPointF(0, 0), size));
    return image;
}

// Draws the mark afresh at each size asked for, so that a window icon is never a scaled copy.
class MarkIconEngine : public QIconEngine {
public:
    // The painter belongs to the caller, so the transform and hints that drawIcon changes are put
    // back. Mode and state are ignored: a disabled icon looks like a normal one.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        drawIcon(*painter, rect);
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override {
        return QPixmap::fromImage(canvas(size));
    }
    QIconEngine *clone() const override { return new MarkIconEngine; }
    QString key() const override { return QStringLiteral("overbrow-mark"); }
};

// Rounds to three decimals and drops what adds nothing: 12.500 becomes 12.5 and 100.000 becomes
// 100, as the trimming of zeros stops at the point. A tiny negative such as -0.0001 is cut down to
// -0 and written as 0.
QByteArray number(qreal value) {
    QByteArray text = QByteArray::number(value, 'f', 3);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

QByteArray point(const QPointF &p) {
    return number(p.x()) + ' ' + number(p.y());
}

QByteArray pathData(const QPainterPath &path) {
    QByteArray data;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // Every outline of a fill is closed; saying so keeps a renderer from leaving a gap.
            data += (data.isEmpty() ? "M" : "ZM") + point(e);
            break;
        case QPainterPath::LineToElement:
            data += 'L' + point(e);
            break;
        case QPainterPath::CurveToElement:
            // A curve takes three elements: this first control point, then two data elements with
            // the second control point and the end. They are read and skipped here, so the data
            // case has nothing to add.
            data += 'C' + point(e) + ' ' + point(path.elementAt(i + 1)) + ' ' +
                    point(path.elementAt(i + 2));
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    if (!data.isEmpty())
        data += 'Z';
    return data;
}

QByteArray element(const Piece &piece) {
    if (!piece.image.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        piece.image.save(&buffer, "PNG");
        return "  <image x=\"" + number(piece.target.x()) + "\" y=\"" + number(piece.target.y()) +
               "\" width=\"" + number(piece.target.width()) + "\" height=\"" +
               number(piece.target.height()) +
               "\" preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64," +
               png.toBase64() + "\"/>\n";
    }
    // HexRgb leaves out alpha, so partial opacity goes into its own attribute: alpha 128 gives
    // 0.502.
    QByteArray text = "  <path fill=\"" + piece.color.name(QColor::HexRgb).toLatin1() + '"';
    if (piece.color.alpha() != 255)
        text += " fill-opacity=\"" + number(piece.color.alphaF()) + '"';
    // SVG fills by the nonzero rule unless told otherwise, which matches WindingFill.
    if (piece.outline.fillRule() == Qt::OddEvenFill)
        text += " fill-rule=\"evenodd\"";
    return text + " d=\"" + pathData(piece.outline) + "\"/>\n";
}

} // namespace

QImage image(int side) {
    return canvas(QSize(side, side));
}

QIcon icon() {
    // QIcon takes ownership of the engine.
    return QIcon(new MarkIconEngine);
}

QByteArray svg() {
    OutlineDevice device(drawingSide);
    {
        // The block ends the painter before the recorded pieces are read.
        QPainter painter(&device);
        drawIcon(painter, QRectF(0, 0, drawingSide, drawingSide));
    }
    const QByteArray side = QByteArray::number(drawingSide);
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
                      side + "\" height=\"" + side + "\" viewBox=\"0 0 " + side + ' ' + side +
                      "\">\n";
    // A recorded outline may be empty and would give a path element that draws nothing.
    for (const Piece &piece : device.engine().pieces)
        if (!piece.outline.isEmpty() || !piece.image.isNull())
            text += element(piece);
    return text + "</svg>\n";
}

} // namespace overbrow::ApplicationIcon
