/*
 * Drives the menu bar controller from outside, with a fake status item in place of the tray and a
 * fake service in place of the network. The fixture's build() wires the store, the UI state, the
 * fake item and the controller together; a test then clicks the item or calls a glance action and
 * reads the badges, the popover, the count of service calls and the recorded requests to open the
 * window. Live data travels from the service through the store to the badge and the glance; in
 * sample mode a built-in board takes its place and a click fetches nothing.
 */
#include "GlanceTestSupport.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Glance/WorkGlancePieces.h"
#include "Overbrow/Work/Glance/WorkGlanceView.h"
#include "Overbrow/Work/Glance/WorkMenuBarController.h"
#include "Overbrow/Work/Glance/WorkPopover.h"
#include "Overbrow/Work/Glance/WorkSettingsRoute.h"
#include "Overbrow/Work/Glance/WorkStatusItem.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QAccessible>
#include <QCoroTask>
#include <QCursor>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace overbrow;
using tarnwick::JSONValue;
using testsupport::loadedBoard;

namespace {

// Notes what the controller sets instead of drawing it. Badges are kept in order, so that a test
// can read the latest or see that none was added, and a test can move the anchor through at.
class FakeStatusItem : public WorkStatusItem {
public:
    bool visible = false;
    QList<WorkStatusBadge> badges;
    bool isVisible() const override { return visible; }
    void setVisible(bool v) override { visible = v; }
    void setBadge(const WorkStatusBadge &badge) override { badges.append(badge); }
    QRect anchor() const override { return at; }
    QRect at{600, 0, 22, 22};
    void click() { emit clicked(); }
};

WorkBoard unreachable(const QString &message) {
    WorkBoard b;
    b.phase = WorkPhase::unreachable(message);
    return b;
}

// The badge shows a number only when the needs-you list is complete: four entries in an incomplete
// list give an empty title and the bare name as label. Being offline is the one state here that
// disables the item; connecting and no work look just like nothing waiting. The label has to agree
// in number, "1 needs you" but "3 need you".
TEST(WorkMenuBarController, BadgeFollowsTheBoard) {
    const QImage mark(18, 18, QImage::Format_ARGB32);
    struct Case {
        const char *name;
        WorkBoard board;
        const char *title;
        bool disabled;
        const char *label;
    };
    WorkBoard connecting;
    WorkBoard noWork;
    noWork.phase = WorkPhase::noWork();
    const Case cases[] = {
        {"three waiting", loadedBoard(3, true, 0), "3", false, "Tarnwick, 3 need you"},
        {"one waiting", loadedBoard(1, true, 0), "1", false, "Tarnwick, 1 needs you"},
        {"list incomplete", loadedBoard(4, false, 0), "", false, "Tarnwick"},
        {"nothing waiting", loadedBoard(0, true, 0), "", false, "Tarnwick"},
        {"connecting", connecting, "", false, "Tarnwick"},
        {"no work", noWork, "", false, "Tarnwick"},
        {"daily limit", unreachable(QStringLiteral("cloud alpha daily write usage limit reached")),
         "", true, "Tarnwick, offline, daily limit reached"},
        {"offline", unreachable(QStringLiteral("connection refused")), "", true,
         "Tarnwick, offline"},
        {"sample", WorkBoard::sample(), "1", false, "Tarnwick, 1 needs you"},
    };
    for (const Case &c : cases) {
        const auto badge = WorkMenuBarController::badge(c.board, mark);
        EXPECT_EQ(badge.title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(badge.imageLeading, !badge.title.isEmpty()) << c.name;
        EXPECT_EQ(badge.disabled, c.disabled) << c.name;
        EXPECT_EQ(badge.accessibilityLabel, QString::fromUtf8(c.label)) << c.name;
        EXPECT_TRUE(badge.image.has_value()) << c.name;
    }
    // Without the brand image the item shows the count alone.
    const auto bare = WorkMenuBarController::badge(loadedBoard(2, true, 0), std::nullopt);
    EXPECT_FALSE(bare.image.has_value());
    EXPECT_EQ(bare.title, QStringLiteral("2"));
    // The tray draws the count onto the icon, dimmed while offline.
    const QImage counted = WorkTrayStatusItem::render(bare, 22);
    // Nothing waiting gives an empty title, and neither badge has an image, so the difference
    // between the two pictures comes from the count.
    const QImage plain = WorkTrayStatusItem::render(
        WorkMenuBarController::badge(loadedBoard(0, true, 0), std::nullopt), 22);
    EXPECT_NE(counted, plain);
    testsupport::saveImage(counted.scaled(88, 88), QStringLiteral("menubar-icon-count"));
}

// A workspace service that answers with one workspace whose context has the given entries.
struct Service {
    int calls = 0;
    // The closure points back to this Service, which must therefore outlive the client that holds
    // it. The coroutine never awaits: a call is counted and answered before control returns to the
    // client, so a test may look at calls right after a click.
    TarnwickViewerClient::Transport transport() {
        return [this](QNetworkRequest, QByteArray body)
                   -> QCoro::Task<std::expected<TarnwickHTTPReply, TarnwickTransportError>> {
            ++calls;
            const auto call = JSONValue::parse(body.toStdString());
            const std::string method = *(*call)["method"]->stringValue();
            const JSONValue workspace = JSONValue::object({{"id", "ws"}, {"name", "Desktop"}});
            // Methods not named below get an empty list. The context holds a single needsYou
            // entry, which is where the badge "1" in the live tests comes from.
            JSONValue result = JSONValue::array();
            if (method == "list_workspaces")
                result = JSONValue::array({workspace});
            else if (method == "get_workspace_context")
                result = JSONValue::object(
                    {{"workspace", workspace},
                     {"openTasks", JSONValue::array()},
                     {"findings", JSONValue::array()},
                     {"proposedDecisions", JSONValue::array()},
                     {"acceptedDecisions", JSONValue::array()},
                     {"artifacts", JSONValue::array()},
                     {"needsYou", JSONValue::array({JSONValue::object({{"id", "n1"},
                                                                       {"kind", "decision"},
                                                                       {"summary", "Pick one"},
                                                                       {"status", "open"},
                                                                       {"reason", "r"}})})},
                     {"needsAttention", JSONValue::array()},
                     {"participants", JSONValue::array()},
                     {"provenanceSummary", JSONValue::array()},
                     {"attentionCoverage", JSONValue::object({{"completeUnderRules", true}})},
                     {"slices", JSONValue::object()}});
            else if (method == "list_agent_sessions")
                result = JSONValue::object({{"workspaceId", "ws"},
                                            {"sessions", JSONValue::array()},
                                            {"truncated", false}});
            const JSONValue reply = JSONValue::object({{"ok", true}, {"result", result}});
            co_return TarnwickHTTPReply{200, QByteArray::fromStdString(reply.canonical())};
        };
    }
};

// One request to open the window: where to go and which dialog to show, either of which may be
// absent.
struct Opened {
    std::optional<WorkRoute> route;
    std::optional<WorkSheet> sheet;
    bool operator==(const Opened &) const = default;
};

// The members stand in the order in which they depend on each other: the service first, as the
// store's transport points back to it, then the store and the UI state, then the controller that
// is given both. They are destroyed from last to first.
class WorkMenuBarTest : public ::testing::Test {
protected:
    // Called by each test rather than from SetUp(), since the sample flag differs and a setting
    // may have to be stored before the controller starts.
    void build(bool sample) {
        store = std::make_unique<TarnwickViewerStore>(TarnwickViewerClient(service.transport()),
                                                      UserDefaults::standard());
        ui = std::make_unique<WorkUI>(sample);
        auto fake = std::make_unique<FakeStatusItem>();
        // The controller takes over the fake, so a plain pointer is kept before the move. It must
        // not be used once the controller is gone.
        item = fake.get();
        controller = std::make_unique<WorkMenuBarController>(
            *store, *ui,
            [this](std::optional<WorkRoute> route, std::optional<WorkSheet> sheet) {
                opened.append({route, sheet});
            },
            UserDefaults::standard(), std::move(fake));
    }
    // opened is declared after the controller and would be destroyed before it. Ending the
    // controller here means that its callback can't reach a list that is gone.
    void TearDown() override { controller.reset(); }

    Service service;
    std::unique_ptr<TarnwickViewerStore> store;
    std::unique_ptr<WorkUI> ui;
    FakeStatusItem *item = nullptr;
    std::unique_ptr<WorkMenuBarController> controller;
    QList<Opened> opened;
};

TEST_F(WorkMenuBarTest, FollowsTheMenuBarSettingWhileItRuns) {
    auto &defaults = UserDefaults::standard();
    defaults.setString(WorkMenuBarController::showKey, QStringLiteral("no"));
    build(false);
    EXPECT_TRUE(item->visible); // anything but a Boolean shows it
    item->click();
    ASSERT_TRUE(controller->popover().isShown());
    // The change must act at once, without a new controller: the item goes, and an open popover
    // may not stay behind with nothing to hang from.
    defaults.setBool(WorkMenuBarController::showKey, false);
    EXPECT_FALSE(item->visible);
    EXPECT_FALSE(controller->popover().isShown());
    const qsizetype badges = item->badges.size();
    defaults.setBool(WorkMenuBarController::showKey, true);
    EXPECT_TRUE(item->visible);
    EXPECT_EQ(item->badges.size(), badges); // it comes back with its last badge
    // Without the key the item is shown by default. This also leaves the shared defaults free of
    // the key for the tests that follow.
    defaults.remove(WorkMenuBarController::showKey);
    EXPECT_TRUE(item->visible);
}

TEST_F(WorkMenuBarTest, AClickOpensAndRefreshesAndASecondCloses) {
    build(false);
    EXPECT_EQ(item->badges.last().accessibilityLabel, QStringLiteral("Tarnwick"));
    item->click();
    EXPECT_TRUE(controller->popover().isShown());
    EXPECT_GT(service.calls, 0);
    // The badge and the glance follow the store once its refresh has landed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->badges.last().title == QLatin1String("1"); }));
    EXPECT_EQ(item->badges.last().accessibilityLabel, QStringLiteral("Tarnwick, 1 needs you"));
    EXPECT_EQ(controller->glance().board().attention.size(), 1);
    testsupport::saveShot(&controller->popover(), QStringLiteral("menubar-popover"));
    const int calls = service.calls;
    item->click();
    EXPECT_FALSE(controller->popover().isShown());
    EXPECT_EQ(service.calls, calls);
}

// Wherever the tray puts the item (the pointer stands in when the tray does not say), the
// glance hangs from it, whole on the screen and outlined; a screen reader finds it among the
// app's windows by its name, with its rows inside.
TEST_F(WorkMenuBarTest, TheGlanceHangsFromTheItemAsANamedWindow) {
    build(true);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    struct Case {
        const char *name;
        QRect anchor;
        QPoint pointer;
    };
    // The first two items sit near a corner, where a centred popover would not fit.
    // QRect::bottom() is the last row inside, so a height of 22 starting at bottom() - 21 ends
    // exactly on the edge of the area. An empty rectangle stands for a tray that gives no
    // geometry.
    const Case cases[] = {
        {"top right", QRect(area.right() - 30, area.top(), 22, 22), area.center()},
        {"bottom left", QRect(area.left() + 4, area.bottom() - 21, 22, 22), area.center()},
        {"no geometry", QRect(), QPoint(area.left() + area.width() / 4, area.top() + 3)},
        {"no geometry, pointer mid-screen", QRect(), area.center()},
    };
    for (const Case &c : cases) {
        item->at = c.anchor;
        // The pointer is placed even when the item has an anchor, and away from it, so a glance
        // that followed the pointer there would fail the checks.
        QCursor::setPos(screen, c.pointer);
        item->click();
        WorkPopover &popover = controller->popover();
        ASSERT_TRUE(popover.isShown()) << c.name;
        const QRect from = c.anchor.isEmpty() ? QRect(c.pointer, QSize(1, 1)) : c.anchor;
        const QRect shown = popover.frameGeometry();
        // The expected place comes from placement() itself, so this only proves that the popover
        // uses it with the right item and area; the checks below judge the place on their own
        // terms.
        EXPECT_EQ(shown.topLeft(), WorkPopover::placement(from, shown.size(), area)) << c.name;
        EXPECT_TRUE(area.contains(shown)) << c.name;
        EXPECT_LE(std::abs(shown.center().x() - from.center().x()), shown.width() / 2) << c.name;
        // Below the item wherever it fits there, so that it leaves the notch alone.
        if (from.bottom() + shown.height() < area.bottom()) {
            EXPECT_GT(shown.top(), from.bottom()) << c.name;
        }
        // A click while the popover is open closes it, so each round has to end with it closed.
        popover.dismiss();
    }

    item->click();
    WorkPopover &popover = controller->popover();
    const QImage picture = popover.grab().toImage();
    EXPECT_EQ(picture.pixelColor(0, picture.height() / 2), WorkColor::line.current());
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 0), WorkColor::line.current());
    QAccessibleInterface *window = nullptr;
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    for (int i = 0; i < app->childCount(); ++i) {
        if (app->child(i)->object() == &popover)
            window = app->child(i);
    }
    ASSERT_TRUE(window) << "the glance is not among the app's windows";
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Tarnwick"));
    EXPECT_EQ(popover.windowTitle(), QStringLiteral("Tarnwick"));
    QStringList names;
    // Goes through the whole tree, as the rows may sit at any depth.
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *at) {
        for (int i = 0; i < at->childCount(); ++i) {
            QAccessibleInterface *child = at->child(i);
            if (child->role() == QAccessible::PushButton)
                names << child->text(QAccessible::Name);
            walk(child);
        }
    };
    walk(window);
    const WorkAttention &entry = WorkBoard::sample().attention.first();
    EXPECT_TRUE(names.contains(entry.title + QStringLiteral(", ") + entry.question))
        << names.join(QStringLiteral(" | ")).toStdString();
}

