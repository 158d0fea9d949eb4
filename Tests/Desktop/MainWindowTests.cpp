#include "Desktop/DesktopWindowRig.h"

#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookPageHeader.h"
#include "Overbrow/Design/ScreenSpace.h"
#include "Overbrow/Desktop/CommandPalettePanel.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/MainSidebarView.h"
#include "Overbrow/Desktop/MainWindowController.h"
#include "Overbrow/Desktop/MainWindowView.h"
#include "Overbrow/Desktop/PageRouteBinding.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include "Support/Wait.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace overbrow;
using desktopwindowtest::Rig;
using Kind = MainPageRouting::PageKind;

namespace {

// A page that records the route it was given, named after its kind.
class FakePage : public QWidget {
public:
    FakePage(Kind kind, PageRouteBinding &route) : kind(kind) {
        setObjectName(QStringLiteral("page:%1").arg(int(kind)));
        seen = route.value();
    }
    Kind kind;
    std::optional<MainRoute> seen;
};

// The window's controller, over the rig's defaults and fake pages; installed as the store's
// factory for one test.
struct WindowFixture {
    WindowFixture()
        : saved(AppStoreSeams::mainWindow()), savedHost(AppStoreSeams::awarenessHost()) {
        AppStoreSeams::mainWindow() = [this] {
            auto controller = std::make_unique<MainWindowController>(
                rig.defaults, [](Kind kind, PageRouteBinding &route) -> QWidget * {
                    return new FakePage(kind, route);
                });
            controller_ = controller.get();
            return controller;
        };
        AppStoreSeams::awarenessHost() = [this](AppStore &) {
            struct Host : NotchAwarenessHost {
                std::vector<MainRoute> *aims;
                void aimReturn(const MainRoute &route) override { aims->push_back(route); }
            };
            auto host = std::make_unique<Host>();
            host->aims = &aims;
            return host;
        };
    }
    ~WindowFixture() {
        rig.store.reset();
        AppStoreSeams::mainWindow() = saved;
        AppStoreSeams::awarenessHost() = savedHost;
    }

    MainWindow *window() const { return controller_ ? controller_->window() : nullptr; }
    MainWindowView *view() const { return window()->view(); }
    FakePage *page() const { return static_cast<FakePage *>(view()->column()->page()); }

    std::function<std::unique_ptr<MainWindowPresenter>()> saved;
    std::function<std::unique_ptr<NotchAwarenessHost>(AppStore &)> savedHost;
    Rig rig;
    MainWindowController *controller_ = nullptr;
    std::vector<MainRoute> aims;
};

} // namespace

TEST(MainWindow, OpensOnTheRoutesDestinationAndEmptiesTheChannel) {
    WindowFixture f;
    AppStore &store = *f.rig.store;
    store.requestOpenMainWindow(MainRoute::investigation("inv_1"));
    ASSERT_NE(f.window(), nullptr);
    EXPECT_EQ(f.window()->windowTitle(), "Tarnwick");
    EXPECT_EQ(f.window()->minimumSize(), QSize(1088, 760));
    EXPECT_EQ(f.view()->selection().id, "Investigations");
    EXPECT_EQ(f.page()->kind, Kind::investigations);
    EXPECT_EQ(f.page()->seen, MainRoute::investigation("inv_1"));
    EXPECT_EQ(f.view()->column()->header()->title(), "Investigations");
    // The route is taken on the next turn.
    EXPECT_TRUE(store.pendingMainRoute().has_value());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !store.pendingMainRoute(); }));
    EXPECT_FALSE(store.mainRouteChannel().pending);

    // Two routes before the window applies the first: the second is shown, the channel ends
    // empty.
    store.requestOpenMainWindow(MainRoute::inbox());
    store.requestOpenMainWindow(MainRoute::heldRequest("abc"));
    EXPECT_EQ(f.view()->selection().id, "Inbox");
    EXPECT_EQ(f.view()->pageRoute().value(), MainRoute::heldRequest("abc"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !store.mainRouteChannel().pending; }));
    EXPECT_FALSE(store.pendingMainRoute());
    // A second request reuses the window.
    MainWindow *first = f.window();
    first->close();
    EXPECT_FALSE(first->isVisible());
    store.requestOpenMainWindow();
    EXPECT_EQ(f.window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(f.view()->selection().id, "Inbox");
}

