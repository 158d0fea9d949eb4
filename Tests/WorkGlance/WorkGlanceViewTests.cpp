/*
 * Puts boards in known states into the two glances, the full one and the notch one, and compares
 * the texts on show with lists written out by hand. The content checks are tables: phaseBoard()
 * and loadedBoard() supply the boards, card() and row() the repeated texts, and a loop makes a
 * fresh view for each case and saves a picture of it. The click checks press views found by
 * accessible name or button text, then look at which callback ran and with which entry. The
 * appearance setting is shared by the whole process, so the test that changes it clears it again.
 */
#include "GlanceTestSupport.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Glance/WorkAppearance.h"
#include "Overbrow/Work/Glance/WorkGlancePieces.h"
#include "Overbrow/Work/Glance/WorkGlanceView.h"
#include "Overbrow/Work/Glance/WorkNotchGlance.h"

#include <QAbstractButton>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace overbrow;
using testsupport::loadedBoard;
using testsupport::shownTexts;

namespace {

const QString dailyLimit = QStringLiteral("cloud alpha daily read usage limit reached");

// Makes a board with a phase and a workspace name but no entries added. The name is filled in even
// when known is false, so the "No work yet" case also proves that the header goes by
// isWorkspaceKnown and not by whether a name is there.
WorkBoard phaseBoard(WorkPhase phase, bool known) {
    WorkBoard b;
    b.phase = std::move(phase);
    b.isWorkspaceKnown = known;
    b.workspaceName = QStringLiteral("Desktop app");
    return b;
}

// Texts of one needs-you card in reading order. The glance shows a question on its first card but
// not on its second, so the second is asked for with question = false: card(2, false) starts with
// "Decision 2" and goes straight on to the review line.
QStringList card(int i, bool question = true) {
    QStringList t{QStringLiteral("Decision %1").arg(i)};
    if (question)
        t << QStringLiteral("Which way for %1?").arg(i);
    t << QStringLiteral("Review the question  →");
    return t;
}

QStringList row(int i) {
    return {QStringLiteral("Task %1").arg(i), QStringLiteral("Codex · %1 min ago").arg(i),
            QStringLiteral("● Working")};
}

// One case of the table below. newWork comes last and defaults to true, so only the two
// unreachable cases, whose footer offers no new workspace, have to spell it out.
struct GlanceCase {
    const char *name;
    WorkBoard board;
    QStringList content; // between the header and the footer
    bool newWork = true;
};

// With five entries and five pinned items the glance shows two cards and three rows, then counts
// the rest: 5 - 2 = 3 and 5 - 3 = 2. For an incomplete list the line reads "More in the window →"
// without a number, as the board can't tell how many there are. Unpinned items get no row: the
// case with 2 pinned and 8 unpinned ones lists two rows.
TEST(WorkGlanceView, ShowsEachStateOfTheBoard) {
    const QStringList header{QStringLiteral("Tarnwick"), QStringLiteral("Desktop app")};
    const QStringList unknownHeader{QStringLiteral("Tarnwick"),
                                    QStringLiteral("Your work, close at hand")};
    // Three unpinned items in an incomplete list: neither a row nor a heading appears, yet the
    // glance must still say that there is more.
    WorkBoard incompleteWork = loadedBoard(0, true, 0, 3, false);
    const GlanceCase cases[] = {
        {"connecting",
         phaseBoard(WorkPhase::connecting(), true),
         {QStringLiteral("CONNECTING TO TARNWICK…")}},
        {"daily limit",
         phaseBoard(WorkPhase::unreachable(dailyLimit), true),
         {QStringLiteral("⌁"), QStringLiteral("Daily limit reached"),
          QStringLiteral("Your work is saved. ") + dailyLimit, QStringLiteral("Try again")},
         false},
        {"unreachable without a message",
         phaseBoard(WorkPhase::unreachable({}), true),
         {QStringLiteral("⌁"), QStringLiteral("Tarnwick isn’t reachable"),
          QStringLiteral("Your work is saved. We’ll show it when the connection returns."),
          QStringLiteral("Try again")},
         false},
        {"no open work",
         phaseBoard(WorkPhase::noWork(), true),
         {QStringLiteral("No open work"),
          QStringLiteral("Open the window to see what this workspace recorded."),
          QStringLiteral("Open Tarnwick")}},
        {"nothing needs you",
         loadedBoard(0, true, 0),
         {QStringLiteral("NEEDS YOU"), QStringLiteral("✓"), QStringLiteral("Nothing needs you"),
          QStringLiteral("Your work is carrying on.")}},
        {"one entry", loadedBoard(1, true, 0),
         QStringList{QStringLiteral("NEEDS YOU"), QStringLiteral("1 waiting")} + card(1)},
        {"five entries, five pinned", loadedBoard(5, true, 5),
         QStringList{QStringLiteral("NEEDS YOU"), QStringLiteral("5 waiting")} + card(1) +
             card(2, false) +
             QStringList{QStringLiteral("3 more in the window →"), QStringLiteral("OPEN WORK")} +
             row(1) + row(2) + row(3) + QStringList{QStringLiteral("2 more in the window →")}},
        {"four entries, list incomplete", loadedBoard(4, false, 2, 8),
         QStringList{QStringLiteral("NEEDS YOU"),
                     QStringLiteral("This list may be incomplete. Open the window to check.")} +
             card(1) + card(2, false) +
             QStringList{QStringLiteral("More in the window →"), QStringLiteral("OPEN WORK")} +
             row(1) + row(2)},
        {"incomplete and empty",
         loadedBoard(0, false, 0),
         {QStringLiteral("NEEDS YOU"),
          QStringLiteral("This list may be incomplete. Open the window to check.")}},
        {"work list incomplete, nothing pinned",
         incompleteWork,
         {QStringLiteral("NEEDS YOU"), QStringLiteral("✓"), QStringLiteral("Nothing needs you"),
          QStringLiteral("Your work is carrying on."), QStringLiteral("More in the window →")}},
    };
    for (const GlanceCase &c : cases) {
        WorkGlanceView view(c.board, {});
        // Header and footer are added here, so that a case lists only what lies between them. The
        // daily limit comes to 2 + 4 + 1 = 7 texts, the last being "All work  ↗".
        QStringList expected = header + c.content;
        expected << QStringLiteral("All work  ↗");
        if (c.newWork)
            expected << QStringLiteral("＋  New workspace");
        EXPECT_EQ(shownTexts(&view), expected) << c.name;
        EXPECT_EQ(view.width(), 382) << c.name;
        testsupport::saveShot(&view, QStringLiteral("glance-") + QString::fromUtf8(c.name));
    }
    // Connecting draws two placeholder blocks.
    WorkGlanceView connecting(phaseBoard(WorkPhase::connecting(), true), {});
    // The blocks carry no text, so the comparison above can't notice them; they are counted by
    // object name instead.
    EXPECT_EQ(connecting.findChildren<QWidget *>(QStringLiteral("workGlancePlaceholder")).size(),
              2);
    // Without a known workspace the subtitle invites, and "No work yet" offers no button.
    WorkGlanceView unknown(phaseBoard(WorkPhase::noWork(), false), {});
    const QStringList noWorkYet{
        QStringLiteral("No work yet"),
        QStringLiteral("Start with a question or something you want to change."),
        QStringLiteral("All work  ↗"), QStringLiteral("＋  New workspace")};
    EXPECT_EQ(shownTexts(&unknown), unknownHeader + noWorkYet);
}

TEST(WorkGlanceView, SampleModeChangesThreeTexts) {
    WorkGlanceView view(WorkBoard::sample(), {});
    const QStringList texts = shownTexts(&view);
    EXPECT_EQ(texts.mid(0, 2), (QStringList{"Tarnwick", "Sample data · nothing is saved"}));
    EXPECT_TRUE(texts.contains(QStringLiteral("PINNED WORK")));
    EXPECT_FALSE(texts.contains(QStringLiteral("OPEN WORK")));
    EXPECT_EQ(texts.last(), QStringLiteral("＋  New work"));
    testsupport::saveShot(&view, QStringLiteral("glance-sample"));
    // apply() works from the defaults it is given, so the value is stored first, and the view is
    // made only afterwards to be drawn in the dark look.
    UserDefaults::standard().setString(WorkAppearance::key, QStringLiteral("Dark"));
    WorkAppearance::apply(UserDefaults::standard());
    WorkGlanceView dark(WorkBoard::sample(), {});
    testsupport::saveShot(&dark, QStringLiteral("glance-sample-dark"));
    // Removing the key and applying once more keeps the dark look from spilling over into later
    // tests of the same process.
    UserDefaults::standard().remove(WorkAppearance::key);
    WorkAppearance::apply(UserDefaults::standard());
}

// The callbacks note their name and keep a copy of the entry they receive, so the test can tell
// both which action ran and that it was handed the full entry from the board.
TEST(WorkGlanceView, EveryClickCallsItsActionWithTheBoardsOwnEntry) {
    WorkBoard board = loadedBoard(5, true, 5);
    QStringList calls;
    std::optional<WorkAttention> attention;
    std::optional<WorkItem> item;
    WorkGlanceActions actions;
    actions.openAttention = [&](const WorkAttention &a) {
        calls << QStringLiteral("openAttention");
        attention = a;
    };
    actions.openItem = [&](const WorkItem &i) {
        calls << QStringLiteral("openItem");
        item = i;
    };
    actions.openAll = [&] { calls << QStringLiteral("openAll"); };
    actions.newWork = [&] { calls << QStringLiteral("newWork"); };
    actions.settings = [&] { calls << QStringLiteral("settings"); };
    actions.retry = [&] { calls << QStringLiteral("retry"); };
    actions.openNeedsYou = [&] { calls << QStringLiteral("openNeedsYou"); };
    WorkGlanceView view(board, actions);
    testsupport::saveShot(&view, QStringLiteral("glance-clicks"));

    // The second card shows no question, so its accessible name is the bare title. Titles count
    // from 1 and the lists from 0: "Decision 2" is attention[1] and "Task 3" is items[2].
    ASSERT_TRUE(testsupport::clickNamed(&view, QStringLiteral("Decision 2")));
    EXPECT_EQ(attention, board.attention[1]);
    ASSERT_TRUE(
        testsupport::clickNamed(&view, QStringLiteral("Task 3, Codex · 3 min ago, Working")));
    EXPECT_EQ(item, board.items[2]);
    for (const char *name : {"Settings", "3 more in the window →", "2 more in the window →",
                             "All work  ↗", "＋  New workspace"})
        EXPECT_TRUE(testsupport::clickNamed(&view, QString::fromUtf8(name))) << name;
    // The order follows the clicks. The two "more" lines lead to different places: the one under
    // the cards to openNeedsYou, the one under the rows to openAll, which "All work  ↗" calls as
    // well.
    EXPECT_EQ(calls, (QStringList{"openAttention", "openItem", "settings", "openNeedsYou",
                                  "openAll", "openAll", "newWork"}));

    calls.clear();
    view.setBoard(phaseBoard(WorkPhase::unreachable({}), true));
    // Widgets dropped with deleteLater() stay children of the view until their DeferredDelete
    // event is handled, and no event loop runs here to do that. Sending these events now keeps
    // findChildren() from returning such leftovers of the former board.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto *button : view.findChildren<QAbstractButton *>()) {
        if (button->text() == QLatin1String("Try again"))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(calls, QStringList{"retry"});
}

// The stage that hosts the notch glance: the notch's dark background and its font.
class NotchStage : public QWidget {
public:
    NotchStage() { setFont(Look::sans(12)); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::black); }
};