// The glance is made when the popup first opens: a store that loaded before then shows at once.
TEST_F(WorkMenuBarTest, AGlanceFirstOpenedAfterALoadShowsIt) {
    build(false);
    QCoro::waitFor(store->refresh());
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->badges.last().title == QLatin1String("1"); }));
    item->click();
    ASSERT_TRUE(controller->popover().isShown());
    // Read without waiting: the glance has to take up the store's present state when it is made,
    // not at the next change.
    EXPECT_EQ(controller->glance().board().attention.size(), 1);
    EXPECT_EQ(controller->popover().content(), &controller->glance());
}

TEST_F(WorkMenuBarTest, SampleModeShowsTheSampleBoardWithoutRefreshing) {
    build(true);
    EXPECT_EQ(item->badges.last().title, QStringLiteral("1"));
    item->click();
    EXPECT_TRUE(controller->popover().isShown());
    EXPECT_EQ(service.calls, 0);
}

TEST_F(WorkMenuBarTest, GlanceActionsCloseThePopupAndOpenTheWindow) {
    build(false);
    const WorkAttention entry{QStringLiteral("n1"), QStringLiteral("Pick one"), {}};
    const WorkItem work{QStringLiteral("t1"),   QStringLiteral("Task"), {},
                        WorkItem::Status::open, QStringLiteral("Open"), true};
    // Starts on a different tab, so the check after the loop can tell that the settings action
    // chose general.
    WorkSettingsRoute::shared().setTab(WorkSettingsTab::about);
    struct Case {
        const char *name;
        std::function<void(const WorkGlanceActions &)> act;
        Opened opened;
    };
    const Case cases[] = {
        {"attention",
         [&](const WorkGlanceActions &a) { a.openAttention(entry); },
         {WorkRoute::needsYou(), std::nullopt}},
        {"item",
         [&](const WorkGlanceActions &a) { a.openItem(work); },
         {WorkRoute::thread(QStringLiteral("t1")), std::nullopt}},
        {"all",
         [](const WorkGlanceActions &a) { a.openAll(); },
         {WorkRoute::allWork(), std::nullopt}},
        {"new work opens the create-workspace dialog",
         [](const WorkGlanceActions &a) { a.newWork(); },
         {std::nullopt, WorkSheet::newWorkspace}},
        {"settings",
         [](const WorkGlanceActions &a) { a.settings(); },
         {std::nullopt, WorkSheet::settings}},
        {"needs you",
         [](const WorkGlanceActions &a) { a.openNeedsYou(); },
         {WorkRoute::needsYou(), std::nullopt}},
    };
    for (const Case &c : cases) {
        opened.clear();
        item->click();
        ASSERT_TRUE(controller->popover().isShown()) << c.name;
        c.act(controller->actions());
        EXPECT_FALSE(controller->popover().isShown()) << c.name;
        ASSERT_EQ(opened.size(), 1) << c.name;
        EXPECT_EQ(opened.first(), c.opened) << c.name;
        if (QLatin1String(c.name) == QLatin1String("attention")) {
            EXPECT_EQ(ui->subjectID(), QStringLiteral("n1"));
        }
        // The attention case has earlier set the subject to n1. Opening the list as a whole must
        // leave no single entry chosen.
        if (QLatin1String(c.name) == QLatin1String("needs you")) {
            EXPECT_EQ(ui->subjectID(), std::nullopt);
        }
    }
    EXPECT_EQ(WorkSettingsRoute::shared().tab(), WorkSettingsTab::general);

    // "Try again" refreshes in place.
    opened.clear();
    item->click();
    // Counted after the click, which asks the service itself, so that the growth is due to
    // retry().
    const int calls = service.calls;
    controller->actions().retry();
    EXPECT_TRUE(controller->popover().isShown());
    EXPECT_GT(service.calls, calls);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WorkMenuBarTest, SampleModeActionsOpenTheSampleDialogs) {
    build(true);
    // A live attention action sets the subject, while a sample one must leave it alone. The marker
    // value shows that nothing has written to it.
    ui->setSubjectID(QStringLiteral("kept"));
    controller->actions().openAttention(WorkBoard::sample().attention.first());
    controller->actions().newWork();
    EXPECT_EQ(opened, (QList<Opened>{{WorkRoute::needsYou(), WorkSheet::decide},
                                     {std::nullopt, WorkSheet::newWork}}));
    EXPECT_EQ(ui->subjectID(), QStringLiteral("kept"));
}

