#include "Overbrow/Platform/SystemEventMonitors.h"
#include "Overbrow/Shell/NotchPanel.h"
#include "Overbrow/Shell/NotchRootView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Shell/PanelController.h"
#include "Overbrow/Work/Glance/WorkGlancePieces.h"
#include "Overbrow/Work/Glance/WorkNotchGlance.h"

#include "ShellTestSupport.h"
#include "Support/TempDir.h"

#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace shelltest;

namespace {

constexpr double kPast = 0.001;

NotchScreenSnapshot screen(std::uint32_t id, double x, double width, double height,
                           double safeTop = 0) {
    NotchScreenSnapshot s;
    s.id = id;
    s.frame = {x, 0, width, height};
    s.visibleFrame = {x, 0, width, height - 25};
    if (safeTop > 0) {
        const double left = width / 2 - 100;
        s.safeAreaTop = safeTop;
        s.auxiliaryLeft = ScreenRect{x, height - safeTop, left, safeTop};
        s.auxiliaryRight =
            ScreenRect{x + left + 200, height - safeTop, width - left - 200, safeTop};
    }
    return s;
}

class PanelTest : public ::testing::Test {
protected:
    PanelTest()
        : store(service.client(), UserDefaults::standard()),
          agents(UserDefaults::standard(), QuietAgentIO().io()), ui(false) {}

    // The panel's surroundings, driven by the fixture's clock, pointer and screens.
    PanelEnvironment environment() {
        PanelEnvironment env;
        env.clock = [this] { return now; };
        env.cursor = [this] { return pointer; };
        env.screens = [this] { return screens; };
        env.space = [this] { return ScreenSpace(900); };
        env.monitors = &monitors;
        env.activeForeignWindow = [this] {
            ++foreignAsks;
            return foreign;
        };
        env.activateForeignWindow = [this](PanelWindowSystem::ForeignWindow window) {
            activated.push_back(window.id);
            return foreignRuns;
        };
        return env;
    }

    std::unique_ptr<PanelController> make() {
        const PanelEnvironment env = environment();
        TarnwickNotchOpenServices services;
        services.openWindowOn = [this](std::optional<WorkRoute>, std::optional<WorkSheet>) {
            ++windowOpens;
        };
        auto panel = std::make_unique<PanelController>(
            store, agents, ui, [this] { ++windowOpens; }, services, env);
        panel->setReduceMotion(true);
        return panel;
    }
    // A pass at a time, as the tick makes one.
    void at(PanelController &p, double t) {
        now = t;
        p.pointerPass();
    }

    FakeService service;
    TarnwickViewerStore store;
    TarnwickAgentService agents;
    WorkUI ui;
    double now = 100;
    QPoint pointer{720, 600};
    std::vector<NotchScreenSnapshot> screens{screen(1, 0, 1440, 900)};
    int windowOpens = 0;
    // This application's own events only: the tests play every other application.
    SystemEventMonitors monitors{SystemEventMonitors::Options::localOnly()};
    std::optional<PanelWindowSystem::ForeignWindow> foreign;
    bool foreignRuns = true;
    int foreignAsks = 0;
    std::vector<std::uint32_t> activated;
};

const QPoint inNotch(720, 10);
const QPoint away(720, 600);

} // namespace

TEST_F(PanelTest, HoverPeeksThenOpensWithoutTakingTheKeyboard) {
    auto p = make();
    p->show();
    EXPECT_EQ(p->panel().geometry().topLeft(), QPoint(478, 0));
    EXPECT_EQ(p->panel().width(), 484);
    // Once the peek's measured height has moved the layout, the pointer is far and nothing is
    // under way: the tick stops.
    EXPECT_TRUE(waitUntil([&] { return !p->isTicking(); }));
    pointer = inNotch;
    at(*p, 10);
    EXPECT_TRUE(p->isTicking());
    at(*p, 10.1);
    EXPECT_EQ(p->model().size(), NotchSize::closed);
    at(*p, 10.12 + kPast);
    EXPECT_EQ(p->model().size(), NotchSize::peek);
    at(*p, 10.67 - kPast);
    EXPECT_EQ(p->model().size(), NotchSize::peek);
    at(*p, 10.67 + kPast);
    EXPECT_EQ(p->model().size(), NotchSize::open);
    EXPECT_TRUE(p->panel().allowsKey());
    EXPECT_FALSE(p->machine().explicitOpen());

    pointer = away;
    at(*p, 11);
    EXPECT_TRUE(p->dwellRuns());
    at(*p, 11.3 + kPast);
    EXPECT_EQ(p->model().size(), NotchSize::closed);
    EXPECT_FALSE(p->panel().allowsKey());
    settle();
    ASSERT_TRUE(waitUntil([&] { return !p->dwellRuns(); }));
    at(*p, 12);
    EXPECT_FALSE(p->isTicking());
}

