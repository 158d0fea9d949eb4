#include "AccessibilityAudit.h"
#include "WorkSheets/LiveDialogFixture.h"
#include "WorkSheets/SheetTestSupport.h"

#include "Overbrow/Work/Sample/WorkParagraph.h"
#include "Overbrow/Work/Sample/WorkReadingSheet.h"
#include "Overbrow/Work/Sample/WorkSampleInstall.h"
#include "Overbrow/Work/Sample/WorkSheetSample.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/Sheets/WorkSheetStatusPanel.h"
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"
#include "Overbrow/Work/Sheets/WorkSheetView.h"
#include "Overbrow/Work/WorkUI.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace overbrow;
using namespace sheettest;
using tarnwick::JSONValue;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

bool activate(QWidget *window) {
    window->activateWindow();
    const bool active = QTest::qWaitForWindowActive(window);
    settle();
    return active;
}

// What a keyboard user meets on a surface: names, Tab order and focus rings; on a dialog Tab
// also goes down the screen.
void expectKeyboardAndReader(QWidget *surface, const char *what, bool oneColumn = false) {
    SCOPED_TRACE(what);
    const QStringList problems = a11ytest::problems(surface);
    EXPECT_EQ(problems, QStringList()) << lines(problems);
    QList<QWidget *> stops = a11ytest::focusStops(surface);
    if (stops.isEmpty())
        return;
    // A read that ends later (the live conversation's failure, with its "Try again") can add a
    // control while Tab goes round: walk again until the controls stay the same throughout.
    QStringList order;
    for (int walk = 0; walk < 5; ++walk) {
        order = a11ytest::tabOrder(surface, stops.first());
        const QList<QWidget *> after = a11ytest::focusStops(surface);
        if (after == stops)
            break;
        stops = after;
    }
    EXPECT_EQ(order.size(), stops.size()) << "Tab reaches every control:\n" << lines(order);
    if (oneColumn) {
        const QStringList back = a11ytest::readingOrderProblems(surface);
        EXPECT_EQ(back, QStringList()) << lines(back);
    }
    const QStringList rings = a11ytest::focusRingProblems(surface);
    EXPECT_EQ(rings, QStringList()) << lines(rings);
}

struct Sheet {
    WorkSheet sheet;
    const char *name;
};
const Sheet sheets[] = {
    {WorkSheet::newWork, "New work"},       {WorkSheet::decide, "Decide"},
    {WorkSheet::review, "Review"},          {WorkSheet::sessionState, "Session state"},
    {WorkSheet::addContext, "Add context"}, {WorkSheet::newWorkspace, "New workspace"},
    {WorkSheet::appUse, "App use"},
};

// The Work window with every dialog and sample view installed, as the app wires it, over a
// workspace with a little of everything; sample mode when the parameter is true.
class WorkSurfaceTest : public LiveDialogTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        serveWorkspace(
            service,
            JSONValue::array(
                {record("t1", "Reconnect sessions", "Sessions drop after sleep.", "in_review"),
                 record("t2", "Login timeout", "", "blocked")}),
            JSONValue::array({record("dec_1", "Retry with backoff", "Retry five times."),
                              record("dec_2", "Drop the socket", "")}),
            JSONValue::array({participant("h1", "Ada", "human"),
                              participant("a1", "Codex (review bot)", "agent")}),
            JSONValue::array({session("s1", "Codex", "codex", "exited", "2026-01-01T10:00:00Z")}));
        sample = GetParam();
        WorkSheetFactories factories;
        addWorkSampleDialogs(factories);
        build(sample, std::move(factories), true);
    }
    void TearDown() override {
        ui->setSheet(std::nullopt);
        settle();
    }

    // The dialog on the screen, over the window.
    QWidget *dialog() const {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != window.get() && top->isVisible() && !top->inherits("QMenu"))
                return top;
        }
        return nullptr;
    }
    QWidget *openOnScreen(WorkSheet sheet) {
        ui->setSheet(sheet);
        settle();
        settle();
        QWidget *shown = dialog();
        if (shown != nullptr) {
            EXPECT_TRUE(activate(shown));
        }
        return shown;
    }

    bool sample = false;
};