TEST(MainWindow, FirstShowSitsAtTheLowerLeftOfTheVisibleAreaAndKeepsItsFrame) {
    WindowFixture f;
    f.rig.store->requestOpenMainWindow();
    MainWindow *window = f.window();
    ASSERT_NE(window, nullptr);
    const ScreenSpace space = ScreenSpace::current();
    const ScreenRect frame = space.fromQt(QRectF(window->frameGeometry()));
    const ScreenRect area =
        space.fromQt(QRectF(QGuiApplication::primaryScreen()->availableGeometry()));
    EXPECT_EQ(window->size(), QSize(1088, 760));
    // On an area smaller than the least window the top-right corner wins; on a larger one
    // a first show sits at the bottom left.
    EXPECT_EQ(area.width < frame.width ? frame.maxX() : frame.minX(),
              area.width < frame.width ? area.maxX() : area.minX());
    EXPECT_EQ(area.height < frame.height ? frame.maxY() : frame.minY(),
              area.height < frame.height ? area.maxY() : area.minY());
    EXPECT_EQ(window->savedFrame(), window->geometry());
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return f.rig.defaults.stringValue(QStringLiteral("NSWindow Frame VantrelMainWindow"))
            .has_value();
    }));
}

// A drag sends a move at every step: the defaults file is written once the window has come
// to rest, and at once when the window closes in the middle of a move.
TEST(MainWindow, AMoveIsSavedOnceItSettles) {
    Rig rig;
    MainWindow window(*rig.store, rig.defaults,
                      [](Kind, PageRouteBinding &) { return new QWidget; });
    const QString key = QStringLiteral("NSWindow Frame VantrelMainWindow");
    window.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return rig.defaults.stringValue(key).has_value(); }));
    int writes = 0;
    QObject::connect(&rig.defaults, &UserDefaults::changed,
                     [&](const QString &changed) { writes += changed == key; });
    for (int step = 1; step <= 60; ++step) {
        window.move(window.pos() + QPoint(2, 1));
        QCoreApplication::processEvents();
    }
    const QRect rest = window.geometry();
    EXPECT_EQ(window.savedFrame(), rest); // read back before it is written
    ASSERT_TRUE(testsupport::waitUntil([&] { return writes > 0; }));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(window.savedFrame(), rest);

    window.move(window.pos() + QPoint(5, 5));
    QCoreApplication::processEvents();
    const QRect closedAt = window.geometry();
    window.close();
    EXPECT_EQ(writes, 2);
    MainWindow again(*rig.store, rig.defaults,
                     [](Kind, PageRouteBinding &) { return new QWidget; });
    EXPECT_EQ(again.savedFrame(), closedAt);
}

TEST(MainWindow, ASmallSavedFrameGrowsFromItsSavedCorner) {
    Rig rig;
    rig.defaults.setString(QStringLiteral("NSWindow Frame VantrelMainWindow"), "100 100 500 400");
    MainWindow window(*rig.store, rig.defaults,
                      [](Kind, PageRouteBinding &) { return new QWidget; });
    EXPECT_EQ(ScreenSpace::current().fromQt(QRectF(window.geometry())),
              (ScreenRect{100, 100, 1088, 760}));
}