TEST_F(PanelTest, TheInputRegionFollowsTheHitArea) {
    auto p = make();
    p->show();
    // Closed: the grown closed frame above the notch's bottom edge, in panel coordinates.
    EXPECT_EQ(p->inputRegion(), QRegion(98, 0, 288, 33));
    pointer = QPoint(720, 40); // below the notch band of the closed panel
    at(*p, 1);
    EXPECT_FALSE(p->hitTest());
    EXPECT_FALSE(p->machine().isPointerInside());
    ASSERT_TRUE(p->openFromSharedEntryPoint());
    EXPECT_FALSE(p->openFromSharedEntryPoint());
    EXPECT_EQ(p->inputRegion(), QRegion(37, 0, 410, 99));
    EXPECT_TRUE(p->hitTest()); // over the open panel now
    EXPECT_TRUE(p->notchPointerOverOpenPanel());
}

TEST_F(PanelTest, AClickOpensWithTheKeyboardAndLeavingCloses) {
    auto p = make();
    p->show();
    pointer = inNotch;
    at(*p, 1);
    p->notchMouseUp(1.05);
    EXPECT_EQ(p->model().size(), NotchSize::open);
    EXPECT_TRUE(p->machine().explicitOpen());
    EXPECT_TRUE(p->panel().allowsKey());
    p->notchMouseUp(1.2); // a click on the open panel changes nothing
    EXPECT_EQ(p->model().size(), NotchSize::open);
    pointer = away;
    at(*p, 2);
    at(*p, 2.3 + kPast);
    EXPECT_EQ(p->model().size(), NotchSize::closed);
    EXPECT_FALSE(p->machine().explicitOpen());
    // A mouse-up elsewhere only updates the pass-through.
    p->notchMouseUp(3);
    EXPECT_EQ(p->model().size(), NotchSize::closed);
}

// The shell's approval peek: asked for while closed it shows at once and waits for the
// decision; the keyboard's way in opens it from the peek with the keyboard; ended, it goes.
TEST_F(PanelTest, AnApprovalPeekShowsUntilItIsEndedAndOpensWithTheKeyboard) {
    auto p = make();
    p->show();
    EXPECT_FALSE(p->openFromPeek());
    ASSERT_TRUE(p->requestPeek(PeekKind::approval, true));
    EXPECT_EQ(p->model().size(), NotchSize::peek);
    // The same kind again queues nothing; a decision peek never runs out by time.
    EXPECT_FALSE(p->requestPeek(PeekKind::approval, true));
    EXPECT_TRUE(p->machine().peekQueue().isEmpty());
    at(*p, now + 60);
    EXPECT_EQ(p->model().size(), NotchSize::peek);
    p->endPeeks(PeekKind::approval);
    EXPECT_EQ(p->model().size(), NotchSize::closed);

    ASSERT_TRUE(p->requestPeek(PeekKind::approval, true));
    ASSERT_TRUE(p->openFromPeek());
    EXPECT_EQ(p->model().size(), NotchSize::open);
    EXPECT_TRUE(p->machine().explicitOpen());
    EXPECT_TRUE(p->panel().allowsKey());
    // While the notch is open a new request's peek waits in the queue.
    EXPECT_FALSE(p->requestPeek(PeekKind::approval, true));
    EXPECT_EQ(p->machine().peekQueue().size(), 1);
    p->endPeeks(PeekKind::approval);
    EXPECT_TRUE(p->machine().peekQueue().isEmpty());
    EXPECT_EQ(p->model().size(), NotchSize::open);
}

