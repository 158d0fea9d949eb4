/*
 * Drives the tray item's controller through fake trays and checks the badge, tooltip, menu and
 * popover that result. A test publishes held requests or reports clicks through ItemRig; the
 * awareness host passes the requests on, and the controller updates the tray item and opens or
 * closes the popover. Much of this travels through the event loop, so the rig lets events run
 * after each publication, and tests that use real mouse clicks do so themselves. The settings, the
 * decider and the list of opened routes are shared between rig and host, which lets a test read
 * what the controller caused. Separate tests cover the pure presentation rules, the popover's
 * placement and the store's creation of its host.
 */
#include "AwarenessTestSupport.h"

#include "Overbrow/Awareness/AwarenessActivityView.h"
#include "Overbrow/Awareness/AwarenessHost.h"
#include "Overbrow/Awareness/AwarenessPopover.h"
#include "Overbrow/Awareness/AwarenessSettings.h"
#include "Overbrow/Awareness/AwarenessTray.h"
#include "Overbrow/Awareness/StatusItemController.h"
#include "Overbrow/Awareness/StatusItemPresentation.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Stores/AppStore.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace overbrow;
using namespace awarenesstest;
namespace P = StatusItemPresentation;

namespace {

// Remembers what the controller last set, so a test reads the outcome here instead of from a real
// tray.
struct FakeTrayItem : AwarenessTrayItem {
    QIcon image;
    QString tip;
    std::optional<QRect> where = QRect(700, 0, 24, 24);
    // The menu belongs to the controller. A QPointer turns null if it is deleted, where a plain
    // pointer would dangle.
    QPointer<QMenu> menu;
    int menus = 0;
    // Points at a flag in the tray that made the item. It must be set before remove() runs, which
    // writes through it without a check; makeItem does so.
    bool *removed = nullptr;
    void setImage(const QIcon &i) override { image = i; }
    void setToolTip(const QString &t) override { tip = t; }
    std::optional<QRect> geometry() const override { return where; }
    void popUpMenu(QMenu &m) override {
        ++menus;
        menu = &m;
    }
    void remove() override { *removed = true; }
};

struct FakeTray : AwarenessTray {
    // Not owned. It is valid until the controller deletes the item, after which a test should look
    // at itemRemoved instead.
    FakeTrayItem *item = nullptr;
    // Kept here: the controller deletes its item once it has removed it.
    bool itemRemoved = false;
    std::unique_ptr<AwarenessTrayItem> makeItem() override {
        auto made = std::make_unique<FakeTrayItem>();
        made->removed = &itemRemoved;
        // The plain pointer is taken before ownership moves to the caller.
        item = made.get();
        return made;
    }
};

// Handling one event can queue another, so a single pass may stop halfway through an update. Ten
// passes let such chains finish, but they do not wait for timers that are not yet due.
void settle() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// A tray that draws its item in a window of this application and reports a click from the
// press on it, as the X11 embedded tray does.
struct WindowTrayItem : QWidget, AwarenessTrayItem {
    // The item has to be a visible window, because the test sends real mouse events to it and the
    // popover must see them as presses outside itself.
    WindowTrayItem() {
        setWindowTitle("Tray");
        resize(24, 24);
        show();
    }
    void setImage(const QIcon &) override {}
    void setToolTip(const QString &) override {}
    std::optional<QRect> geometry() const override { return frameGeometry(); }
    void popUpMenu(QMenu &) override {}
    void remove() override { hide(); }
    // Reports on the press, not the release, which creates the order the toggle test depends on.
    // The second argument says that Control is not held.
    void mousePressEvent(QMouseEvent *event) override {
        if (onClick)
            onClick(event->button() == Qt::RightButton ? Button::right : Button::left, false);
    }
};

struct WindowTray : AwarenessTray {
    QPointer<WindowTrayItem> item;
    std::unique_ptr<AwarenessTrayItem> makeItem() override {
        auto made = std::make_unique<WindowTrayItem>();
        item = made.get();
        return made;
    }
};

// Members are destroyed in reverse order, so the declaration order matters: the host's callbacks
// use the decider and the route list, and the controller uses the tray and the host.
struct ItemRig {
    ControllerRig rig;
    FakeDecider decider;
    QList<MainRoute> opened;
    FakeTray tray;
    std::shared_ptr<AwarenessHost> host;
    std::unique_ptr<StatusItemController> item;

