/*
 * Checks the small widgets of the Work views and the rules behind them: avatars, labels, pills,
 * buttons, rows, record cards, message text and the scroll area that follows a subject. Many
 * checks call static functions with plain values; the others build a widget, click it or change
 * its state, and read it back. Layout and scrolling take effect later, so
 * QCoreApplication::processEvents has to run between such a change and its check. The widgets need
 * a QApplication to exist before the tests run.
 */
#include "Overbrow/Work/WorkAttentionRow.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkRow.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkSubjectScroll.h"
#include "Overbrow/Work/WorkUI.h"

#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace overbrow;

namespace {

TEST(WorkAvatar, LetterAndColours) {
    struct Case {
        const char *title;
        const char *letter;
        std::uint32_t background;
        std::uint32_t ink;
    };
    // The title's first letter is made a capital, and the colours are chosen from that letter
    // rather than from the title: login gives L and its pair. An empty title gets a middle dot,
    // which shares its colours with R.
    const Case cases[] = {
        {"login", "L", 0xCFDBD7, 0x536F69},
        {"Onboarding", "O", 0xDDD5E4, 0x756380},
        {"release", "R", 0xE6AA80, 0x5F342B},
        {"", "·", 0xE6AA80, 0x5F342B},
    };
    for (const auto &c : cases) {
        const QString letter = WorkAvatar::letter(QString::fromUtf8(c.title));
        EXPECT_EQ(letter, QString::fromUtf8(c.letter));
        EXPECT_EQ(WorkAvatar::colors(letter).background, c.background);
        EXPECT_EQ(WorkAvatar::colors(letter).letter, c.ink);
    }
}

TEST(WorkStateLabel, TextAndColour) {
    using S = WorkItem::Status;
    // The members are filled by position and only the status and its text vary. The label takes
    // its words from that text, and the working state puts a dot in front.
    const auto item = [](S s, const char *text) { return WorkItem{"i", "t", "", s, text, true}; };
    EXPECT_EQ(WorkStateLabel::text(item(S::working, "Working")), "● Working");
    EXPECT_EQ(WorkStateLabel::color(S::working), WorkColor::green);
    EXPECT_EQ(WorkStateLabel::text(item(S::paused, "Paused")), "Paused");
    EXPECT_EQ(WorkStateLabel::color(S::paused), WorkColor::faint);
    EXPECT_EQ(WorkStateLabel::color(S::ready), WorkColor::amber);
    EXPECT_EQ(WorkStateLabel::color(S::needsInput), WorkColor::amber);
    EXPECT_EQ(WorkStateLabel::text(item(S::open, "Open")), "Open");
}

TEST(WorkPill, ColoursByTone) {
    EXPECT_EQ(WorkPill::textColor(WorkTone::neutral), WorkColor::muted);
    EXPECT_EQ(WorkPill::fillColor(WorkTone::neutral), WorkColor::sidebar);
    EXPECT_EQ(WorkPill::textColor(WorkTone::green), WorkColor::green);
    EXPECT_EQ(WorkPill::fillColor(WorkTone::green), WorkColor::pill);
    EXPECT_EQ(WorkPill::fillColor(WorkTone::amber), WorkColor::attention);
}

TEST(WorkButtonStyle, Kinds) {
    EXPECT_EQ(WorkButtonStyle{WorkButtonStyle::Kind::primary}.fill(), WorkColor::orange);
    EXPECT_EQ(WorkButtonStyle{WorkButtonStyle::Kind::primary}.label(), QColor(Qt::white));
    // The stroke is optional: a primary button has none, while a plain one is outlined in the line
    // colour.
    EXPECT_FALSE(WorkButtonStyle{WorkButtonStyle::Kind::primary}.stroke());
    EXPECT_EQ(WorkButtonStyle{WorkButtonStyle::Kind::dark}.fill(), WorkColor::brown);
    EXPECT_EQ(WorkButtonStyle{WorkButtonStyle::Kind::plain}.stroke(), WorkColor::line);
}

TEST(WorkLabel, ShowsMarkupAsText) {
    // Left to detect the format by itself, a QLabel would take text like this for rich text, hide
    // the tags and show a link.
    WorkLabel label(QStringLiteral("<b>bold</b> & <a href='x'>link</a>"), 12, QFont::Normal,
                    WorkColor::ink);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), QStringLiteral("<b>bold</b> & <a href='x'>link</a>"));
}