// Mend: Escape belongs to the notch only while it is not closed, so that a closed notch never
// keeps the key from the Work window's dialogs.
TEST_F(PanelTest, EscapeIsTakenOnlyFromAnOpenOrPeekingNotch) {
    auto p = make();
    p->show();
    EXPECT_FALSE(p->notchEscape());
    p->openFromSharedEntryPoint();
    EXPECT_TRUE(p->notchEscape());
    EXPECT_EQ(p->model().size(), NotchSize::closed);
    pointer = inNotch;
    at(*p, 5);
    at(*p, 5.12 + kPast);
    ASSERT_EQ(p->model().size(), NotchSize::peek);
    p->model().onEscape(); // the content's way of closing
    EXPECT_EQ(p->model().size(), NotchSize::closed);
    bool intercepted = false;
    p->escapeInterceptor = [&] { return intercepted = true; };
    EXPECT_TRUE(p->notchEscape());
    EXPECT_TRUE(intercepted);
    // Return opens only a closed panel that has the keyboard.
    EXPECT_FALSE(p->notchReturnPressed());
    EXPECT_FALSE(p->notchEscapeConsumedByContent());
}

TEST_F(PanelTest, MeasuredHeightsResizeThePanel) {
    screens = {screen(1, 0, 1512, 982, 37)};
    auto p = make();
    p->show();
    settle(); // the peek stage reports its 28-point row
    ASSERT_TRUE(waitUntil([&] { return p->layout().peek.height == 75; }))
        << p->layout().peek.height;
    EXPECT_EQ(p->model().layout(), p->layout());
    p->model().setPeekMeasure(500);
    ASSERT_TRUE(waitUntil([&] { return p->layout().peek.height == 420; }));
    EXPECT_EQ(p->layout().panelFrame.height, 476);
    EXPECT_EQ(p->panel().height(), 476);
    // The open stage: within the cap of 0.7 of the visible height (669 on this screen).
    // The open stage reports its own content's height whenever its content changes, which
    // under load can land after this measure: it is put back until the panel follows it.
    const OpenContentMeasure tall{2000.0, {}};
    EXPECT_TRUE(waitUntil([&] {
        if (p->model().openMeasure() != tall)
            p->model().setOpenMeasure(tall);
        return std::abs(p->layout().open.height - 0.7 * 957) < 1e-9;
    })) << p->layout().open.height;
}

TEST_F(PanelTest, ScreenChangesKeepTheChosenScreenWhileItExists) {
    screens = {screen(1, 0, 1440, 900), screen(2, 1440, 1000, 800)};
    auto p = make();
    p->show();
    EXPECT_EQ(p->screenChoice(), NotchScreenChoice::screen(1));
    screens.push_back(screen(3, 2440, 1512, 982, 37)); // a notched screen arrives
    p->reposition();
    EXPECT_EQ(p->layout().screenID, 1u);
    screens.erase(screens.begin()); // the chosen one goes
    p->reposition();
    EXPECT_EQ(p->layout().screenID, 3u);
    EXPECT_EQ(p->screenChoice(), NotchScreenChoice::screen(3));
    screens.clear(); // no screens: the panel keeps its place
    p->reposition();
    EXPECT_EQ(p->layout().screenID, 3u);
}

TEST_F(PanelTest, TheWorkspaceStagesCatchNoDrops) {
    auto p = make();
    p->show();
    QMimeData data;
    data.setText("hello");
    pointer = inNotch;
    EXPECT_FALSE(p->panel().acceptDrops());
    EXPECT_FALSE(p->dragEntered(data));
    EXPECT_FALSE(p->performDrag(data));
    p->model().setDragInFlight(true);
    p->dragEnded();
    EXPECT_FALSE(p->model().isDragInFlight());
    EXPECT_TRUE(p->caughtStore().items().isEmpty());
    at(*p, 1);
    at(*p, 1.5);
    EXPECT_EQ(p->model().size(), NotchSize::peek); // only the hover, no drag open
}

