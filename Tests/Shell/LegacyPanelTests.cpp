// The open panel of the notch shell's tabbed content over a private notch store: tab requests,
// the compositions and the session detail they follow, the heights it reports, and the root
// view and panel controller hosting the legacy content.

#include "LegacyPanelRig.h"
#include "ShellTestSupport.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Shell/Legacy/OpenPanelView.h"
#include "Overbrow/Shell/NotchPanel.h"
#include "Overbrow/Shell/NotchRootView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Shell/PanelController.h"
#include "Overbrow/Shell/TarnwickNotchStages.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Stores/HistoryStore.h"

#include "Support/TempDir.h"

#include <QAbstractButton>
#include <QTest>

#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace overbrow;
using shelltest::waitUntil;
using tarnwick::JSONValue;
using Button = OpenPanelView::HeaderButton;

using legacytest::PanelRig;

namespace {

const RegistrySessionKey kFirst{"claude-code", 11, std::string("ttys001")};
const RegistrySessionKey kSecond{"codex", 12, std::string("ttys002")};
const RegistrySessionKey kThird{"claude-code", 13, std::string("ttys003")};

} // namespace

TEST(LegacyOpenPanel, TabRequestsTakeEffectOnScreenOrAtTheNextAppearance) {
    // Made before the panel comes on screen: taken when it does.
    {
        PanelRig rig;
        rig.store.requestNotchTab(NotchTab::ledger);
        EXPECT_EQ(rig.model.activeTab(), NotchTab::agents);
        ASSERT_TRUE(rig.show());
        EXPECT_EQ(rig.model.activeTab(), NotchTab::ledger);
        EXPECT_EQ(rig.store.pendingTabRequest(), std::nullopt);
        EXPECT_EQ(rig.panel->pageTab(), NotchTab::ledger);
        // No pill for the Ledger tab, so no highlight.
        EXPECT_EQ(rig.panel->highlightedTab(), std::nullopt);
    }
    // Made while it shows (the Agents tab's "Hand off"): taken on the next turn of the loop,
    // not left to win the user's next choice of tab.
    {
        PanelRig rig;
        ASSERT_TRUE(rig.show());
        rig.store.requestNotchTab(NotchTab::replay);
        EXPECT_TRUE(waitUntil([&] { return rig.model.activeTab() == NotchTab::replay; }));
        EXPECT_EQ(rig.store.pendingTabRequest(), std::nullopt);
        EXPECT_EQ(rig.panel->highlightedTab(), std::optional(NotchTab::replay));
        EXPECT_EQ(rig.panel->pageTab(), NotchTab::replay);
        rig.tab(NotchTab::workspaces)->click();
        EXPECT_EQ(rig.model.activeTab(), NotchTab::workspaces);
    }
    // Made while it is off screen: it waits for the next appearance.
    {
        PanelRig rig;
        ASSERT_TRUE(rig.show());
        rig.panel->hide();
        rig.store.requestNotchTab(NotchTab::replay);
        shelltest::settle();
        EXPECT_EQ(rig.model.activeTab(), NotchTab::agents);
        ASSERT_TRUE(rig.show());
        EXPECT_EQ(rig.model.activeTab(), NotchTab::replay);
    }
}

