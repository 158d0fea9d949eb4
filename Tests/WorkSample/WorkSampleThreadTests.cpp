/*
 * Builds the sample conversation, details panel, reading sheet and composer one at a time and
 * checks them through their visible texts, their buttons and the callbacks handed to them. The
 * conversation and details tests work on a WorkUI: its handoff flag selects which stage of the
 * "restore" thread is shown, and its notice holds the message of links that have nothing to open.
 * Readings and sheets are reported through callbacks, which the tests collect in vectors to
 * compare both order and count.
 */
#include "Overbrow/Work/Sample/WorkComposer.h"
#include "Overbrow/Work/Sample/WorkReadingSheet.h"
#include "Overbrow/Work/Sample/WorkSampleConversation.h"
#include "Overbrow/Work/Sample/WorkSampleDetails.h"
#include "Overbrow/Work/WorkConversation.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkUI.h"
#include "SampleTestSupport.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace sampletest;

namespace {

// Returns a reference into the board's own items, so it is good only as long as that board lives.
// An unknown id throws and so fails the calling test; callers have no null case to handle.
const WorkItem &sampleItem(const char *id) {
    for (const auto &item : WorkBoard::sample().items) {
        if (item.id == QLatin1String(id))
            return item;
    }
    throw std::logic_error("no such sample item");
}

// ---- Conversation

TEST(WorkSampleConversation, OnlyRestoreHasAThread) {
    // "Restore" differs from the id that has a thread only in its capital letter, so this also
    // pins exact matching. Both handoff values run because the flag must not bring up a thread for
    // these ids either.
    for (const char *id : {"login", "Restore", "release"}) {
        for (bool handoff : {false, true}) {
            WorkUI ui(true);
            ui.setSampleHandoff(handoff);
            WorkSampleConversation view(QString::fromUtf8(id), ui, {});
            const QStringList shown = texts(&view);
            EXPECT_TRUE(shown.contains("No sample conversation")) << id;
            EXPECT_TRUE(shown.contains("Open “Restore agent sessions” to see the full thread."));
            EXPECT_TRUE(view.findChildren<WorkMessageRow *>().isEmpty());
        }
    }
}

TEST(WorkSampleConversation, ResearchMovesOnToTheHandoff) {
    WorkUI ui(true);
    WorkSampleConversation view(QStringLiteral("restore"), ui, {});
    view.show();
    QStringList shown = texts(&view);
    EXPECT_TRUE(shown.contains("TODAY, 9:18 AM"));
    EXPECT_EQ(view.findChildren<WorkMessageRow *>().size(), 4);
    EXPECT_TRUE(shown.contains("Research how we should restore agent sessions after the app "
                               "restarts. What are our options?"));
    EXPECT_TRUE(shown.contains("Later today"));

    ASSERT_TRUE(press(&view, QStringLiteral("Review handoff  →")));
    EXPECT_TRUE(ui.sampleHandoff());
    // The list is a snapshot taken before the press, so it has to be read again to see the new
    // stage.
    shown = texts(&view);
    EXPECT_TRUE(shown.contains("TODAY, 10:02 AM"));
    EXPECT_FALSE(shown.contains("TODAY, 9:18 AM"));
    // Four again and not eight: the rows of the first stage must have left the widget tree, since
    // findChildren also counts hidden children.
    EXPECT_EQ(view.findChildren<WorkMessageRow *>().size(), 4);
    EXPECT_TRUE(shown.contains("Looks good. Send the first task to Codex."));
    EXPECT_FALSE(shown.contains("Later today"));
    // The two spaces before the arrow matter. The handoff stage has its own "Review handoff →"
    // with one space, which only shows a notice.
    EXPECT_EQ(button(&view, QStringLiteral("Review handoff  →")), nullptr);
    saveShot(&view, "conversation-handoff");
}

TEST(WorkSampleConversation, LinksReadOrOnlyShowANotice) {
    struct Case {
        bool handoff;
        const char *button;
        std::optional<WorkReading> read;
        const char *notice;
    };
    const Case cases[] = {
        {false, "Read the brief  →", WorkReading::brief, nullptr},
        {true, "View context", WorkReading::taskContext, nullptr},
        {true, "Review handoff →", std::nullopt, "Sample data: no task was handed to an agent."},
        {true, "Open diff ↗", std::nullopt, "Sample data: there is no diff to open."},
        {true, "View test results →", std::nullopt,
         "Sample data: there are no test results to open."},
    };
    for (const auto &c : cases) {
        WorkUI ui(true);
        ui.setSampleHandoff(c.handoff);
        std::vector<WorkReading> reads;
        WorkSampleConversation view(QStringLiteral("restore"), ui,
                                    [&](WorkReading r) { reads.push_back(r); });
        view.show();
        // Twice: the same notice shows again, and the thread stays as it was.
        ASSERT_TRUE(press(&view, QString::fromUtf8(c.button))) << c.button;
        ASSERT_TRUE(press(&view, QString::fromUtf8(c.button))) << c.button;
        // Every press must report exactly once, so a link with a reading expects it twice and the
        // others expect an empty list.
        const std::vector<WorkReading> expected =
            c.read ? std::vector<WorkReading>{*c.read, *c.read} : std::vector<WorkReading>{};
        EXPECT_EQ(reads, expected) << c.button;
        // A null notice becomes nullopt, so for the links that open a reading the comparison below
        // demands that no notice was set.
        const std::optional<QString> notice =
            c.notice ? std::optional(QString::fromUtf8(c.notice)) : std::nullopt;
        EXPECT_EQ(ui.notice(), notice) << c.button;
        EXPECT_EQ(ui.sampleHandoff(), c.handoff);
        EXPECT_FALSE(ui.sheet());
    }
}

// ---- Details

TEST(WorkSampleDetails, FollowTheThread) {
    struct Case {
        const char *id;
        bool handoff;
        const char *pill;
        WorkTone tone;
        QStringList sections;
        // These texts must be present, but extra ones do not fail the row. A text that must be
        // absent needs its own check, as the research agent has at the end of the loop.
        QStringList shown;
    };
    const Case cases[] = {
        {"login",
         false,
         "Working",
         WorkToneRule::of("Working"),
         {"CONTEXT"},
         {"▱  tarnwick-desktop", "◉  Local computer"}},
        {"login", true, "Working", WorkToneRule::of("Working"), {"CONTEXT"}, {"◉  Local computer"}},
        {"release",
         false,
         "Paused",
         WorkToneRule::of("Paused"),
         {"CONTEXT"},
         {"▱  tarnwick-desktop"}},
        {"restore",
         false,
         "Needs your input",
         WorkTone::green,
         {"GOAL", "IN THIS THREAD", "CONTEXT"},
         {"Make returning to agent work feel seamless and honest.", "▤  Research brief",
          "Updated 9:34 AM", "◇  2 approaches", "One decision open", "✦  Research agent"}},
        {"restore",
         true,
         "Ready to review",
         WorkTone::green,
         {"THE PATH HERE", "EVIDENCE"},
         {"✓  Research", "2 approaches explored", "✓  Plan agreed", "3 reviewable tasks",
          "◉  Restore history", "Ready for your review", "✓  12 tests passed", "↗  View changes",
          "◇  1 follow-up task"}},
    };
    for (const auto &c : cases) {
        WorkUI ui(true);
        ui.setSampleHandoff(c.handoff);
        WorkSampleDetails view(sampleItem(c.id), ui, {}, {});
        auto *pill = view.findChild<WorkPill *>();
        ASSERT_NE(pill, nullptr);
        EXPECT_EQ(pill->accessibleName(), QString::fromUtf8(c.pill)) << c.id;
        // The pill is drawn in its tone: "restore" keeps green where the words alone would
        // read amber.
        pill->resize(pill->sizeHint());
        const QImage drawn = pill->grab().toImage();
        // The sample point lies 5 pixels in from the right edge at half height, so x is 95 in an
        // image 100 pixels wide. It must fall on plain fill: a change to the pill's padding that
        // moves text there would break the comparison.
        EXPECT_EQ(drawn.pixelColor(drawn.width() - 5, drawn.height() / 2),
                  WorkPill::fillColor(c.tone).current())
            << c.id;
        const QStringList shown = texts(&view);
        for (const auto &section : c.sections)
            EXPECT_TRUE(shown.contains(section)) << c.id << " " << section.toStdString();
        for (const auto &text : c.shown)
            EXPECT_TRUE(shown.contains(text)) << c.id << " " << text.toStdString();
        const bool restore = QString::fromUtf8(c.id) == QLatin1String("restore");
        // Compared as an equality, so it works both ways: the agent has to show for "restore"
        // before the handoff and must be missing in every other row.
        EXPECT_EQ(shown.contains("✦  Research agent"), restore && !c.handoff) << c.id;
    }
}

TEST(WorkSampleDetails, CardsOpenReadingsAndDialogs) {
    WorkUI ui(true);
    std::vector<WorkReading> reads;
    std::vector<WorkSheet> opened;
    WorkSampleDetails view(
        sampleItem("restore"), ui, [&](WorkReading r) { reads.push_back(r); },
        [&](WorkSheet s) { opened.push_back(s); });
    view.resize(245, 600);
    view.show();
    // The click point below is worked out from the card's width, so the layout has to be finished
    // first.
    settle();
    // A click on the empty space at the right of a card's text still hits the card.
    QAbstractButton *brief = button(&view, QStringLiteral("▤  Research brief, Updated 9:34 AM"));
    ASSERT_NE(brief, nullptr);
    QTest::mouseClick(brief, Qt::LeftButton, {}, QPoint(brief->width() - 4, brief->height() / 2));
    EXPECT_EQ(reads, std::vector<WorkReading>{WorkReading::brief});
    // A card is looked up by its two lines joined with a comma, while texts() in the test above
    // finds the same lines as separate entries.
    ASSERT_TRUE(press(&view, QStringLiteral("◇  2 approaches, One decision open")));
    EXPECT_EQ(opened, std::vector<WorkSheet>{WorkSheet::decide});

    // The flag changes under a live panel, which must swap its cards by itself; the test does not
    // build a new view.
    ui.setSampleHandoff(true);
    settle();
    ASSERT_TRUE(press(&view, QStringLiteral("◉  Restore history, Ready for your review")));
    // The list keeps its earlier entry, so this also shows that the press added one sheet and no
    // more.
    EXPECT_EQ(opened, (std::vector<WorkSheet>{WorkSheet::decide, WorkSheet::review}));
    ASSERT_TRUE(press(&view, QStringLiteral("↗  View changes")));
    EXPECT_EQ(ui.notice(), QStringLiteral("Sample data: there are no changes to open."));
    // Still the one reading from the first click: "View changes" sets a notice and reports
    // nothing.
    EXPECT_EQ(reads.size(), 1u);
}

// ---- Reading sheet

TEST(WorkReadingSheet, SectionsAndFooter) {
    struct Case {
        WorkReading reading;
        const char *title;
        const char *firstHeading;
        bool footer;
    };
    const Case cases[] = {
        {WorkReading::brief, "Session continuity: research brief",
         "Approach 1 · Keep the agent independent", true},
        {WorkReading::taskContext, "Context for task 01", "Goal", false},
    };
    for (const auto &c : cases) {
        WorkReadingSheet sheet(c.reading, {}, {});
        EXPECT_EQ(sheet.width(), 520);
        const auto content = WorkReadingSheet::content(c.reading);
        EXPECT_EQ(content.sections.size(), 4);
        const QStringList shown = texts(&sheet);
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.title)));
        EXPECT_TRUE(shown.contains("Restore agent sessions  ·  Sample"));
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.firstHeading)));
        EXPECT_EQ(button(&sheet, QStringLiteral("Choose a direction  →")) != nullptr, c.footer);
        // Only the section texts can be selected.
        const auto selectable = sheet.findChildren<QLabel *>(QStringLiteral("workReadingText"));
        // One selectable label for each of the four sections counted above.
        EXPECT_EQ(selectable.size(), 4);
        for (auto *label : sheet.findChildren<QLabel *>()) {
            const bool canSelect = label->textInteractionFlags() & Qt::TextSelectableByMouse;
            // Fails in both directions: for a section text that cannot be selected and for any
            // other label that can.
            EXPECT_EQ(canSelect, selectable.contains(label)) << label->text().toStdString();
        }
        saveShot(&sheet, c.footer ? "reading-brief" : "reading-task-context");
    }
}