TEST_F(PanelTest, DroppedPayloadsAreReadPerItem) {
    testsupport::TempDir dir;
    const auto a = dir.write("a.txt", "12345");
    const auto b = dir.write("b.bin", "xy");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(a.string())),
                   QUrl::fromLocalFile(QString::fromStdString(b.string())),
                   QUrl("https://example.org/page")});
    const QList<CaughtRawItem> raw = PanelController::rawItems(files);
    ASSERT_EQ(raw.size(), 3);
    EXPECT_EQ(raw[0].byteSize, 5);
    EXPECT_EQ(raw[1].byteSize, 2);
    EXPECT_EQ(raw[2].urlString, "https://example.org/page");
    EXPECT_EQ(raw[2].byteSize, std::nullopt);
    QMimeData text;
    text.setText("héllo");
    const auto t = PanelController::rawItems(text);
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0].byteSize, 6);
}

TEST_F(PanelTest, ASecondShowAddsNothing) {
    auto p = make();
    p->show();
    p->show();
    EXPECT_TRUE(p->isShown());
    EXPECT_TRUE(waitUntil([&] { return !p->isTicking(); }));
    p->hide();
    EXPECT_FALSE(p->panel().isVisible());
}

namespace {
// A window of this application that counts the Escape keys it gets.
class EscapeCounter : public QLineEdit {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        QLineEdit::keyPressEvent(event);
    }
};
} // namespace