    explicit ItemRig(QList<AwarenessHeldRequest> heldNow = {}, AwarenessTray *otherTray = nullptr) {
        // Set before the host is built, so the controller starts with these requests already held
        // instead of seeing them arrive.
        rig.approvals->now = std::move(heldNow);
        // The callbacks capture this rig by address, so it must stay where it was built.
        host = std::make_shared<AwarenessHost>(
            rig.make(), AwarenessSettings(rig.defaults),
            [this]() -> AwarenessDeciding & { return decider; },
            [this](const MainRoute &route) { opened.push_back(route); });
        item = std::make_unique<StatusItemController>(host, otherTray ? *otherTray : tray);
        settle();
    }
    // The controller goes first, and events then run while the host and the fakes still exist, so
    // anything it left queued finds them alive.
    ~ItemRig() {
        item.reset();
        settle();
    }
    AwarenessPopover &popover() { return item->popover(); }
    void hold(QList<AwarenessHeldRequest> list) {
        // Publishing replaces the whole list. An empty list therefore means that all requests have
        // gone, and a request left out counts as gone too.
        rig.approvals->publish(std::move(list));
        settle();
    }
    // Works only after a menu has popped up, since the tray item has none before that. Separators
    // are written as "-" so that their position can be compared.
    QStringList menuTitles() const {
        QStringList titles;
        for (QAction *a : tray.item->menu->actions())
            titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return titles;
    }
    // Matches the exact text and returns null when nothing fits, so callers must use a title that
    // the menu really has.
    QAction *menuAction(const QString &title) const {
        for (QAction *a : tray.item->menu->actions())
            if (a->text() == title)
                return a;
        return nullptr;
    }
};

QString shotPath(const char *name) {
    return qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") + QLatin1Char('/') +
           QLatin1String(name);
}

} // namespace

TEST(StatusItemPresentation, BadgeLabelAndHeights) {
    // The badge stops at "99+" from 100 on, while the tooltip keeps the true number. One request
    // takes "needs", larger counts take "need", and zero leaves the badge empty.
    const std::tuple<std::int64_t, const char *, const char *> counts[] = {
        {0, "", "Tarnwick"},
        {1, "1", "Tarnwick, 1 needs you (last observed)"},
        {2, "2", "Tarnwick, 2 need you (last observed)"},
        {99, "99", "Tarnwick, 99 need you (last observed)"},
        {100, "99+", "Tarnwick, 100 need you (last observed)"},
        {250, "99+", "Tarnwick, 250 need you (last observed)"},
    };
    for (const auto &[n, badge, tip] : counts) {
        EXPECT_EQ(P::badgeTitle(n), badge) << n;
        EXPECT_EQ(P::toolTip(n), tip) << n;
    }
    // Heights are kept between 56 and 640: 30 is raised, 1000 is cut and 120.4 passes unchanged. A
    // measurement of 1 gives no height but 1.5 gives 56, so a usable one must be above 1; NaN and
    // infinity give none either.
    const std::pair<double, std::optional<double>> heights[] = {
        {30, 56.0},
        {1000, 640.0},
        {120.4, 120.4},
        {1, std::nullopt},
        {1.5, 56.0},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt}};
    for (const auto &[measured, expected] : heights)
        EXPECT_EQ(P::popoverHeight(measured), expected) << measured;
    EXPECT_TRUE(P::isContextClick(false, true));
    EXPECT_FALSE(P::isContextClick(false, false));
    // The ids in the second set that the first lacks: from {a, b} to {b, c} only c is new. If all
    // new ids were shown before, the popover stays closed.
    EXPECT_EQ(P::newRequestIDs({"a", "b"}, {"b", "c"}), QSet<QString>{"c"});
    EXPECT_FALSE(P::shouldAutoOpen({"c"}, {"c", "d"}));
}

TEST(StatusItem, BadgeAndToolTipFollowTheModel) {
    ItemRig r({held(uuid(1)), held(uuid(2))});
    EXPECT_EQ(r.item->badgeTitle(), "2");
    EXPECT_EQ(r.tray.item->tip, "Tarnwick, 2 need you (last observed)");
    // The spoken label leaves out the "(last observed)" that the tooltip carries.
    EXPECT_EQ(r.item->accessibilityLabel(), "Tarnwick, 2 need you");
    EXPECT_FALSE(r.tray.item->image.isNull());
    EXPECT_TRUE(
        P::image(100).pixmap(QSize(18, 18), 4.0).save(shotPath("awareness-tray-badge.png")));
    r.hold({});
    EXPECT_EQ(r.item->badgeTitle(), "");
    EXPECT_EQ(r.tray.item->tip, "Tarnwick");
}

