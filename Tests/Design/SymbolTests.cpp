#include "Overbrow/Design/Symbol.h"

#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

int paintedPixels(const QPixmap &pixmap) {
    const QImage image = pixmap.toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

} // namespace

TEST(Symbol, EveryNameTheViewsUseHasAGlyphInTheIconFont) {
    ASSERT_TRUE(Symbol::ensureFont());
    const QFontMetrics metrics(Symbol::font(13));
    const char *used[] = {
        "chevron.left",
        "sparkles",
        "sparkle",
        "flame.fill",
        "clock",
        "square.stack",
        "circle.lefthalf.filled",
        "chevron.right",
        "xmark",
        "arrow.clockwise",
        "arrow.turn.down.right",
        "terminal",
        "doc.text",
        "link",
        "checkmark.seal",
        "text.bubble",
        "clock.badge.checkmark",
        "battery.0",
        "battery.25",
        "battery.50",
        "battery.75",
        "battery.100",
        "battery.100.bolt",
        "battery.0.bolt",
        "waveform",
        "music.note",
        "tray",
        "macwindow",
        "magnifyingglass",
        "gearshape",
        "ellipsis",
        "moon.fill",
        "doc.on.clipboard",
        "calendar",
        "circle",
        "circle.dotted",
        "checkmark.circle.fill",
        "xmark.circle.fill",
        "exclamationmark.triangle",
        "exclamationmark.octagon",
        "lightbulb",
        "checkmark.shield",
        "folder",
        "key",
        "cpu",
        "sunrise",
        "slider.horizontal.3",
        "text.magnifyingglass",
        "magnifyingglass.circle",
        "clock.arrow.circlepath",
        "arrow.up.left.and.arrow.down.right",
        "speaker.slash.fill",
        "speaker.wave.2.fill",
        "sun.max.fill",
        "photo.on.rectangle",
        "doc.on.doc",
        "doc.on.doc.fill",
        "arrow.left.arrow.right",
        "pause.circle",
        "arrow.right",
        "arrow.ui",
        "arrow.up.right",
        "paperplane.fill",
        "lock",
    };
    for (const char *name : used) {
        const auto code = Symbol::codepoint(QString::fromLatin1(name));
        ASSERT_TRUE(code) << name;
        EXPECT_TRUE(metrics.inFontUcs4(*code)) << name;
    }
    for (const QString &name : Symbol::names())
        EXPECT_TRUE(metrics.inFontUcs4(*Symbol::codepoint(name))) << name.toStdString();
}

TEST(Symbol, AnUnknownNameDrawsNothing) {
    EXPECT_FALSE(Symbol::codepoint(u"no.such.symbol"));
    EXPECT_FALSE(Symbol::codepoint(u""));
    EXPECT_FALSE(Symbol::codepoint(u"Flame.fill"));
    EXPECT_EQ(paintedPixels(Symbol::pixmap(u"no.such.symbol", 13, Qt::white)), 0);
    EXPECT_GT(paintedPixels(Symbol::pixmap(u"flame.fill", 13, Qt::white)), 20);
}

TEST(Symbol, ViewIsASquareOfTheSymbolSide) {
    SymbolView view(QStringLiteral("sparkles"), 13, Qt::white);
    EXPECT_EQ(view.sizeHint(), QSize(16, 16));
    EXPECT_EQ(Symbol::side(20), 24);
}