// The notch has room for less than the full glance: two entries and three rows, with a question
// under the first entry only. Four of each therefore leave 4 - 2 = 2 and 4 - 3 = 1 for the "more"
// lines. Connecting, unreachable and no work are told in one or two texts, without header or
// footer.
TEST(WorkNotchGlance, ShowsTheBoardInItsOwnWords) {
    // White at 158 / 255, about 62 percent opaque, which needs the dark stage behind it to be
    // legible in the pictures.
    const QColor secondary(255, 255, 255, 158);
    struct Case {
        const char *name;
        WorkBoard board;
        QStringList texts;
    };
    const Case cases[] = {
        {"connecting",
         phaseBoard(WorkPhase::connecting(), true),
         {QStringLiteral("Connecting to Tarnwick…")}},
        {"daily limit",
         phaseBoard(WorkPhase::unreachable(dailyLimit), true),
         {QStringLiteral("Daily limit reached"),
          QStringLiteral("Your work is saved. ") + dailyLimit}},
        {"viewer unavailable",
         phaseBoard(WorkPhase::unreachable(QStringLiteral("refused")), true),
         {QStringLiteral("Viewer unavailable"),
          QStringLiteral(
              "Your work is saved. We’ll show it when the connection returns.\nrefused")}},
        {"no open work", phaseBoard(WorkPhase::noWork(), true), {QStringLiteral("No open work")}},
        {"no work yet", phaseBoard(WorkPhase::noWork(), false), {QStringLiteral("No work yet")}},
        {"nothing at all",
         loadedBoard(0, true, 0),
         {QStringLiteral("NEEDS YOU"), QStringLiteral("✓  Nothing needs you")}},
        {"four entries, four pinned",
         loadedBoard(4, true, 4),
         {QStringLiteral("NEEDS YOU"), QStringLiteral("Decision 1"),
          QStringLiteral("Which way for 1?"), QStringLiteral("Decision 2"),
          QStringLiteral("2 more in the window →"), QStringLiteral("WORK"),
          QStringLiteral("Task 1"), QStringLiteral("Working"), QStringLiteral("Task 2"),
          QStringLiteral("Working"), QStringLiteral("Task 3"), QStringLiteral("Working"),
          QStringLiteral("1 more in the window →")}},
        {"incomplete with one entry",
         loadedBoard(1, false, 0),
         {QStringLiteral("NEEDS YOU"), QStringLiteral("This list may be incomplete."),
          QStringLiteral("Decision 1"), QStringLiteral("Which way for 1?")}},
        {"work list incomplete",
         loadedBoard(0, true, 1, 0, false),
         {QStringLiteral("NEEDS YOU"), QStringLiteral("✓  Nothing needs you"),
          QStringLiteral("WORK"), QStringLiteral("Task 1"), QStringLiteral("Working"),
          QStringLiteral("More in the window →")}},
    };
    for (const Case &c : cases) {
        NotchStage stage;
        // The stage is the parent of both the glance and the layout and deletes them at the end of
        // each round.
        auto *glance = new WorkNotchGlance(c.board, {}, {}, {}, {}, secondary, &stage);
        auto *column = new QVBoxLayout(&stage);
        column->setContentsMargins(16, 12, 16, 12);
        column->addWidget(glance);
        EXPECT_EQ(shownTexts(glance), c.texts) << c.name;
        testsupport::saveShot(&stage, QStringLiteral("notch-glance-") + QString::fromUtf8(c.name),
                              360);
    }
}

