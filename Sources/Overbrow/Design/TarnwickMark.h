#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace overbrow {

// The brand mark in a square of `size` points: the mark image scaled to fit, or, without it,
// the "flame.fill" symbol in the brand's ember colour. It is decoration only.
class TarnwickMark : public QWidget {
    Q_OBJECT
public:
    explicit TarnwickMark(qreal size, QWidget *parent = nullptr);
    // The same over another image (none draws the fallback symbol).
    TarnwickMark(qreal size, std::optional<QImage> image, QWidget *parent = nullptr);

    qreal markSize() const { return size_; }
    bool showsImage() const { return image_.has_value(); }
    QSize sizeHint() const override;

    // Draws the mark into rect: the image scaled to fit and centred, or the fallback symbol.
    static void paint(QPainter &painter, const QRectF &rect, const std::optional<QImage> &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal size_;
    std::optional<QImage> image_;
};

} // namespace overbrow