// The application's own Escape: taken from an open notch, passed on from a closed one.
TEST_F(PanelTest, EscapeInTheApplicationReachesItsWindowsWhenTheNotchIsClosed) {
    auto p = make();
    p->show();
    EscapeCounter field;
    field.show();
    field.activateWindow();
    field.setFocus();
    settle();
    p->openFromSharedEntryPoint();
    ASSERT_EQ(p->model().size(), NotchSize::open);
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(p->model().size(), NotchSize::closed);
    EXPECT_EQ(field.escapes, 0);
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(field.escapes, 1);
    // Return goes on to the window unless the panel itself has the keyboard.
    QTest::keyClick(&field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(p->model().size(), NotchSize::closed);
}

// The chrome of each stage, saved for a look: black outline, shadows and border once peeking.
TEST_F(PanelTest, TheRootViewDrawsTheChromeOfEachStage) {
    auto p = make();
    p->show();
    const QString folder = qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") + "/screenshots";
    QDir().mkpath(folder);
    for (NotchSize size : allNotchSizes) {
        p->model().setSize(size);
        ASSERT_TRUE(waitUntil([&] { return !p->rootView().isAnimating(); }));
        const QImage shot = p->rootView().grab().toImage();
        shot.save(folder + "/notch-" + notchSizeName(size) + ".png");
        const QRectF shell = p->rootView().stageRect(size);
        // Black inside the outline, clear outside it.
        EXPECT_EQ(shot.pixelColor(shell.center().toPoint()), QColor(Qt::black));
        EXPECT_EQ(shot.pixelColor(2, int(shot.height()) - 2).alpha(), 0);
        // Below the outline the closed strip casts nothing; peek and open cast a shadow.
        const QPoint below(int(shell.center().x()), int(shell.bottom()) + 4);
        if (size == NotchSize::closed)
            EXPECT_EQ(shot.pixelColor(below).alpha(), 0);
        else
            EXPECT_GT(shot.pixelColor(below).alpha(), 0);
    }
}

// The open panel is as tall as its wrapped texts need at the width the panel gives them: the
// sample question runs over two lines there, and neither line may be cut away.
TEST_F(PanelTest, TheOpenPanelFitsTheGlanceAtItsWidth) {
    WorkUI sample(true);
    const PanelEnvironment env = environment();
    TarnwickNotchOpenServices services;
    services.makeGlance = [](const WorkBoard &board, const NotchGlanceActions &a) -> QWidget * {
        return new WorkNotchGlance(board, a.openAttention, a.openItem, a.openNeedsYou, a.openAll,
                                   a.secondary);
    };
    services.updateGlance = [](QWidget *glance, const WorkBoard &board) {
        if (auto *notch = qobject_cast<WorkNotchGlance *>(glance))
            notch->setBoard(board);
    };
    PanelController p(
        store, agents, sample, [] {}, services, env);
    p.setReduceMotion(true);
    p.show();
    ASSERT_TRUE(p.openFromSharedEntryPoint());
    ASSERT_TRUE(waitUntil([&] { return !p.rootView().isAnimating(); }));
    settle();
    settle();
    const auto texts = p.rootView().findChildren<WorkClampedText *>();
    ASSERT_FALSE(texts.isEmpty());
    bool wrapped = false;
    for (const WorkClampedText *text : texts) {
        if (!text->isVisibleTo(&p.rootView()))
            continue;
        const int needed = text->heightForWidth(text->width());
        wrapped = wrapped || needed > text->fontMetrics().lineSpacing();
        EXPECT_GE(text->height(), needed) << text->accessibleName().toStdString();
        // Nothing of it lies below the panel's open outline.
        const QRect shown(text->mapTo(&p.rootView(), QPoint(0, 0)), text->size());
        EXPECT_LE(shown.bottom(), p.rootView().stageRect(NotchSize::open).bottom())
            << text->accessibleName().toStdString();
    }
    EXPECT_TRUE(wrapped) << "the sample question wraps in the open panel";
}

TEST_F(PanelTest, ClosingHandsTheKeyboardBackToTheApplicationActiveBefore) {
    foreign = PanelWindowSystem::ForeignWindow{42};
    auto p = make();
    p->show();
    // Opened by hovering, the panel never takes the keyboard.
    pointer = inNotch;
    at(*p, 1);
    at(*p, 1.12 + kPast);
    at(*p, 1.67 + kPast);
    ASSERT_EQ(p->model().size(), NotchSize::open);
    pointer = away;
    at(*p, 2);
    at(*p, 2.3 + kPast);
    ASSERT_EQ(p->model().size(), NotchSize::closed);
    EXPECT_EQ(foreignAsks, 0);
    EXPECT_TRUE(activated.empty());

    // Opened by a click, it remembers the other application's window and gives it the
    // keyboard back once it closes.
    pointer = inNotch;
    at(*p, 3);
    p->notchMouseUp(3.05);
    ASSERT_EQ(p->model().size(), NotchSize::open);
    EXPECT_EQ(foreignAsks, 1);
    ASSERT_TRUE(waitUntil([&] { return p->panel().isActiveWindow(); }));
    pointer = away;
    at(*p, 4);
    at(*p, 4.3 + kPast);
    ASSERT_EQ(p->model().size(), NotchSize::closed);
    EXPECT_EQ(activated, std::vector<std::uint32_t>{42});

    // When that window has gone, this application's window that had the keyboard gets it.
    QLineEdit work;
    work.show();
    work.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return work.isActiveWindow(); }));
    foreignRuns = false;
    pointer = inNotch;
    at(*p, 5);
    p->notchMouseUp(5.05);
    ASSERT_TRUE(waitUntil([&] { return p->panel().isActiveWindow(); }));
    pointer = away;
    at(*p, 6);
    at(*p, 6.3 + kPast);
    EXPECT_EQ(activated, (std::vector<std::uint32_t>{42, 42}));
    EXPECT_TRUE(waitUntil([&] { return work.isActiveWindow(); }));
}

// Escape in a text field of the open panel ends the editing and leaves the notch open; a
// field that cannot be edited leaves Escape to the notch.
TEST_F(PanelTest, EscapeInAPanelTextFieldEndsTheEditingFirst) {
    for (const bool editable : {true, false}) {
        auto p = make();
        p->show();
        auto *field = new QLineEdit(&p->panel());
        field->setReadOnly(!editable);
        field->show();
        pointer = inNotch;
        at(*p, 1);
        p->notchMouseUp(1.05);
        ASSERT_EQ(p->model().size(), NotchSize::open);
        ASSERT_TRUE(waitUntil([&] { return p->panel().isActiveWindow(); }));
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Escape);
        if (editable) {
            EXPECT_EQ(p->model().size(), NotchSize::open);
            EXPECT_FALSE(field->hasFocus());
            QTest::keyClick(&p->panel(), Qt::Key_Escape);
        }
        EXPECT_EQ(p->model().size(), NotchSize::closed) << editable;
        pointer = away;
    }
}
