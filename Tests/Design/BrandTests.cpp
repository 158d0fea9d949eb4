/*
 * Checks the brand's colours, its mark, its glyph and the application icon by drawing them into
 * images and reading pixels back, or by walking the path's points. Counts and alpha limits stand
 * in for stored reference pictures, which leaves room for antialiasing. The icon is checked twice,
 * once as an image at each theme side and once as SVG drawn by an outside program and laid against
 * that image. The SVG comparison is skipped when that program is not installed.
 */
#include "Overbrow/Design/ApplicationIcon.h"
#include "Overbrow/Design/TarnwickBrand.h"
#include "Overbrow/Design/TarnwickGlyph.h"
#include "Overbrow/Design/TarnwickMark.h"

#include "Support/TempDir.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

using namespace overbrow;

namespace {

QImage render(QWidget &widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the palette's background out, so pixels the
    // widget does not paint stay transparent.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

double distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

TEST(TarnwickBrand, ColoursAndAMissingMark) {
    EXPECT_EQ(TarnwickBrand::cream(), QColor(0xF7, 0xF3, 0xEA));
    EXPECT_EQ(TarnwickBrand::ember(), QColor(0xFF, 0x39, 0x1A));
    EXPECT_EQ(TarnwickBrand::gold(), QColor(0xFF, 0xD8, 0x9A));
    EXPECT_EQ(TarnwickBrand::loadMark(QStringLiteral(":/Overbrow/Images/none.png")), std::nullopt);
    // A path that names a font rather than an image has to give nullopt too, not an empty image.
    EXPECT_EQ(TarnwickBrand::loadMark(QStringLiteral(":/Overbrow/Fonts/Geist-Regular.ttf")),
              std::nullopt);
    // Compares only whether a mark was found, so the test holds with or without the image in the
    // resources.
    EXPECT_EQ(TarnwickBrand::mark().has_value(),
              TarnwickBrand::loadMark(TarnwickBrand::markResourcePath()).has_value());
}

TEST(TarnwickMark, WithoutTheImageTheFlameShowsInEmber) {
    TarnwickMark mark(34, std::nullopt);
    EXPECT_FALSE(mark.showsImage());
    EXPECT_EQ(mark.size(), QSize(34, 34));
    const QImage image = render(mark);
    // Counts exact matches only; antialiased rim pixels are blends and drop out. The 100 asked for
    // below is about a twelfth of the 34 x 34 = 1156 pixels.
    int ember = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ember += QColor(image.pixel(x, y)) == TarnwickBrand::ember();
    EXPECT_GT(ember, 100);
}

TEST(TarnwickMark, AnImageIsScaledToFitAndCentred) {
    // 10 x 20 fitted into 40 x 40 doubles to 20 x 40 and, centred, covers x from 10 to 30. So x =
    // 3 is clear, while y = 1 is already blue.
    QImage tall(10, 20, QImage::Format_ARGB32);
    tall.fill(Qt::blue);
    TarnwickMark mark(40, tall);
    EXPECT_TRUE(mark.showsImage());
    const QImage image = render(mark);
    EXPECT_EQ(QColor(image.pixel(20, 20)), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(image.pixel(3, 20)), 0); // outside the fitted 20 x 40 image
    EXPECT_EQ(QColor(image.pixel(20, 1)), QColor(Qt::blue));
}

TEST(TarnwickGlyph, SpokesLineWidthsAndPadding) {
    // At 20 the line is 0.11 of the side. The same share of 8 would be 0.88, but 1 is expected, so
    // a small glyph keeps a line of full width.
    EXPECT_EQ(TarnwickGlyph::lineWidth(8), 1);
    EXPECT_DOUBLE_EQ(TarnwickGlyph::lineWidth(20), 2.2);
    EXPECT_DOUBLE_EQ(TarnwickGlyph::padding(20), 1.2);
    EXPECT_EQ(TarnwickGlyph::accent(), QColor::fromRgbF(1.0, 0.48, 0.1));

    // In a wide rectangle the radius follows the height and the glyph stays centred.
    const QRectF wide(0, 0, 40, 20);
    const QPainterPath path = TarnwickGlyphShape().path(wide);
    // Eight spokes of one move and one line each make 16 elements. The assertion stops the test
    // before the loop could index past the end.
    ASSERT_EQ(path.elementCount(), 16);
    for (int k = 0; k < 8; ++k) {
        const QPointF from = path.elementAt(2 * k), to = path.elementAt(2 * k + 1);
        EXPECT_TRUE(path.elementAt(2 * k).isMoveTo());
        // The centre is (20, 10). Each spoke runs from radius 2 to radius 10, which is half the
        // height of 20.
        EXPECT_NEAR(distance(from, wide.center()), 2, 1e-9);
        EXPECT_NEAR(distance(to, wide.center()), 10, 1e-9);
        const double angle = std::atan2(to.y() - 10, to.x() - 20);
        // atan2 answers within half a turn either way while k * 45 degrees runs up to 315, so the
        // difference is folded by whole turns. For k = 6 that is -90 against 270, which folds to
        // 0.
        EXPECT_NEAR(std::remainder(angle - k * M_PI / 4, 2 * M_PI), 0, 1e-9);
    }
}

TEST(TarnwickGlyph, MenuBarImageIsATemplateOfItsSize) {
    const QIcon icon = TarnwickGlyph::menuBarImage(18);
    EXPECT_TRUE(icon.isMask());
    // Asked for 64, the icon still answers 18, so it is not scaled up.
    EXPECT_EQ(icon.actualSize(QSize(64, 64)), QSize(18, 18));
    const QImage image = icon.pixmap(QSize(18, 18)).toImage();
    EXPECT_EQ(image.size(), QSize(18, 18));
    // The spoke along the x axis is inked; between it and the next spoke the image is clear.
    EXPECT_GT(qAlpha(image.pixel(14, 9)), 128);
    // This pixel is 5 right of and 2 below the centre at (9, 9), roughly midway between the spokes
    // at 0 and 45 degrees.
    EXPECT_EQ(qAlpha(image.pixel(14, 11)), 0);
}

TEST(TarnwickGlyph, MenuBarImageAtTwiceTheDensityIsTheSameDrawingScaled) {
    // Sums alpha over the image, so partly covered rim pixels count by their share.
    auto ink = [](const QImage &image) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(image.pixel(x, y));
        return sum;
    };
    const QIcon icon = TarnwickGlyph::menuBarImage(18);
    // The density is passed explicitly, so the result does not depend on the screen the test runs
    // on.
    const QImage single = icon.pixmap(QSize(18, 18), 1.0).toImage();
    const QImage dense = icon.pixmap(QSize(18, 18), 2.0).toImage();
    ASSERT_EQ(dense.size(), QSize(36, 36));
    // Four times the pixels carry four times the ink when the line width scales too.
    EXPECT_NEAR(ink(dense) / ink(single), 4.0, 0.5);
}

// The icon is the whole flame at every installed side: ember, and all but clear round its
// edges (a flame cut at the top or bottom would cover the edge rows).
TEST(ApplicationIcon, EachSideHoldsTheWholeMark) {
    for (const int side : ApplicationIcon::themeSides) {
        const QImage image = ApplicationIcon::image(side);
        ASSERT_EQ(image.size(), QSize(side, side));
        int ember = 0, edge = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QRgb pixel = image.pixel(x, y);
                // QColor built from a QRgb drops the alpha, so opacity is tested separately;
                // otherwise translucent rim pixels would count as ember.
                ember += qAlpha(pixel) == 255 && QColor(pixel) == TarnwickBrand::ember();
                if (x == 0 || y == 0 || x == side - 1 || y == side - 1)
                    edge = std::max(edge, qAlpha(pixel));
            }
        // At least an eighth of the square must be solid ember; for a side of 48 that means more
        // than 288 pixels.
        EXPECT_GT(ember, side * side / 8) << side;
        EXPECT_LT(edge, 32) << side;
    }
    // The window icon draws the same mark at the size asked for.
    EXPECT_EQ(ApplicationIcon::icon()
                  .pixmap(QSize(48, 48))
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied),
              ApplicationIcon::image(48));
}