TEST(LegacyOpenPanel, HeaderButtonsAndPillsChooseTheirTabs) {
    PanelRig rig;
    ASSERT_TRUE(rig.show());
    auto *search = static_cast<NotchSymbolButton *>(rig.panel->headerButton(Button::search));
    auto *gear = static_cast<NotchSymbolButton *>(rig.panel->headerButton(Button::gear));
    EXPECT_EQ(search->color(), Look::textTertiary());
    EXPECT_EQ(rig.panel->highlightedTab(), std::optional(NotchTab::agents));

    QTest::keyClick(rig.panel.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(rig.model.activeTab(), NotchTab::search);
    EXPECT_EQ(search->color(), Look::textPrimary());
    EXPECT_EQ(rig.panel->highlightedTab(), std::nullopt);
    for (NotchTab pill : NotchTabs::pillTabs)
        EXPECT_FALSE(rig.tab(pill)->isChecked()) << NotchTabs::rawValue(pill).toStdString();

    gear->click();
    EXPECT_EQ(rig.model.activeTab(), NotchTab::assistant);
    EXPECT_EQ(gear->color(), Look::textPrimary());
    EXPECT_EQ(search->color(), Look::textTertiary());

    // A page lives while its tab is active; the next tab gets a page of its own.
    QPointer<QWidget> before = rig.panel->page();
    rig.tab(NotchTab::replay)->click();
    EXPECT_EQ(rig.panel->highlightedTab(), std::optional(NotchTab::replay));
    EXPECT_TRUE(rig.tab(NotchTab::replay)->isChecked());
    EXPECT_FALSE(rig.tab(NotchTab::agents)->isChecked());
    EXPECT_FALSE(before->isVisibleTo(rig.panel.get()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull());
    EXPECT_EQ(rig.panel->pageTab(), NotchTab::replay);
    EXPECT_TRUE(rig.settled());
}

TEST(LegacyOpenPanel, ExpandOpensTheWaitingOrFirstSession) {
    struct Case {
        const char *name;
        std::vector<std::pair<RegistrySessionKey, bool>> sessions; // key, waiting
        std::optional<RegistrySessionKey> opened;
    };
    const Case cases[] = {
        {"no sessions: only the Agents tab", {}, std::nullopt},
        // The list runs latest activity first.
        {"none waiting: the first of the list", {{kFirst, false}, {kSecond, false}}, kSecond},
        {"the waiting one, though it is not first",
         {{kThird, true}, {kFirst, false}, {kSecond, false}},
         kThird},
    };
    for (const Case &c : cases) {
        PanelRig rig;
        rig.model.setActiveTab(NotchTab::workspaces);
        for (const auto &[key, waiting] : c.sessions) {
            if (waiting)
                rig.held(key);
            else
                rig.event(key, "UserPromptSubmit");
        }
        rig.panel->headerButton(Button::expand)->click();
        EXPECT_EQ(rig.model.activeTab(), NotchTab::agents) << c.name;
        EXPECT_EQ(rig.store.sessionDetail(), c.opened) << c.name;
        EXPECT_EQ(rig.model.isSessionDetailOpen(), c.opened.has_value()) << c.name;
        EXPECT_EQ(rig.panel->focusActive(), c.opened.has_value()) << c.name;
    }
}

TEST(LegacyOpenPanel, RunningStatusCountsTheWorkingSessions) {
    PanelRig rig;
    EXPECT_EQ(OpenPanelView::runningText(rig.panel->runningCount()), "0 RUNNING");
    EXPECT_EQ(OpenPanelView::runningHelp(0), "No live agent sessions right now");
    rig.event(kFirst, "UserPromptSubmit");
    rig.event(kSecond, "PreToolUse");
    rig.held(kThird);
    EXPECT_EQ(rig.panel->runningCount(), 2);
    EXPECT_EQ(rig.panel->sessionCounts().waiting, 1);
    EXPECT_EQ(OpenPanelView::runningText(2), "2 RUNNING");
    EXPECT_EQ(OpenPanelView::runningHelp(2),
              "2 live agent session(s) working (SessionRegistry: latest event non-terminal)");
    rig.event(kFirst, "Stop");
    EXPECT_EQ(rig.panel->runningCount(), 1);
}

// The detail follows the Agents tab: away from it the browsing composition returns with the
// key kept, and back on it the same session's page shows again.
TEST(LegacyOpenPanel, SessionDetailFollowsTheAgentsTab) {
    PanelRig rig;
    rig.event(kFirst, "UserPromptSubmit");
    ASSERT_TRUE(rig.show());
    rig.store.openSessionDetail(kFirst);
    EXPECT_TRUE(rig.model.isSessionDetailOpen());
    ASSERT_TRUE(rig.settled());
    EXPECT_FALSE(rig.panel->browseComposition()->isVisible());
    EXPECT_TRUE(rig.panel->focusComposition()->isVisible());
    EXPECT_TRUE(rig.panel->focusedDetail());

    rig.model.setActiveTab(NotchTab::replay);
    EXPECT_FALSE(rig.model.isSessionDetailOpen());
    ASSERT_TRUE(rig.settled());
    EXPECT_TRUE(rig.panel->browseComposition()->isVisible());
    EXPECT_FALSE(rig.panel->focusComposition()->isVisible());
    EXPECT_EQ(rig.store.sessionDetail(), std::optional(kFirst));

    rig.model.setActiveTab(NotchTab::agents);
    EXPECT_TRUE(rig.model.isSessionDetailOpen());
    ASSERT_TRUE(rig.settled());
    EXPECT_TRUE(rig.panel->focusComposition()->isVisible());
}

TEST(LegacyOpenPanel, AnotherSessionEmptiesTheFocusMeasureFirst) {
    PanelRig rig;
    rig.event(kFirst, "UserPromptSubmit");
    rig.event(kSecond, "UserPromptSubmit");
    ASSERT_TRUE(rig.show());
    rig.store.openSessionDetail(kFirst);
    ASSERT_TRUE(waitUntil([&] { return rig.model.focusMeasure().pageIdealHeight.has_value(); }));
    std::vector<OpenContentMeasure> seen;
    QObject::connect(&rig.model, &OverbrowModel::focusMeasureChanged, &rig.model,
                     [&] { seen.push_back(rig.model.focusMeasure()); });
    rig.store.openSessionDetail(kSecond);
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen.front(), OpenContentMeasure{});
    EXPECT_GT(seen.back().pageIdealHeight.value_or(0), 0);
    // The same key again changes nothing.
    seen.clear();
    rig.store.closeSessionDetail();
    rig.store.openSessionDetail(kSecond);
    shelltest::settle();
    // Emptied on close; what follows is the page's own height, never an empty measure again.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), OpenContentMeasure{});
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i].pageIdealHeight.value_or(0), 0) << i;
}

