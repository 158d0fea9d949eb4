/*
 * Checks the widgets that work sheets are built from by showing them, sending key and mouse
 * events, and reading back geometry, texts, pixels and callback counts. The widgets report a press
 * through the callback given at construction, and the tests count those calls. The callbacks
 * capture local counters by reference, so each counter is declared before the widget that uses it.
 * The Escape test also needs a host window that can become active.
 */
#include "SheetTestSupport.h"

#include "Overbrow/Work/Sheets/WorkRecoveryState.h"
#include "Overbrow/Work/Sheets/WorkSheetAttachmentRow.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/Sheets/WorkSheetDropArea.h"
#include "Overbrow/Work/Sheets/WorkSheetEditor.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/Sheets/WorkSheetOption.h"
#include "Overbrow/Work/Sheets/WorkSheetStatusPanel.h"
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace sheettest;

namespace {

// The colour at a point of the widget's picture.
QColor pixel(QWidget *widget, QPoint at) {
    // grab() paints the widget with its children into a picture. The point counts picture pixels,
    // which match widget coordinates at a device pixel ratio of 1.
    return widget->grab().toImage().pixelColor(at);
}

} // namespace

TEST(WorkSheetKit, FrameHasHeaderBodyFooterAndEscapeCloses) {
    int closes = 0;
    QDialog host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dialog takes its size from the layout's hint and cannot be resized, so the width checked
    // below comes from the frame itself.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *frame = new WorkSheetFrame(
        520,
        QStringLiteral("A title far too long for the header of a dialog of this width, "
                       "so long that it must be cut short at its end"),
        "Subtitle", [&] { ++closes; }, new WorkBrandMark(30), nullptr,
        {new WorkSheetHeading("What would you like to work on?", "Explanation.")}, {});
    // Makes the dialog the frame's parent, so the frame is deleted with the host on the stack.
    layout->addWidget(frame);
    host.show();
    host.activateWindow();
    // Shortcuts fire only in the active window; without this wait the Escape press could go
    // nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    settle();
    EXPECT_EQ(frame->width(), 520);
    // A footer without buttons keeps its height and both dividers.
    EXPECT_EQ(frame->footer()->height(), 56);
    // The long title shows on one line, cut at its end, and the close button stays inside.
    auto *title = frame->findChildren<WorkLabel *>().front();
    // The label shows the shortened text and keeps the whole title apart, so the title can still
    // be read back in full.
    EXPECT_TRUE(title->text().endsWith(QStringLiteral("\u2026")));
    EXPECT_EQ(title->fullText(), frame->title());
    const QRect close = frame->closeButton()->geometry();
    // QRect::right() is the last column inside the rectangle. At most 497 leaves columns 498 to
    // 519 free, a margin of 22.
    EXPECT_LE(close.right(), 520 - 23);
    EXPECT_EQ(frame->closeButton()->accessibleName(), "Close");
    saveShot(frame, "kit-frame");

    // The close button answers Escape (a shortcut clicks it after its short press look).
    QTest::keyClick(&host, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return closes == 1; }));
}

TEST(WorkSheetKit, AFrameIsAsTallAsItsContentInAHostThatSizesByHints) {
    // A plain dialog around the frame, as the Work window makes for a dialog view: it takes
    // its size from the frame's hints, and wrapped texts there must not leave empty space.
    QDialog host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // This text wraps, so its height depends on the width it gets. A hint worked out for a
    // narrower width would count too many lines and make the dialog too tall.
    auto *note = (new WorkLabel("This records the status only. It doesn\u2019t verify the work or "
                                "message an agent.",
                                11, QFont::Normal, WorkColor::muted))
                     ->wrapping();
    auto *frame = new WorkSheetFrame(
        520, "Review work", "Desktop app  /  Task", [] {}, nullptr, nullptr,
        {new WorkSheetHeading("Reconnect sessions", "Sessions drop after sleep."),
         new WorkSheetOption("Retry with backoff", "Retry five times.", false, [] {}),
         new WorkSheetStatusPanel("\u25A0", "The session ended", "It exited.", std::nullopt, [] {}),
         note},
        {new WorkSheetButton("Done", true, false, [] {})});
    layout->addWidget(frame);
    host.show();
    settle();
    EXPECT_EQ(frame->width(), 520);
    EXPECT_EQ(host.height(), frame->heightForWidth(520));
    EXPECT_EQ(frame->height(), frame->heightForWidth(520));
    // The body ends 22 points below its last text.
    EXPECT_EQ(frame->body()->height() - (note->geometry().bottom() + 1), 22);
}

