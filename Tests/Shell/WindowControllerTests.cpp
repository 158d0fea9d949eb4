#include "Overbrow/Design/ScreenSpace.h"
#include "Overbrow/Shell/TarnwickWindowController.h"
#include "Overbrow/Work/WorkConsentView.h"

#include "ShellTestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace shelltest;

namespace {

std::unique_ptr<TarnwickWindowController> controller(WorkUI &ui) {
    FakeService service;
    return std::make_unique<TarnwickWindowController>(
        std::make_unique<TarnwickViewerStore>(service.client(), UserDefaults::standard()),
        std::make_unique<TarnwickAgentService>(UserDefaults::standard(), QuietAgentIO().io()), ui,
        UserDefaults::standard());
}

} // namespace

TEST(WorkWindowDialogs, ARequestNeverReplacesADialogInUse) {
    using S = WorkSheet;
    const std::vector<std::optional<S>> requests{std::nullopt, S::settings, S::decide};
    for (S open : {S::newWork, S::decide, S::review, S::addContext, S::newWorkspace})
        for (const auto &r : requests)
            EXPECT_EQ(TarnwickWindowController::decidedSheet(open, r), open)
                << workSheetName(open).toStdString();
    for (S open : {S::sessionState, S::settings, S::appUse}) {
        EXPECT_EQ(TarnwickWindowController::decidedSheet(open, std::nullopt), open);
        EXPECT_EQ(TarnwickWindowController::decidedSheet(open, S::newWork), S::newWork);
    }
    EXPECT_EQ(TarnwickWindowController::decidedSheet(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(TarnwickWindowController::decidedSheet(std::nullopt, S::review), S::review);
}

TEST(WorkWindowController, OpenMovesTheRouteAndKeepsDialogsInUse) {
    WorkUI ui(true);
    auto c = controller(ui);
    QSignalSpy sheets(&ui, &WorkUI::sheetChanged);
    ui.setSheet(WorkSheet::newWork);
    c->open(WorkRoute::needsYou(), std::nullopt);
    EXPECT_EQ(ui.route(), WorkRoute::needsYou());
    EXPECT_EQ(ui.sheet(), WorkSheet::newWork);
    c->open(std::nullopt, WorkSheet::settings);
    EXPECT_EQ(ui.sheet(), WorkSheet::newWork);
    EXPECT_EQ(ui.route(), WorkRoute::needsYou());
    EXPECT_EQ(sheets.count(), 1); // nothing written when nothing changes
    ui.setSheet(WorkSheet::sessionState);
    c->open(std::nullopt, WorkSheet::settings);
    EXPECT_EQ(ui.sheet(), WorkSheet::settings);
    c->window()->close();
}

TEST(WorkWindowController, BuildsTheWindowOnceAndKeepsItOnTheScreen) {
    WorkUI ui(false);
    auto c = controller(ui);
    EXPECT_EQ(c->window(), nullptr);
    c->showAndActivate();
    TarnwickWorkWindow *window = c->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Tarnwick");
    EXPECT_EQ(window->minimumSize(), QSize(1088, 760));
    // On a first run the consent question comes first.
    EXPECT_NE(window->findChild<WorkConsentView *>(), nullptr);

    // Closing keeps the window; the next show brings back the same one, its frame (now with
    // its decorations known) fitted onto the screen: on a screen smaller than the least window
    // the top-right corner wins, on a larger one a first run sits at the bottom left.
    window->close();
    EXPECT_FALSE(window->isVisible());
    c->showAndActivate();
    EXPECT_EQ(c->window(), window);
    EXPECT_TRUE(window->isVisible());
    const ScreenSpace space = ScreenSpace::current();
    const ScreenRect frame = space.fromQt(QRectF(window->frameGeometry()));
    const ScreenRect area =
        space.fromQt(QRectF(QGuiApplication::primaryScreen()->availableGeometry()));
    EXPECT_EQ(window->width(), std::max(1088.0, std::min(1120.0, area.width)));
    EXPECT_EQ(area.width < frame.width ? frame.maxX() : frame.minX(),
              area.width < frame.width ? area.maxX() : area.minX());
    EXPECT_EQ(area.height < frame.height ? frame.maxY() : frame.minY(),
              area.height < frame.height ? area.maxY() : area.minY());
    EXPECT_EQ(window->savedFrame(), window->geometry());
    window->close();
}

// A saved frame smaller than the least window (one saved elsewhere) grows as the clamp grows a
// frame: from its bottom-left corner, which stays where it was saved.
TEST(WorkWindowController, ASmallSavedFrameGrowsFromItsSavedOrigin) {
    UserDefaults::standard().setString(TarnwickWorkWindow::frameKey, "100 100 500 400");
    TarnwickWorkWindow window(new QWidget, UserDefaults::standard());
    const ScreenRect frame = ScreenSpace::current().fromQt(QRectF(window.geometry()));
    EXPECT_EQ(frame, (ScreenRect{100, 100, 1088, 760}));
}

// A drag sends a move at every step: the frame is written once the window has come to rest,
// and a frame not yet written when the window goes is written then.
TEST(WorkWindowController, FramesAreWrittenOnceSettledAndOnTheWayOut) {
    UserDefaults &defaults = UserDefaults::standard();
    defaults.remove(TarnwickWorkWindow::frameKey);
    auto window = std::make_unique<TarnwickWorkWindow>(new QWidget, defaults);
    window->show();
    const auto savedText = [&] { return defaults.stringValue(TarnwickWorkWindow::frameKey); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return savedText().has_value(); }));
    EXPECT_EQ(window->savedFrame(), window->geometry());

    int writes = 0;
    QObject::connect(&defaults, &UserDefaults::changed, window.get(),
                     [&](const QString &key) { writes += key == TarnwickWorkWindow::frameKey; });
    for (int step = 1; step <= 60; ++step) {
        window->move(window->pos() + QPoint(1, 2));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes > 0; }));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(window->savedFrame(), window->geometry());

    window->move(window->pos() + QPoint(7, 5));
    const QRect moved = window->geometry();
    EXPECT_EQ(window->savedFrame(), moved); // read back at once, before it is written
    window.reset();
    const auto text = savedText();
    ASSERT_TRUE(text.has_value());
    TarnwickWorkWindow again(new QWidget, defaults);
    EXPECT_EQ(again.savedFrame(), moved) << text->toStdString();
}