TEST(WorkReadingSheet, EscapeClosesLikeTheCloseButton) {
    int closes = 0;
    int decides = 0;
    WorkReadingSheet sheet(
        WorkReading::brief, [&] { ++closes; }, [&] { ++decides; });
    sheet.show();
    // A Qt shortcut fires only in the active window, so the sheet is activated and focused before
    // the key is sent. The test then holds whether Escape is handled as a shortcut or as a plain
    // key event.
    QApplication::setActiveWindow(&sheet);
    sheet.setFocus();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    ASSERT_TRUE(press(&sheet, QStringLiteral("Close")));
    // The close callback only counts here, so the sheet is still there after Escape and its button
    // can report a second close.
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(decides, 0);
    ASSERT_TRUE(press(&sheet, QStringLiteral("Choose a direction  →")));
    EXPECT_EQ(decides, 1);
    // Choosing a direction reports only that: the close count stays at 2.
    EXPECT_EQ(closes, 2);
}

// ---- Composer

struct ComposerHost {
    // The draft lives here and not in the composer, which reads and writes it through the first
    // two lambdas in make().
    QString draft;
    int sends = 0;
    int adds = 0;
    // The lambdas capture this, so the host must not move and has to outlive the composer. The
    // test keeps to that by declaring the host first. The last two callbacks are add and then
    // send, and since both have the same shape, swapping them would still compile.
    std::unique_ptr<WorkComposer> make() {
        return std::make_unique<WorkComposer>(
            QStringLiteral("Ask a question or add context…"), [this] { return draft; },
            [this](const QString &text) { draft = text; }, [this] { ++adds; }, [this] { ++sends; });
    }
};