TEST(WorkAttentionRow, RunsOnlyWithAnAction) {
    int runs = 0;
    WorkAttentionRow open(QStringLiteral("Title"), QStringLiteral("Q"),
                          QStringLiteral("Open the task  →"), false, [&] { ++runs; });
    // mouseClick aims at the middle of the widget by default, so the row gets a definite size
    // before it is clicked.
    open.resize(300, 100);
    open.show();
    QTest::mouseClick(&open, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // Without an action label the row is disabled, so the click does not reach the callback
    // although one is passed, and the count stays at 1. The flag before the callback sets the
    // highlight.
    WorkAttentionRow closed(QStringLiteral("Title"), QStringLiteral("Q"), std::nullopt, true,
                            [&] { ++runs; });
    closed.resize(300, 100);
    closed.show();
    QTest::mouseClick(&closed, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(closed.isEnabled());
    EXPECT_TRUE(closed.isHighlighted());
}

TEST(WorkFrame, HighlightDoesNotMoveTheLayout) {
    WorkRow row(WorkItem{"a", "Alpha", "sub", WorkItem::Status::working, "Working", true}, [] {});
    // A highlight that changed the size hint would make neighbouring rows shift whenever the
    // selection moves. The workSelected property has to follow the flag.
    const QSize before = row.sizeHint();
    row.setHighlighted(true);
    EXPECT_EQ(row.sizeHint(), before);
    EXPECT_EQ(row.property("workSelected").toBool(), true);
}

TEST(WorkSubjectScroll, ScrollsTheSubjectToTheMiddle) {
    WorkUI ui(false);
    WorkSubjectScroll scroll(ui);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // Forty frames of 50 pixels make at least 2000 pixels of content for a view 400 pixels high,
    // so frame 20 has enough content on both sides to reach the middle.
    for (int i = 0; i < 40; ++i) {
        auto *frame = new WorkFrame(WorkColor::card, WorkColor::line, 9);
        frame->setFixedHeight(50);
        // The identity is the text that setSubjectID is matched against, so frame 20 answers to
        // the subject "20".
        frame->setIdentity(QString::number(i));
        column->addWidget(frame);
    }
    scroll.setContent(content);
    scroll.resize(300, 400);
    scroll.show();
    // Lets the first layout run, so that the frames have their positions before a subject is set.
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll.verticalScrollBar()->value(), 0);
    ui.setSubjectID(QStringLiteral("20"));
    QCoreApplication::processEvents();
    const int at20 = scroll.verticalScrollBar()->value();
    EXPECT_GT(at20, 0);
    QWidget *child = scroll.childWithIdentity(QStringLiteral("20"));
    // Measures the middle of the frame in viewport coordinates; the 2 pixels allowed below take up
    // rounding.
    const int centre = child->mapTo(scroll.viewport(), QPoint(0, child->height() / 2)).y();
    EXPECT_NEAR(centre, scroll.viewport()->height() / 2, 2);
    // An unknown id and an empty subject leave the position alone; so does an open dialog.
    ui.setSubjectID(QStringLiteral("nope"));
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll.verticalScrollBar()->value(), at20);
    ui.setSubjectID(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll.verticalScrollBar()->value(), at20);
    // A row that sets the subject and then opens its dialog in one action does not scroll.
    ui.setSubjectID(QStringLiteral("35"));
    // Both changes are made before events are processed, so the scroll has to wait for the event
    // loop and then give way to the open sheet.
    ui.setSheet(WorkSheet::decide);
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll.verticalScrollBar()->value(), at20);
    // The sheet is still set, so the move to a frame near the top is not followed either.
    ui.setSubjectID(QStringLiteral("2"));
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll.verticalScrollBar()->value(), at20);
}

} // namespace

#include "Overbrow/Work/WorkRecordCard.h"