TEST(StatusItem, ANewHeldRequestOpensThePopoverOnce) {
    ItemRig r;
    EXPECT_FALSE(r.popover().isShown());
    r.hold({held(uuid(1))});
    ASSERT_TRUE(r.popover().isShown());
    // Opened by a request, the popover must not take activation; opened by a click, it does.
    EXPECT_FALSE(r.popover().wasActivated());
    r.popover().close();
    r.hold({held(uuid(1))});
    EXPECT_FALSE(r.popover().isShown()) << "the same request does not reopen it";

    // An id is forgotten once its request leaves the list, which is why the same id opens the
    // popover again in the next step.
    r.hold({});
    r.hold({held(uuid(1))});
    EXPECT_TRUE(r.popover().isShown()) << "a request that left and returned counts as new";

    // Two requests arrive while the popover is already open. They must be recorded as shown even
    // though nothing opens, or closing it and publishing 3 and 2 again would reopen it.
    r.hold({held(uuid(1)), held(uuid(2)), held(uuid(3))});
    EXPECT_TRUE(r.popover().isShown());
    EXPECT_EQ(r.item->alreadyShown(), (QSet<QString>{uuid(1), uuid(2), uuid(3)}));
    r.popover().close();
    r.hold({held(uuid(3)), held(uuid(2))});
    EXPECT_FALSE(r.popover().isShown());
}

TEST(StatusItem, ClicksToggleThePopoverAndOpenTheMenu) {
    ItemRig r;
    r.item->clicked(false, false);
    ASSERT_TRUE(r.popover().isShown());
    EXPECT_TRUE(r.popover().wasActivated());
    r.item->clicked(false, false);
    EXPECT_FALSE(r.popover().isShown());

    r.item->clicked(false, false);
    // The first argument marks the right button, the second a held Control key.
    r.item->clicked(true, false);
    EXPECT_FALSE(r.popover().isShown()) << "the menu closes the popover";
    ASSERT_TRUE(r.tray.item->menu);
    EXPECT_EQ(r.menuTitles(), (QStringList{"Open Tarnwick", "Hide details on screen shares",
                                           "Refresh", "-", "Quit Tarnwick"}));
    EXPECT_FALSE(r.menuAction("Hide details on screen shares")->isChecked());
    r.menuAction("Hide details on screen shares")->trigger();
    // Read through a fresh settings object over the same defaults, so the choice has been stored
    // and not just kept in the menu.
    EXPECT_TRUE(AwarenessSettings(r.rig.defaults).hideDetails());
    r.item->clicked(false, true);
    EXPECT_EQ(r.tray.item->menus, 2) << "a click with Control held opens the menu too";
    // The second menu shows the new value, so the check mark is taken from the settings at each
    // opening.
    EXPECT_TRUE(r.menuAction("Hide details on screen shares")->isChecked());

    const auto reads = r.rig.fetcher->calls.size();
    r.menuAction("Refresh")->trigger();
    EXPECT_EQ(r.rig.fetcher->calls.size(), reads + 1);
    // Sets the route that "Open Tarnwick" hands to the host's open callback.
    r.host->aimReturn(MainRoute::decision("dec_1"));
    r.menuAction("Open Tarnwick")->trigger();
    EXPECT_EQ(r.opened, QList<MainRoute>{MainRoute::decision("dec_1")});
}

TEST(StatusItem, EachOpeningShowsOneViewThatReadsOnce) {
    ItemRig r;
    for (int opening = 1; opening <= 3; ++opening) {
        const auto reads = r.rig.fetcher->calls.size();
        r.item->clicked(false, false);
        ASSERT_TRUE(r.popover().isShown());
        // Views from earlier openings may still be children of the popover, so only the visible
        // ones are counted.
        const auto views = r.popover().findChildren<AwarenessActivityView *>();
        EXPECT_EQ(
            std::count_if(views.begin(), views.end(), [](QWidget *v) { return v->isVisible(); }), 1)
            << "opening " << opening;
        settle();
        // Exactly one more read for each opening. A view left over from before that still listened
        // would add a second.
        EXPECT_EQ(r.rig.fetcher->calls.size(), reads + 1) << "opening " << opening;
        r.item->clicked(false, false);
        EXPECT_FALSE(r.popover().isShown());
    }
}

// The press on the item reaches the popover first, as a press outside it; the click that the
// tray then reports must not open it again.
TEST(StatusItem, AClickOnATrayWindowOfThisApplicationStillToggles) {
    // Declared before the rig so that it outlives the controller that uses it.
    WindowTray tray;
    ItemRig r({}, &tray);
    ASSERT_TRUE(tray.item);
    QTest::mouseClick(tray.item, Qt::LeftButton);
    settle();
    ASSERT_TRUE(r.popover().isShown());
    QTest::mouseClick(tray.item, Qt::LeftButton);
    settle();
    EXPECT_FALSE(r.popover().isShown()) << "the second click closes it";
    // The click swallowed after closing must not leave a lasting block: the next one has to open
    // the popover as usual.
    QTest::mouseClick(tray.item, Qt::LeftButton);
    settle();
    EXPECT_TRUE(r.popover().isShown()) << "and the third opens it again";
}