TEST_P(WorkSurfaceTest, EveryPageOfTheWindow) {
    ASSERT_TRUE(activate(window.get()));
    const WorkRoute routes[] = {
        WorkRoute::needsYou(), WorkRoute::allWork(),
        WorkRoute::thread(sample ? QStringLiteral("restore") : QStringLiteral("t1"))};
    const char *names[] = {"Needs you", "All work", "Thread"};
    for (int i = 0; i < 3; ++i) {
        ui->setRoute(routes[i]);
        settle();
        settle();
        expectKeyboardAndReader(window.get(), names[i]);
    }
}

TEST_P(WorkSurfaceTest, EveryDialog) {
    ui->setRoute(WorkRoute::thread(QStringLiteral("t1")));
    for (const Sheet &s : sheets) {
        SCOPED_TRACE(s.name);
        QWidget *shown = openOnScreen(s.sheet);
        if (shown == nullptr) {
            EXPECT_TRUE(sample && s.sheet == WorkSheet::newWorkspace) << "no dialog";
            continue;
        }
        expectKeyboardAndReader(shown, s.name, true);
        // A picture of the first control under the keyboard, for a look at the ring.
        if (const QList<QWidget *> stops = a11ytest::focusStops(shown); stops.size() > 1) {
            shown->setAttribute(Qt::WA_KeyboardFocusChange, true);
            stops[1]->setFocus(Qt::TabFocusReason);
            settle();
            saveShot(shown, QStringLiteral("a11y-focus-%1-%2")
                                .arg(sample ? "sample" : "live", QString::fromUtf8(s.name)));
        }
        // Escape closes the dialog from wherever the focus is.
        const QList<QWidget *> stops = a11ytest::focusStops(shown);
        if (!stops.isEmpty())
            stops.last()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown,
                        Qt::Key_Escape);
        // The close button shows its press before it runs.
        EXPECT_TRUE(waitUntil([&] { return !ui->sheet().has_value(); }, 3000));
        ui->setSheet(std::nullopt);
        settle();
    }
}

// In the sample thread a message reads as its author and time, a card in it by its title and
// text, each once, with the links inside still reachable.
class SampleThreadTest : public WorkSurfaceTest {};

TEST_P(SampleThreadTest, MessagesAndCardsReadByName) {
    ui->setRoute(WorkRoute::thread(QStringLiteral("restore")));
    settle();
    settle();
    const a11ytest::Element message = a11ytest::find(window.get(), QStringLiteral("You, 9:18 AM"));
    ASSERT_NE(message.iface, nullptr);
    EXPECT_EQ(message.role, QAccessible::Grouping);
    const a11ytest::Element card = a11ytest::find(
        window.get(), QStringLiteral("↗  Session continuity: research brief, Two approaches, "
                                     "their tradeoffs, and what happens when a connection drops."));
    ASSERT_NE(card.iface, nullptr);
    ASSERT_EQ(card.iface->childCount(), 1);
    EXPECT_EQ(card.iface->child(0)->text(QAccessible::Name), "Read the brief  →");
    const a11ytest::Element goal = a11ytest::find(
        window.get(), QStringLiteral("Make returning to agent work feel seamless and honest."));
    ASSERT_NE(goal.iface, nullptr);
    EXPECT_EQ(goal.role, QAccessible::StaticText) << "the details card reads as one text";
    EXPECT_EQ(goal.iface->childCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, WorkSurfaceTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Sample" : "Live"; });
INSTANTIATE_TEST_SUITE_P(Sample, SampleThreadTest, ::testing::Values(true));

TEST(WorkReadingSheetAccessibility, ReadsOnceAndEscapeCloses) {
    for (WorkReading reading : {WorkReading::brief, WorkReading::taskContext}) {
        int closed = 0;
        WorkReadingSheet sheet(
            reading, [&] { ++closed; }, [] {});
        sheet.show();
        ASSERT_TRUE(activate(&sheet));
        expectKeyboardAndReader(&sheet, "reading", true);
        sheet.setFocus();
        QTest::keyClick(&sheet, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return closed == 1; }, 3000));
    }
}

} // namespace