// The scalable drawing, as the desktop's own SVG renderer draws it, covers what the mark
// covers.
TEST(ApplicationIcon, TheScalableDrawingHasTheMarksGeometry) {
    const QByteArray svg = ApplicationIcon::svg();
    EXPECT_TRUE(svg.contains(" fill=\"#ff391a\"")) << svg.constData();
    const QString renderer = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    // The fill colour has been checked by now, so a machine without the renderer loses only the
    // geometry comparison.
    if (renderer.isEmpty())
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    testsupport::TempDir dir;
    const auto drawing = dir.write("icon.svg", svg.toStdString());
    const auto drawn = dir / "icon.png";
    QProcess rsvg;
    rsvg.start(renderer, {QStringLiteral("-o"), QString::fromStdString(drawn.string()),
                          QString::fromStdString(drawing.string())});
    // -1 waits without a time limit; the call also returns false when the program could not start.
    ASSERT_TRUE(rsvg.waitForFinished(-1));
    ASSERT_EQ(rsvg.exitCode(), 0) << rsvg.readAllStandardError().constData();
    const QImage rendered(QString::fromStdString(drawn.string()));
    const int side = ApplicationIcon::drawingSide;
    // A file that fails to load gives a null image of size 0 x 0, which stops the test here before
    // any pixel is read.
    ASSERT_EQ(rendered.size(), QSize(side, side));
    const QImage mark = ApplicationIcon::image(side);
    int covered = 0, different = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int ours = qAlpha(mark.pixel(x, y)), theirs = qAlpha(rendered.pixel(x, y));
            covered += ours > 128;
            // Only the antialiased rim may differ, by a little.
            different += std::abs(ours - theirs) > 96;
        }
    // Guards against an empty mark, which would leave nothing to compare.
    EXPECT_GT(covered, side * side / 4);
    // Fewer than one in a hundred may differ: 10000 covered pixels allow 99.
    EXPECT_LT(different, covered / 100) << different << " of " << covered;
}