TEST(WorkSheetKit, DisabledButtonRunsNothingAndIsDimmed) {
    int runs = 0;
    // The third argument starts the button disabled; setEnabled(true) later brings it to life.
    WorkSheetButton button("Create task", true, true, [&] { ++runs; });
    button.resize(button.sizeHint());
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    button.setFocus();
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(runs, 0);
    // Close to the left edge at half height, which hits the plain fill and not the label, so the
    // colour can be compared exactly.
    const QPoint middle(4, button.height() / 2);
    const QColor dim = pixel(&button, middle);
    button.setEnabled(true);
    const QColor full = pixel(&button, middle);
    EXPECT_EQ(full, WorkColor::orange.current());
    EXPECT_NE(dim, full) << "drawn at 45 % opacity while disabled";
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&button, Qt::Key_Space);
    // One click and one key press after enabling. The two sent while disabled were dropped, not
    // kept for later.
    EXPECT_EQ(runs, 2);
}

TEST(WorkSheetKit, EditorKeepsItsHeightAndItsDimLine) {
    // Without a dim line the editor has no accessible description either; with one, the same text
    // serves as both.
    WorkSheetEditor plain("Your goal", "", 72, std::nullopt);
    EXPECT_FALSE(plain.showsDim());
    EXPECT_EQ(plain.editor()->accessibleDescription(), "");
    EXPECT_EQ(plain.editor()->accessibleName(), "Your goal");

    WorkSheetEditor editor("Your goal", "", 72, QStringLiteral("A question, an idea"));
    QStringList edits;
    QObject::connect(&editor, &WorkSheetEditor::textEdited, [&](const QString &t) { edits << t; });
    editor.show();
    QTest::keyClicks(editor.editor(), "Fix");
    QTest::keyClick(editor.editor(), Qt::Key_Return);
    QTest::keyClicks(editor.editor(), "it");
    // Together with the typed lines this is more than 72 points can hold, so an editor that grew
    // with its text would be caught.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(editor.editor(), Qt::Key_Return);
    EXPECT_EQ(editor.editor()->height(), 72) << "taller text scrolls";
    EXPECT_TRUE(editor.showsDim()) << "the dim line stays while text is typed";
    EXPECT_EQ(editor.editor()->accessibleDescription(), "A question, an idea");
    // The signal comes once for each key with the whole text so far: "F", "Fi", "Fix", so index 2
    // is the third key.
    EXPECT_EQ(edits.at(2), "Fix");
    // Text set from the dialog's side is shown, not echoed back.
    const qsizetype before = edits.size();
    // An echo would report the dialog's own change back to it as if the user had typed it.
    editor.setText("Replaced");
    EXPECT_EQ(editor.text(), "Replaced");
    EXPECT_EQ(edits.size(), before);
}

TEST(WorkSheetKit, HintShowsAtMostTwoLines) {
    WorkSheetHint hint(QStringLiteral("one two three four five six seven eight nine ten eleven "
                                      "twelve thirteen fourteen fifteen sixteen"));
    // Room for about three words, while the text has sixteen. It would need more than two lines,
    // so the second must end in an ellipsis.
    const int narrow = QFontMetrics(WorkFont::system(11)).horizontalAdvance("one two three ");
    const QStringList lines = hint.lines(narrow);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\u2026")));
    // With enough room there is one line; two is a limit, not a fixed count.
    EXPECT_EQ(hint.lines(4000).size(), 1);
}

TEST(WorkSheetKit, OptionReportsTheClickAndDrawsItsSelection) {
    int chosen = 0;
    WorkSheetOption off("Retry with backoff", "", false, [&] { ++chosen; });
    WorkSheetOption on("Retry with backoff", "", true, [&] { ++chosen; });
    for (auto *option : {&off, &on}) {
        // The options have no parent layout, so the test sets the width that the click and pixel
        // positions below rely on.
        option->resize(400, option->sizeHint().height());
        option->show();
    }
    // A click anywhere in the row, the empty right side included, chooses it.
    QTest::mouseClick(&off, Qt::LeftButton, {}, QPoint(390, off.height() / 2));
    EXPECT_EQ(chosen, 1);
    // The owner has to supply the new selection; the row only reports that it was chosen.
    EXPECT_FALSE(off.isChecked()) << "the row never changes its own selection";
    EXPECT_TRUE(on.isChecked());
    // Without a text the row is the title plus its insets.
    EXPECT_LT(off.sizeHint().height(), 50);
    // Fill behind the text, and the selected ring's thick orange stroke.
    EXPECT_EQ(pixel(&off, QPoint(200, 4)), WorkColor::card.current());
    EXPECT_EQ(pixel(&on, QPoint(200, 4)), WorkColor::dynamic(0xFFF9F4).current());
    // The sums give (13, 19), a point on the ring's stroke. Moving the ring or changing its insets
    // means choosing a new point here.
    EXPECT_EQ(pixel(&on, QPoint(11 + 2, 11 + 1 + 7)), WorkColor::orange.current());
    saveShot(&on, "kit-option-selected");
}