namespace {

// A dialog's title block is one heading that says both lines.
TEST(SheetPiecesAccessibility, TitleBlockIsOneHeadingOfTitleAndSubtitle) {
    WorkSheetFrame frame(420, QStringLiteral("Accept a decision"),
                         QStringLiteral("Desktop app  /  Proposed decision"), [] {}, nullptr,
                         nullptr, {}, {});
    frame.show();
    settle();
    const a11ytest::Element heading = a11ytest::find(&frame, QStringLiteral("Accept a decision, "
                                                                            "Desktop app  /  "
                                                                            "Proposed decision"));
    ASSERT_NE(heading.iface, nullptr);
    EXPECT_EQ(heading.role, QAccessible::Heading);
    EXPECT_EQ(heading.iface->childCount(), 0);
    EXPECT_EQ(a11ytest::problems(&frame), QStringList()) << lines(a11ytest::problems(&frame));
}

// The texts under a dialog heading and in a status panel keep 2 points between their lines.
TEST(SheetPiecesAccessibility, HeadingAndStatusTextsSpaceTheirLines) {
    const QString text =
        QStringLiteral("The thread and its messages now reopen after restarting "
                       "Tarnwick. The agent also added a clear interrupted state.");
    WorkSheetHeading heading(QStringLiteral("Welcome back"), text);
    WorkSheetStatusPanel panel(QStringLiteral("◷"), QStringLiteral("Checking"), text, std::nullopt,
                               {});
    const WorkParagraph plain({{text}}, 11, WorkColor::muted, 0);
    const int width = 160;
    const int lineCount = int(std::ceil(plain.heightForWidth(width) /
                                        double(QFontMetrics(WorkFont::system(11)).lineSpacing())));
    ASSERT_GE(lineCount, 3);
    for (QWidget *host : {static_cast<QWidget *>(&heading), static_cast<QWidget *>(&panel)}) {
        auto *shown = host->findChild<WorkParagraph *>();
        ASSERT_NE(shown, nullptr) << host->metaObject()->className();
        EXPECT_EQ(shown->text(), text);
        EXPECT_EQ(shown->heightForWidth(width), plain.heightForWidth(width) + 2 * (lineCount - 1))
            << host->metaObject()->className();
    }
    // The heading's title is read as a heading; the status panel's tile is decoration.
    heading.show();
    panel.show();
    settle();
    EXPECT_EQ(a11ytest::namesWithRole(&heading, QAccessible::Heading), QStringList{"Welcome back"});
    EXPECT_EQ(a11ytest::problems(&panel), QStringList()) << lines(a11ytest::problems(&panel));
}

// The review's status pill says where the work stands; it is no button.
TEST(SheetPiecesAccessibility, SampleReviewPillReadsAsText) {
    WorkUI ui(true);
    WorkSheetDraft draft(true, std::nullopt);
    WorkSheetSample review(WorkSheet::review, std::nullopt, ui, draft, [] {});
    review.show();
    settle();
    const a11ytest::Element pill = a11ytest::find(&review, QStringLiteral("Ready for your review"));
    ASSERT_NE(pill.iface, nullptr);
    EXPECT_EQ(pill.role, QAccessible::StaticText);
    EXPECT_TRUE(pill.iface->actionInterface() == nullptr ||
                pill.iface->actionInterface()->actionNames().isEmpty());
}

} // namespace