TEST(LegacyOpenPanel, AKeyWithoutASessionClearsItselfOnScreen) {
    PanelRig rig;
    ASSERT_TRUE(rig.show());
    rig.store.openSessionDetail(kThird); // neither live nor in the history
    EXPECT_TRUE(waitUntil([&] { return !rig.store.sessionDetail(); }));
    EXPECT_FALSE(rig.model.isSessionDetailOpen());
    EXPECT_TRUE(rig.settled());
    EXPECT_TRUE(rig.panel->browseComposition()->isVisible());
}

TEST(LegacyOpenPanel, DemoMarksShowOnlyOnTheDemoTab) {
    PanelRig rig;
    ASSERT_TRUE(rig.show());
    const auto shown = [&](const QString &text) {
        for (const auto *label : rig.panel->findChildren<QWidget *>())
            if (label->isVisibleTo(rig.panel.get()) && label->accessibleName() == text)
                return true;
        return false;
    };
    EXPECT_FALSE(shown("Demo data"));
    rig.store.setDemoVisibleTab(NotchTab::agents);
    EXPECT_TRUE(shown("Demo data"));
    EXPECT_TRUE(shown("DEMO data only"));
    EXPECT_TRUE(shown("\u00B7"));
    rig.tab(NotchTab::workspaces)->click();
    EXPECT_FALSE(shown("Demo data"));
    EXPECT_FALSE(shown("DEMO data only"));
    EXPECT_FALSE(shown("\u00B7"));
}

TEST(LegacyOpenPanel, ReportsThePageHeightAndTheShelfWhenItMatters) {
    PanelRig rig;
    ASSERT_TRUE(rig.show());
    // The page's natural height at the width it is shown at, and its padding below.
    ASSERT_TRUE(waitUntil([&] { return rig.model.openMeasure().pageIdealHeight.has_value(); }));
    QLayout *column = rig.panel->page()->parentWidget()->layout();
    const auto *area = rig.panel->findChild<QScrollArea *>();
    const int width =
        rig.panel->width() -
        (area->verticalScrollBar()->isVisible() ? area->verticalScrollBar()->width() : 0);
    const int natural = std::max(column->sizeHint().height(),
                                 column->hasHeightForWidth() ? column->heightForWidth(width) : 0);
    EXPECT_EQ(rig.model.openMeasure().pageIdealHeight, natural);
    EXPECT_GE(natural, rig.panel->page()->sizeHint().height() + 12);
    // Never below the legacy floor.
    EXPECT_GE(rig.model.dynamicOpenHeight(1000), 210);
    EXPECT_FALSE(rig.panel->shelfRelevant());

    const auto hairlines = [&] {
        int shown = 0;
        for (const auto *w : rig.panel->findChildren<QWidget *>())
            if (w->height() == 1 && w->isVisibleTo(rig.panel.get()))
                ++shown;
        return shown;
    };
    EXPECT_EQ(hairlines(), 2);
    rig.model.setDragInFlight(true);
    EXPECT_TRUE(rig.panel->shelfRelevant());
    EXPECT_EQ(hairlines(), 3);
    rig.model.setOpenMeasure({12.0, 40.0});
    rig.model.setDragInFlight(false);
    EXPECT_EQ(hairlines(), 2);
    // The shelf's height goes with it.
    EXPECT_EQ(rig.model.openMeasure(), (OpenContentMeasure{12.0, std::nullopt}));
    CaughtItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("notes.txt");
    rig.caught.catchItems({item});
    EXPECT_TRUE(rig.panel->shelfRelevant());
    EXPECT_EQ(hairlines(), 3);
}