TEST(WorkSheetKit, PanelsShowAButtonOnlyWithAnAction) {
    int runs = 0;
    // A callback is passed here too; the missing button title is what leaves the button out.
    WorkSheetStatusPanel without("◌", "The agent is starting", "It reported that it is starting.",
                                 std::nullopt, [] {});
    EXPECT_TRUE(without.findChildren<QAbstractButton *>().isEmpty());
    WorkSheetStatusPanel with("!", "Failed", "Text.", QStringLiteral("Refresh"), [&] { ++runs; });
    with.show();
    EXPECT_TRUE(click(&with, "Refresh"));
    EXPECT_EQ(runs, 1);

    WorkRecoveryState bare("✓", "Task created", "Added.", std::nullopt, std::nullopt, [] {});
    // The note is looked up by object name, so that name must stay on the widget for this check to
    // mean anything.
    EXPECT_FALSE(bare.findChild<QWidget *>("workRecoveryNote"));
    EXPECT_TRUE(bare.findChildren<QAbstractButton *>().isEmpty());
    WorkRecoveryState full("✓", "Task created", "Added.",
                           QStringLiteral("The view couldn’t be refreshed yet."),
                           QStringLiteral("Refresh"), [&] { ++runs; });
    full.show();
    EXPECT_TRUE(shownTexts(&full).contains("The view couldn’t be refreshed yet."));
    EXPECT_TRUE(click(&full, "Refresh"));
    // Both panels raise the same counter: one click on the first and one on this.
    EXPECT_EQ(runs, 2);
}

TEST(WorkSheetKit, AttachmentRowLosesTheMiddleAndHonoursDisabled) {
    int removes = 0;
    const WorkAttachment file{
        QStringLiteral("a-very-long-file-name-that-does-not-fit-in-the-row-at-all-report.pdf"),
        "/Users/ada/Documents", QStringLiteral("/Users/ada/Documents/report.pdf")};
    // The second argument disables the row. The remove button stays visible but must do nothing.
    WorkSheetAttachmentRow row(file, true, [&] { ++removes; });
    row.resize(260, row.sizeHint().height());
    row.show();
    settle();
    EXPECT_EQ(row.removeButton()->accessibleName(), "Remove " + file.name);
    EXPECT_TRUE(row.removeButton()->isVisible());
    QStringList names;
    for (auto *label : row.findChildren<QLabel *>())
        names << label->text();
    ASSERT_FALSE(names.isEmpty());
    // The first label holds the file name. Cutting in the middle keeps the start and the
    // extension, the parts that tell files apart.
    EXPECT_TRUE(names[0].startsWith("a-very")) << names[0].toStdString();
    EXPECT_TRUE(names[0].endsWith("report.pdf")) << names[0].toStdString();
    // No label may show the full path, even though the attachment carries one.
    EXPECT_FALSE(names.join(' ').contains(*file.path));
    // click() on a disabled button is ignored, so the callback count stays at zero.
    row.removeButton()->click();
    EXPECT_EQ(removes, 0);
}

TEST(WorkSheetKit, DropAreaTakesNothingWithoutAHandler) {
    WorkSheetDropArea area("Drop a file here", "Text.", nullptr);
    // Without a handler the area refuses drags from the start, and deliver() reports the files as
    // not taken.
    EXPECT_FALSE(area.acceptDrops());
    EXPECT_FALSE(area.deliver({QUrl::fromLocalFile("/tmp/x")}));
    QList<QUrl> seen;
    // Setting a handler also turns drops on. Its return value says whether the files were taken,
    // and deliver() answers true here.
    area.setDropHandler([&](const QList<QUrl> &urls) {
        seen = urls;
        return true;
    });
    EXPECT_TRUE(area.acceptDrops());
    EXPECT_TRUE(area.deliver({QUrl::fromLocalFile("/tmp/x")}));
    // The handler ran inside deliver(), so the list is filled without waiting for events.
    EXPECT_EQ(seen.size(), 1);
    area.resize(470, area.sizeHint().height());
    saveShot(&area, "kit-drop-area");
}
