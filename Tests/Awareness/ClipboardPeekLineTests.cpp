// The clipboard's peek line: one line cut at its end inside 140 points, its whole text in the
// tooltip and in what a reader hears; and the clipboard ear control that starts the history.

#include "Awareness/AwarenessShots.h"

#include "Overbrow/Awareness/ClipboardPeekLine.h"
#include "Overbrow/Awareness/EarControls.h"
#include "Overbrow/Stores/ClipboardHistoryStore.h"

#include <QAccessible>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace overbrow;

TEST(ClipboardPeekLine, CutsALongTextButReadsAndTipsItWhole) {
    const QString text =
        QStringLiteral("git commit -m \"a long message that never fits the peek\"");
    ClipboardPeekLine line(text);
    line.resize(line.sizeHint());
    line.show();
    EXPECT_EQ(line.sizeHint().width(), ClipboardPeekLine::maxWidth);
    EXPECT_TRUE(line.isTruncated(line.width()));
    EXPECT_TRUE(line.visibleLines(line.width()).first().endsWith(QChar(0x2026)));
    EXPECT_TRUE(line.toolTip().contains(text.toHtmlEscaped()));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&line);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::StaticText);
    EXPECT_EQ(iface->text(QAccessible::Name), "Clipboard " + text);
    awarenesstest::saveShot(&line, QStringLiteral("clipboard-peek-line"));

    line.setText(QStringLiteral("short"));
    EXPECT_LT(line.sizeHint().width(), ClipboardPeekLine::maxWidth);
    EXPECT_EQ(line.accessibleName(), "Clipboard short");
}

TEST(ClipboardPeekLine, TheEarControlStartsTheSharedHistory) {
    ClipboardHistoryStore &history = ClipboardHistoryStore::shared();
    EXPECT_TRUE(history.paused());
    EarControls::activate(EarControl::clipboard);
    EXPECT_FALSE(history.paused());
    EXPECT_TRUE(history.isPolling());
    history.pause();
}