// ---- The root view and the controller hosting the legacy content

namespace {

// A host whose legacy content holds the closed strip and the open panel as plain views.
struct LegacyHost {
    legacytest::LegacyPanelHost host;
    QPointer<QWidget> closed;
    QPointer<QWidget> open;

    std::unique_ptr<PanelController> make(bool legacy) {
        LegacyNotchContent content;
        if (legacy)
            content = [this](OverbrowModel &, CaughtStore &) {
                LegacyNotchViews views;
                views.closed = closed = new QWidget;
                views.open = open = new QWidget;
                return views;
            };
        return host.make(std::move(content));
    }
};

} // namespace

TEST(LegacyRootView, TheControllerHostsTheLegacyContentWhenGivenIt) {
    LegacyHost host;
    auto shipped = host.make(false);
    EXPECT_EQ(shipped->contentMode(), NotchContentMode::awareness);
    EXPECT_FALSE(shipped->rootView().showsLegacyContent());
    EXPECT_TRUE(
        qobject_cast<TarnwickNotchOpen *>(shipped->rootView().layer(NotchSize::open)->content()));

    auto legacy = host.make(true);
    EXPECT_EQ(legacy->contentMode(), NotchContentMode::legacy);
    EXPECT_EQ(legacy->model().contentMode, NotchContentMode::legacy);
    EXPECT_TRUE(legacy->rootView().showsLegacyContent());
    EXPECT_EQ(legacy->rootView().layer(NotchSize::closed)->content(), host.closed.data());
    EXPECT_EQ(legacy->rootView().layer(NotchSize::open)->content(), host.open.data());
    // A view left out is an empty one.
    EXPECT_NE(legacy->rootView().layer(NotchSize::peek)->content(), nullptr);
    EXPECT_TRUE(legacy->panel().acceptDrops());
    EXPECT_EQ(legacy->layout().open.width, NotchDimensions::recovered().openWidth);
    EXPECT_EQ(legacy->layout().open.height, NotchDimensions::recovered().openHeight);
}

TEST(LegacyRootView, TheModelsModeChoosesTheLayersAndTheOtherSetGoes) {
    for (const NotchContentMode mode : {NotchContentMode::legacy, NotchContentMode::awareness}) {
        OverbrowModel model;
        model.contentMode = mode;
        AwarenessNotchStages stages;
        QPointer<QWidget> stageOpen = stages.open = new QWidget;
        LegacyNotchViews legacy;
        QPointer<QWidget> legacyOpen = legacy.open = new QWidget;
        NotchRootView root(model, stages, legacy);
        const bool isLegacy = mode == NotchContentMode::legacy;
        EXPECT_EQ(root.showsLegacyContent(), isLegacy);
        EXPECT_EQ(root.layer(NotchSize::open)->content(),
                  isLegacy ? legacyOpen.data() : stageOpen.data());
        EXPECT_TRUE(isLegacy ? stageOpen.isNull() : legacyOpen.isNull());
    }
}

// The open panel's heights reach the controller's layout through the legacy rule: the page
// plus the fixed chrome, and the focused page's own height while a detail is open.
TEST(LegacyRootView, MeasuredHeightsMoveTheOpenStage) {
    LegacyHost host;
    auto panel = host.make(true);
    OverbrowModel &model = panel->model();
    model.setOpenMeasure({300.0, {}});
    ASSERT_TRUE(waitUntil([&] { return panel->layout().open.height == 413.5; }));
    model.setFocusMeasure({250.0, {}});
    model.setSessionDetailOpen(true);
    EXPECT_TRUE(waitUntil([&] { return panel->layout().open.height == 250; }));
}