TEST(WorkNotchGlance, ClicksHandBackTheEntriesAndALongTitleIsCut) {
    WorkBoard board = loadedBoard(4, true, 4);
    board.items[0].title = QStringLiteral("A very long title of a piece of work that cannot fit "
                                          "into the notch on one line at all");
    std::optional<WorkAttention> attention;
    std::optional<WorkItem> item;
    QStringList calls;
    NotchStage stage;
    auto *glance = new WorkNotchGlance(
        board, [&](const WorkAttention &a) { attention = a; }, [&](const WorkItem &i) { item = i; },
        [&] { calls << QStringLiteral("openNeedsYou"); },
        [&] { calls << QStringLiteral("openAll"); }, Qt::gray, &stage);
    auto *column = new QVBoxLayout(&stage);
    column->addWidget(glance);
    // Sets the widths that the checks at the end read; a title can only be cut against a width
    // that has been laid out.
    testsupport::saveShot(&stage, QStringLiteral("notch-glance-long-title"), 320);
    ASSERT_TRUE(testsupport::clickNamed(glance, QStringLiteral("Decision 1, Which way for 1?")));
    EXPECT_EQ(attention, board.attention[0]);
    // The accessible name keeps the whole title although the drawn one is cut, so a screen reader
    // still gets all of it.
    ASSERT_TRUE(
        testsupport::clickNamed(glance, board.items[0].title + QStringLiteral(", Working")));
    EXPECT_EQ(item, board.items[0]);
    ASSERT_TRUE(testsupport::clickNamed(glance, QStringLiteral("2 more in the window →")));
    ASSERT_TRUE(testsupport::clickNamed(glance, QStringLiteral("1 more in the window →")));
    EXPECT_EQ(calls, (QStringList{"openNeedsYou", "openAll"}));

    // The title keeps to one line and ends in an ellipsis; the state text stays whole.
    for (auto *text : glance->findChildren<WorkClampedText *>()) {
        // text() returns the full string even when the drawn one is cut, which is how the title is
        // found here; lines() gives what fits the width.
        if (text->text() == board.items[0].title) {
            const QStringList lines = text->lines(text->width());
            ASSERT_EQ(lines.size(), 1) << text->width();
            EXPECT_LT(text->width(), 320);
            EXPECT_TRUE(lines.first().endsWith(QStringLiteral("…")));
        }
    }
}

} // namespace