TEST(StatusItem, RemovalEndsEverything) {
    ItemRig r;
    r.item->clicked(false, false);
    r.item->remove();
    EXPECT_TRUE(r.tray.itemRemoved);
    EXPECT_FALSE(r.item->hasItem());
    EXPECT_FALSE(r.popover().isShown());
    // After removal neither a new request nor a click may bring the popover back, although the
    // host is still running and publishing.
    r.hold({held(uuid(4))});
    EXPECT_FALSE(r.popover().isShown());
    r.item->clicked(false, false);
    EXPECT_FALSE(r.popover().isShown());
}

// The popover as a user meets it: opened by a new request while typing elsewhere, and opened
// by a click. Screenshots of both land in the build folder.
TEST(StatusItemPopover, AutomaticOpeningLeavesTheKeyboardAloneAClickTakesIt) {
    QWidget editor;
    editor.setWindowTitle("Editor");
    auto *field = new QLineEdit(&editor);
    (new QVBoxLayout(&editor))->addWidget(field);
    editor.resize(300, 80);
    editor.show();
    editor.activateWindow();
    field->setFocus();
    // The window system activates windows with a delay. Without this wait the later focus checks
    // could pass or fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));

    ItemRig r;
    AwarenessSummary s = parsedSummary();
    r.rig.fetcher->preset = AwarenessResult(s);
    r.host->controller().refresh();
    r.hold({held(uuid(1), "Bash", QString("rm -rf build && cmake -S . -B build"))});
    ASSERT_TRUE(r.popover().isShown());
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &editor);
    EXPECT_TRUE(field->hasFocus());
    // Keys go to whichever widget has the focus, not to the field by name. Sent straight to the
    // field, they would arrive even if the popover had stolen the focus, and the test would prove
    // nothing.
    QTest::keyClicks(QApplication::focusWidget(), "a ");
    // Return and Space can press a focused button, so these are the keys that could decide a
    // request by accident. Return adds no text to a line edit, so "a " plus one space gives "a  ".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(r.decider.asked.empty()) << "no key reached the popover's buttons";
    EXPECT_EQ(field->text(), "a  ");

    // The view's measured height sizes the popover.
    auto *view = qobject_cast<AwarenessActivityView *>(r.popover().content());
    // The height check below needs the view's own size hint, so a different content widget has to
    // stop the test here.
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(r.popover().width(), 380);
    EXPECT_EQ(r.popover().height(), int(std::lround(*P::popoverHeight(view->sizeHint().height()))));
    EXPECT_TRUE(r.popover().grab().save(shotPath("awareness-popover-automatic.png")));

    r.popover().close();
    r.item->clicked(false, false);
    ASSERT_TRUE(r.popover().isShown());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&r.popover()));
    settle();
    EXPECT_TRUE(r.popover().grab().save(shotPath("awareness-popover-clicked.png")));

    QTest::mouseClick(field, Qt::LeftButton);
    settle();
    EXPECT_FALSE(r.popover().isShown()) << "a click elsewhere closes it";
}

TEST(StatusItemPopover, PlacedUnderTheItemOrAtTheScreensTopRight) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(380, 200);
    // The popover is centred under the item: the middle of 1000 to 1023 is 1011 in whole numbers,
    // less half of 380 gives 821. Its top is the item's height of 24 plus a gap of 4.
    EXPECT_EQ(AwarenessPopover::placement(QRect(1000, 0, 24, 24), size, screen), QPoint(821, 28));
    // Centred it would start at 1719 and run off the screen, so it is pushed back to 1920 - 380 =
    // 1540.
    EXPECT_EQ(AwarenessPopover::placement(QRect(1900, 0, 20, 24), size, screen), QPoint(1540, 28));
    // There is no room below an item at the bottom edge, so it goes above: 1056 - 200 - 4 = 852.
    EXPECT_EQ(AwarenessPopover::placement(QRect(1000, 1056, 24, 24), size, screen),
              QPoint(821, 852));
    // Without a known item position it keeps a margin of 8 from the top and right edges: 1920 -
    // 380 - 8 = 1532.
    EXPECT_EQ(AwarenessPopover::placement(std::nullopt, size, screen), QPoint(1532, 8));
}

// This program, like the application, has the awareness host but never names the store's side
// of its seam; the store must still be able to make its host.
TEST(AwarenessSeam, TheStoreMakesItsHostWhereverTheHostIsLinked) {
    // Declared before the store so that the directory outlives everything the store keeps in it.
    testsupport::TempDir dir;
    AppStore store{AppStore::Parts{std::make_shared<HookSink>((dir / "hook.sock").string()),
                                   dir.path().string(), nullptr, nullptr, nullptr, nullptr}};
    EXPECT_NE(store.awarenessHost(), nullptr);
}