TEST(WorkPopover, HangsBelowTheItemAndStaysOnItsScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(382, 400);
    // The item covers x 900 to 921, with its centre at 910 in whole numbers: 910 - 382 / 2 = 719.
    // It is 22 high, and a gap of 4 below it gives y = 26.
    EXPECT_EQ(WorkPopover::placement(QRect(900, 0, 22, 22), size, screen), QPoint(719, 26));
    // At the right edge it moves left to stay whole.
    EXPECT_EQ(WorkPopover::placement(QRect(1900, 0, 20, 22), size, screen), QPoint(1538, 26));
    // A tray at the bottom of the screen gets it above.
    EXPECT_EQ(WorkPopover::placement(QRect(900, 1058, 22, 22), size, screen), QPoint(719, 654));
}

} // namespace

// The popup is as tall as the glance's wrapped texts need: the sample question runs over two
// lines of the attention card, and neither may be cut away.
TEST_F(WorkMenuBarTest, ThePopupFitsTheWrappedQuestion) {
    build(true);
    item->click();
    ASSERT_TRUE(controller->popover().isShown());
    // Gives the event loop time to settle the layout after the popup is shown, as the final
    // heights are read below.
    QTest::qWait(50);
    // Guards against an empty success: if no text needed more than one line, the height checks
    // would say nothing about wrapping.
    bool wrapped = false;
    for (const WorkClampedText *text : controller->popover().findChildren<WorkClampedText *>()) {
        if (!text->isVisibleTo(&controller->popover()))
            continue;
        const int needed = text->heightForWidth(text->width());
        wrapped = wrapped || needed > text->fontMetrics().lineSpacing();
        EXPECT_GE(text->height(), needed) << text->accessibleName().toStdString();
        // A text may have its full height and still run past the popover's lower edge, so its
        // rectangle is also compared in the popover's own coordinates.
        const QRect shown(text->mapTo(&controller->popover(), QPoint(0, 0)), text->size());
        EXPECT_LE(shown.bottom(), controller->popover().rect().bottom())
            << text->accessibleName().toStdString();
    }
    EXPECT_TRUE(wrapped);
}