TEST(MainWindow, SidebarPaletteAndCommandKey) {
    WindowFixture f;
    f.rig.store->requestOpenMainWindow();
    MainWindowView *view = f.view();
    EXPECT_EQ(view->selection().id, "Inbox");
    // The nine rows in sidebar order, the selected one drawn selected.
    QStringList rows;
    for (DesktopRowButton *row : view->sidebar()->rows())
        rows << row->accessibleName() + (row->isSelected() ? QStringLiteral("*") : QString());
    EXPECT_EQ(rows, (QStringList{QStringLiteral(u"While I was gone — partly built"),
                                 QStringLiteral(u"Inbox — partly built*"),
                                 QStringLiteral(u"Agents — partly built"),
                                 QStringLiteral(u"Sessions — partly built"),
                                 QStringLiteral(u"Investigations — partly built"),
                                 QStringLiteral(u"Recall — partly built"),
                                 QStringLiteral(u"Models — partly built"),
                                 QStringLiteral(u"Connections — partly built"),
                                 QStringLiteral(u"Settings — built")}));
    view->sidebar()->row(QStringLiteral("Agents"))->click();
    EXPECT_EQ(view->selection().id, "Agents");
    EXPECT_EQ(f.page()->kind, Kind::agentsLive);
    FakePage *agents = f.page();
    // The same row again changes nothing: the page stays.
    view->sidebar()->row(QStringLiteral("Agents"))->click();
    EXPECT_EQ(f.page(), agents);

    // Ctrl+K opens the palette, and again closes it; a new one starts empty.
    f.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window()));

    // The key presses the button, which lets go a moment later.
    QTest::keyClick(f.window(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->commandsOpen(); }));
    view->palette()->field()->setText(QStringLiteral("inb"));
    EXPECT_EQ(view->palette()->rows().size(), 1);
    // Return in the field chooses nothing.
    QTest::keyClick(view->palette()->field(), Qt::Key_Return);
    EXPECT_TRUE(view->commandsOpen());
    QTest::keyClick(f.window(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !view->commandsOpen(); }));
    view->column()->commandsButton()->click();
    ASSERT_TRUE(view->commandsOpen());
    EXPECT_EQ(view->palette()->query(), "");
    EXPECT_EQ(view->palette()->rows().size(), 9);
    // Choosing a row switches the page and closes the palette; the page route stays.
    view->pageRoute().set(MainRoute::decision("kept"));
    view->palette()->rows()[8]->click(); // Recall
    EXPECT_FALSE(view->commandsOpen());
    EXPECT_EQ(view->selection().id, "Recall");
    EXPECT_EQ(view->pageRoute().value(), MainRoute::decision("kept"));
    // The already selected destination: the palette closes, the page stays.
    FakePage *recall = f.page();
    view->toggleCommands();
    view->palette()->rows()[8]->click();
    EXPECT_FALSE(view->commandsOpen());
    EXPECT_EQ(f.page(), recall);
    // Close dismisses.
    view->toggleCommands();
    view->palette()->closeButton()->click();
    EXPECT_FALSE(view->commandsOpen());
}

TEST(MainWindow, AWindowTitledTarnwickResigningAimsTheNotchAtTheDecision) {
    WindowFixture f;
    AppStore &store = *f.rig.store;
    NotchReturnAim aim;
    aim.noteDecisionExpanded("dec_9");
    store.noteNotchReturn(aim);
    ASSERT_EQ(f.aims.size(), 1u);
    store.requestOpenMainWindow();
    MainWindow *window = f.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    QWidget other;
    other.setWindowTitle(QStringLiteral("Something else"));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return f.aims.size() == 2; }));
    EXPECT_EQ(f.aims.back(), MainRoute::decision("dec_9"));
    // A window with another title resigning counts for nothing.
    window->activateWindow();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    const std::size_t before = f.aims.size();
    other.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QGuiApplication::focusWindow() == other.windowHandle(); }));
    EXPECT_EQ(f.aims.size(), before + 1); // the main window resigned again
    window->activateWindow();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    EXPECT_EQ(f.aims.size(), before + 1); // "Something else" resigning adds nothing
}
