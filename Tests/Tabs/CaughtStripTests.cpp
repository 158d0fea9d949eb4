// The caught-items strip over a shelf of its own: its two layouts, the banner of the shelf's
// message, the list's height, the rows' words and their Reveal and dismiss buttons.

#include "Tabs/TabsTestSupport.h"

#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Platform/FileManagerReveal.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Tabs/Caught/CaughtRowView.h"
#include "Overbrow/Tabs/Caught/CaughtStripView.h"

#include "Support/TempDir.h"
#include "Support/Wait.h"

#include <QAbstractButton>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace overbrow;
namespace fs = std::filesystem;

namespace {

// The path argument carries the content for kinds that are not files: the address of a url, or the
// whole dropped text. Without a size the row shows a dash.
CaughtItem item(QString name, QString path, CaughtItem::Kind kind,
                std::optional<qint64> size = std::nullopt) {
    return {QUuid::createUuid(),
            std::move(name),
            std::move(path),
            size,
            kind,
            QDateTime::currentDateTimeUtc()};
}

// Stands in for the desktop's file manager: it notes what would be selected and opens nothing.
struct RevealRecorder : FileManagerReveal {
    QStringList targets;
    void select(const QString &target) override { targets.append(target); }
};

// Reads the names in row order and skips rows that are hidden in the strip, so a dismissed row
// stops counting as soon as it is out of view.
QStringList names(const CaughtStripView &strip) {
    QStringList list;
    for (CaughtRowView *row : strip.rows())
        if (row->isVisibleTo(&strip))
            list << row->item().name;
    return list;
}

} // namespace

TEST(CaughtStrip, ListHeights) {
    // One row takes 44, and a message adds 16, which gives 60. From two rows on the height stays
    // at 66, with or without a message, and the rest is reached by scrolling.
    const struct {
        qsizetype items;
        bool message;
        int height;
    } cases[] = {{1, false, 44}, {1, true, 60}, {2, false, 66}, {3, false, 66}, {3, true, 66}};
    for (const auto &c : cases)
        EXPECT_EQ(CaughtStripView::listHeight(c.items, c.message), c.height) << c.items;
}

TEST(CaughtStrip, EmptyStateAndTheShelfMessage) {
    // A store built without a path has no file to refuse, so the strip has no message to show.
    CaughtStore plain;
    CaughtStripView empty(plain);
    tabstest::show(&empty);
    EXPECT_NE(empty.emptyState(), nullptr);
    EXPECT_EQ(empty.banner(), nullptr);
    EXPECT_EQ(empty.list(), nullptr);
    EXPECT_TRUE(tabstest::shows(&empty, "Drag a file onto the notch"));

    // A shelf whose file was refused carries a message: under the empty state, and over the
    // list once something is caught.
    testsupport::TempDir dir;
    // The store refuses a path under Library/Mobile Documents while it is being built, so the
    // message is there before anything is caught.
    CaughtStore refused(
        QString::fromStdString((dir / "Library/Mobile Documents/caught.json").string()));
    ASSERT_TRUE(refused.lastPersistenceError());
    CaughtStripView strip(refused);
    tabstest::show(&strip);
    ASSERT_NE(strip.banner(), nullptr);
    EXPECT_NE(strip.emptyState(), nullptr);
    EXPECT_TRUE(strip.banner()->toolTip().contains("shelf persistence refused"));
    // The refusal concerns the file only: the shelf still takes items. The strip changes within
    // this call, so the checks below need no wait.
    refused.catchItems({item("a.txt", "/tmp/a.txt", CaughtItem::Kind::file)});
    ASSERT_NE(strip.list(), nullptr);
    ASSERT_NE(strip.banner(), nullptr);
    // One row and a message: 44 + 16 = 60.
    EXPECT_EQ(strip.list()->height(), 60);
    tabstest::saveShot(&strip, QStringLiteral("caught-strip-message"));
}

TEST(CaughtStrip, RowsRevealAndDismiss) {
    testsupport::TempDir dir;
    // The folder "gone" is not created, so the file is missing from the start, as if it had been
    // moved away.
    const fs::path moved = dir / "gone" / "notes.txt";
    CaughtStore caught;
    caught.catchItems(
        {item("notes.txt", QString::fromStdString(moved.string()), CaughtItem::Kind::file, 1500),
         item("example.invalid", "https://example.invalid/a", CaughtItem::Kind::url),
         item("a dropped line", "a dropped line\nand more", CaughtItem::Kind::text)});
    CaughtStripView strip(caught);
    tabstest::show(&strip);
    ASSERT_NE(strip.list(), nullptr);
    EXPECT_EQ(strip.list()->height(), 66);
    EXPECT_TRUE(tabstest::shows(&strip, "CAUGHT"));
    const QList<CaughtRowView *> rows = strip.rows();
    ASSERT_EQ(rows.size(), 3);

    // The rows come in the order in which the items were caught. A size of 1500 bytes reads "1.5
    // KB", and the label of the text item uses its one-line name, not the full text with its
    // second line.
    const struct {
        const char *chip;
        const char *label;
        const char *size;
        bool reveals;
    } expected[] = {
        {"FILE", "Caught file: notes.txt, metadata only", "1.5 KB", true},
        {"URL", "Caught url: example.invalid, metadata only", "\u2014", false},
        {"TEXT", "Caught text: a dropped line, metadata only", "\u2014", false},
    };
    for (int i = 0; i < 3; ++i) {
        CaughtRowView *row = rows[i];
        EXPECT_EQ(row->findChild<StateChip *>()->text(), expected[i].chip);
        EXPECT_EQ(row->accessibleName(), QString::fromUtf8(expected[i].label));
        EXPECT_EQ(CaughtRowView::sizeText(row->item()), QString::fromUtf8(expected[i].size));
        EXPECT_EQ(row->revealButton()->isEnabled(), expected[i].reveals);
        // The tooltip changes with the button's state, so a disabled Reveal explains that it works
        // for caught files only.
        EXPECT_TRUE(row->revealButton()->toolTip().contains(
            expected[i].reveals ? "in the file manager" : "file-manager action on caught FILES"));
        EXPECT_EQ(row->dismissButton()->toolTip(), "Dismiss from the shelf");
    }
    tabstest::saveShot(&strip, QStringLiteral("caught-strip"));

    // The file was moved away: its folder is what the file manager selects.
    auto recorder = std::make_shared<RevealRecorder>();
    // The recorder must be in place before the clicks, or they would reach the real file manager.
    // It is shared by the whole process, so it is taken out again afterwards; the local pointer
    // keeps its list readable.
    FileManagerReveal::setShared(recorder);
    rows[0]->revealButton()->click();
    // click() does nothing on a disabled button, so the url row adds no target and the list below
    // holds one entry.
    rows[1]->revealButton()->click();
    FileManagerReveal::setShared(nullptr);
    EXPECT_EQ(recorder->targets, QStringList{QString::fromStdString((dir / "gone").string())});

    rows[1]->dismissButton()->click();
    // The row may still be in view right after the click, so the test waits for the strip to catch
    // up. The other two keep their order, and the item has left the store as well as the strip.
    ASSERT_TRUE(testsupport::waitUntil([&] { return names(strip).size() == 2; }));
    EXPECT_EQ(names(strip), (QStringList{"notes.txt", "a dropped line"}));
    EXPECT_EQ(caught.items().size(), 2);
}