namespace {

TEST(WorkRecordCard, ExpandableDetails) {
    struct Case {
        const char *detail;
        bool expandable;
    };
    // Expandable means that there is more than the first sentence or the first line, after blanks
    // at both ends are trimmed. The stop in "e.g. the" is followed by a small letter and does not
    // end a sentence; the one in "Dr. Lee" is followed by a capital and does.
    const Case cases[] = {
        {"", false},
        {"   \n ", false},
        {"Fixed the login.", false},
        {"Fixed the login. Tests pass.", true},
        {"Use e.g. the cache.", false},
        {"Ask Dr. Lee.", true},
        {"first line\nsecond line", true},
        {"  Fixed the login.  ", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorkRecordCard::isExpandable(QString::fromUtf8(c.detail)), c.expandable)
            << c.detail;
}

TEST(WorkRecordCard, ShowMoreTogglesTheWholeDetail) {
    // The record has no path, and the card below gets an empty action; the checks at the end of
    // the test rely on both.
    TarnwickRecord record{"r1", "Title", "open", "Fixed the login. Tests pass.", std::nullopt};
    WorkRecordCard card(QStringLiteral("◇  Finding"), record, false, {});
    card.resize(400, 200);
    card.show();
    // Several labels may carry this object name, so the visible one counts. isVisibleTo asks about
    // visibility within the card, whether or not the card is on screen. With no visible label the
    // result is an empty string, which fails the comparisons.
    const auto detailText = [&] {
        for (auto *label : card.findChildren<WorkLabel *>(QStringLiteral("workCardDetail")))
            if (label->isVisibleTo(&card))
                return label->text();
        return QString();
    };
    EXPECT_EQ(detailText(), "Fixed the login.");
    WorkTextButton *toggle = nullptr;
    for (auto *b : card.findChildren<WorkTextButton *>())
        if (b->text() == "Show more")
            toggle = b;
    ASSERT_NE(toggle, nullptr);
    // The accessible name adds the record's title, so that the buttons of several cards can be
    // told apart without seeing them.
    EXPECT_EQ(toggle->accessibleName(), "Show more of Title");
    toggle->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(card.isExpanded());
    EXPECT_EQ(detailText(), "Fixed the login. Tests pass.");
    // No review button without a review action; no open-file row without a path.
    for (auto *b : card.findChildren<QAbstractButton *>()) {
        // Hidden buttons are skipped: one that exists but is not shown does not break the rule.
        if (!b->isVisibleTo(&card))
            continue;
        EXPECT_NE(b->text(), "Review");
        EXPECT_NE(b->text(), "Open file ↗");
    }
}

} // namespace

#include "Overbrow/Work/WorkConversation.h"

namespace {

TEST(WorkMessageRow, TilesAndText) {
    // With the flag false the tile shows the first letter of the name as a capital. With it true
    // the tile shows the given glyph, or ✦ when there is none. The brand mark needs both the name
    // and the flag, so the name alone gives a plain T.
    EXPECT_EQ(WorkMessageRow::tileGlyph("ana", false, std::nullopt), "A");
    EXPECT_EQ(WorkMessageRow::tileGlyph("Codex", true, std::nullopt), "✦");
    EXPECT_EQ(WorkMessageRow::tileGlyph("Codex", true, QStringLiteral("◆")), "◆");
    EXPECT_TRUE(WorkMessageRow::showsBrandMark("Tarnwick", true));
    EXPECT_FALSE(WorkMessageRow::showsBrandMark("Tarnwick", false));
    EXPECT_EQ(WorkMessageRow::tileGlyph("Tarnwick", false, std::nullopt), "T");

    // Several paragraphs wrap to their full height and are kept as plain text.
    const QString text = QStringLiteral("<b>First</b> paragraph that is long enough to wrap.\n\n"
                                        "Second paragraph, also long enough to wrap twice over.");
    WorkMessageText body(text);
    EXPECT_EQ(body.toPlainText(), text);
    // The text has three lines before any wrapping: two paragraphs and the blank line between
    // them. At 2000 pixels it therefore stays under four line heights, and at 160 pixels wrapping
    // takes it above.
    const int oneLine = QFontMetrics(body.font()).height();
    EXPECT_GT(body.heightForWidth(160), 4 * oneLine);
    EXPECT_LT(body.heightForWidth(2000), 4 * oneLine);

    // Heights are remembered per width, and forgotten when the text or the font changes.
    const int wrapped = body.heightForWidth(160);
    body.setPlainText(QStringLiteral("Short."));
    // The width is 160 again on purpose: a height still remembered from the longer text would come
    // back here and fail the check.
    const int shortened = body.heightForWidth(160);
    EXPECT_LT(shortened, wrapped);
    body.setPlainText(text);
    const int again = body.heightForWidth(160);
    EXPECT_GT(again, shortened);
    QFont larger = body.font();
    // pixelSize gives -1 for a font set in points, so doubling it relies on the body font being
    // set in pixels.
    larger.setPixelSize(larger.pixelSize() * 2);
    body.setFont(larger);
    EXPECT_GT(body.heightForWidth(160), again);
}

TEST(WorkConversationSection, CountNote) {
    WorkMessagePage page;
    page.total = 51;
    // Only the number of items matters for the note, so default-made messages will do. The note
    // gives the count shown and the total, and its noun turns singular for 1 of 1.
    page.items.resize(50);
    EXPECT_EQ(WorkConversationSection::countNote(page), "Showing the latest 50 of 51 messages.");
    page.total = 1;
    page.items.resize(1);
    EXPECT_EQ(WorkConversationSection::countNote(page), "Showing the latest 1 of 1 message.");
}

} // namespace