TEST(WorkComposer, SendsOnlyADraftWithText) {
    ComposerHost host;
    // Not empty, but only spaces and a line break, which must count as no text.
    host.draft = QStringLiteral("  \n ");
    auto composer = host.make();
    composer->show();
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    // Return and the button are separate ways to send, so both are tried. Qt ignores click() on a
    // disabled button, but the key goes to the field and needs its own guard.
    QTest::keyClick(composer->field(), Qt::Key_Return);
    composer->sendButton()->click();
    EXPECT_EQ(host.sends, 0);

    // The text is set by code and not typed, and both the draft and the button's state must follow
    // all the same.
    composer->field()->setText(QStringLiteral("  word  "));
    EXPECT_EQ(host.draft, QStringLiteral("  word  "));
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    QTest::keyClick(composer->field(), Qt::Key_Return);
    EXPECT_EQ(host.sends, 1);
    composer->sendButton()->click();
    EXPECT_EQ(host.sends, 2);
    // The outer spaces are kept and sending clears nothing. The host's callback only counts, so a
    // composer that trimmed or emptied the text by itself would fail here.
    EXPECT_EQ(host.draft, QStringLiteral("  word  "));
    EXPECT_EQ(composer->field()->text(), QStringLiteral("  word  "));
    EXPECT_EQ(composer->field()->accessibleName(),
              QStringLiteral("Ask a question or add context…"));

    ASSERT_TRUE(press(composer.get(), QStringLiteral("Add context")));
    ASSERT_TRUE(press(composer.get(), QStringLiteral("⌁  Add a file")));
    // Both buttons end in the same add callback, hence 2, and neither of them sends the draft.
    EXPECT_EQ(host.adds, 2);
    EXPECT_EQ(host.sends, 2);
}

} // namespace
