// The desktop main window walked as a screen reader and a keyboard user meet it: the sidebar
// and each destination's page, the command palette, every settings pane and each onboarding
// step. Every element named and read once, Tab reaching every stop in reading order with a
// visible ring.

#include "AccessibilityAudit.h"
#include "Desktop/DesktopTestSupport.h"
#include "Desktop/DesktopWindowRig.h"

#include "Overbrow/Desktop/CommandPalettePanel.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/InvestigationsPage.h"
#include "Overbrow/Desktop/MainSidebarView.h"
#include "Overbrow/Desktop/MainWindowController.h"
#include "Overbrow/Desktop/MainWindowView.h"
#include "Overbrow/Desktop/NeedsYouController.h"
#include "Overbrow/Desktop/OnboardingFlowView.h"
#include "Overbrow/Desktop/PageRouteBinding.h"
#include "Overbrow/Desktop/SecurityDecisionsSection.h"
#include "Overbrow/Desktop/SettingsPageView.h"
#include "Overbrow/LedgerViewer/InvestigationsController.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;
using desktopwindowtest::Rig;

namespace {

// Puts each entry on its own line for a failure message.
std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// Until every ledger read on the window has come back.
void settle(QWidget *window) {
    // Polls until no section or page under the window is waiting for its ledger. A section still
    // in Idle counts as unfinished, because its read has not begun and isLoading() alone would let
    // the wait end too early. On a page with neither kind of widget both loops are empty and the
    // first poll succeeds.
    testsupport::waitUntil([&] {
        for (auto *section : window->findChildren<SecurityDecisionsSection *>())
            if (!section->controller() || section->controller()->model().isLoading() ||
                std::holds_alternative<NeedsYouModel::Idle>(section->controller()->model().phase))
                return false;
        for (auto *page : window->findChildren<InvestigationsPage *>())
            if (!page->controller() || page->controller()->model().isLoading())
                return false;
        return true;
    });
    // The finished reads may have left layout and paint events behind; these rounds handle them
    // before the tree is walked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Waits for the ledger reads, runs the shared audits and returns the Tab order, so that callers
// can look for the names they expect without a second round. `what` says in each failure which
// page was open. With no focus stop there is nothing to tab from, so the result is empty and the
// Tab and ring checks are left out.
QStringList audit(QWidget *window, const char *what) {
    settle(window);
    const QStringList problems = a11ytest::problems(window);
    EXPECT_EQ(problems, QStringList()) << what << "\n" << lines(problems);
    const QList<QWidget *> stops = a11ytest::focusStops(window);
    if (stops.isEmpty())
        return {};
    const QStringList order = a11ytest::tabOrder(window, stops.first());
    EXPECT_EQ(order.size(), stops.size()) << what << "\n" << lines(order);
    const QStringList rings = a11ytest::focusRingProblems(window);
    EXPECT_EQ(rings, QStringList()) << what << "\n" << lines(rings);
    return order;
}

// The window over the rig's stores with the real pages, its ledger pages over the stand-in.
struct WindowRig {
    WindowRig() {
        qputenv("OSTREL_APP_VIEWER_URL", viewer.base().toUtf8());
        qputenv("OSTREL_APP_VIEWER_TOKEN", desktoptest::StandIn::token().toUtf8());
        window = std::make_unique<MainWindow>(
            *rig.store, rig.defaults,
            [this](MainPageRouting::PageKind kind, PageRouteBinding &route) {
                return MainPageColumn::standardPage(kind, rig.stores(), route);
            });
        window->resize(1180, 860);
        window->show();
        window->activateWindow();
        // Only a non-fatal check is possible in a constructor, so a test goes on even when the
        // window did not become active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    ~WindowRig() {
        window.reset();
        qunsetenv("OSTREL_APP_VIEWER_URL");
        qunsetenv("OSTREL_APP_VIEWER_TOKEN");
    }
    MainWindowView *view() const { return window->view(); }

    Rig rig;
    desktoptest::StandIn viewer{QStringLiteral("viewer")};
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST(DesktopAccessibility, EveryDestinationReadsAndTabsThrough) {
    WindowRig w;
    auto held = w.rig.hold("git push", {"claude-code", 81, "ttys081"});
    ASSERT_TRUE(held);
    ASSERT_TRUE(w.rig.send(intaketest::eventNamed("UserPromptSubmit"), {"codex", 82, "ttys082"}));
    for (const MainDestination &d : MainDestinationCatalog::all()) {
        w.view()->sidebar()->row(d.id)->click();
        // The byte array behind constData() is a temporary that lives until the end of this
        // statement, which covers the whole call to audit().
        const QStringList order = audit(w.window.get(), d.id.toUtf8().constData());
        // The sidebar stays on the Tab path whichever page is open: on every pass the row just
        // clicked and the "Commands" button must both be among the stops.
        EXPECT_TRUE(order.contains(MainSidebarView::rowAccessibleName(d))) << lines(order);
        EXPECT_TRUE(order.contains(QStringLiteral("Commands"))) << lines(order);
    }
    // The Inbox's held request carries its decision controls.
    w.view()->sidebar()->row(QStringLiteral("Inbox"))->click();
    EXPECT_TRUE(a11ytest::namesWithRole(w.window.get(), QAccessible::PushButton)
                    .contains(QStringLiteral("Inbox — partly built")));
}

TEST(DesktopAccessibility, PaletteRowsAndField) {
    WindowRig w;
    w.view()->toggleCommands();
    const QStringList order = audit(w.window.get(), "palette");
    for (const MainDestination &d : MainDestinationCatalog::all())
        EXPECT_TRUE(order.contains(d.title)) << lines(order);
    EXPECT_TRUE(order.contains(QStringLiteral("Filter pages")));
    EXPECT_TRUE(order.contains(QStringLiteral("Close")));
    // A filter text meant to match no page, so that the palette is audited with its list empty.
    // The order is not used here; the expectations inside audit() are the check.
    w.view()->palette()->field()->setText(QStringLiteral("zzz"));
    audit(w.window.get(), "palette without rows");
}

TEST(DesktopAccessibility, SettingsSectionsSwitchesAndPanes) {
    WindowRig w;
    w.view()->sidebar()->row(QStringLiteral("Settings"))->click();
    // The click replaces the column's page, so it is fetched afterwards. The cast gives null if
    // another kind of page is open, which the assertion catches before the first use.
    auto *settings = qobject_cast<SettingsPageView *>(w.view()->column()->page());
    ASSERT_NE(settings, nullptr);
    // One settings page serves the whole loop, and each click only changes its section. The
    // section's own row must still be on the Tab path while its pane is shown.
    for (SettingsSection section : SettingsSections::allCases) {
        settings->sectionRow(section)->click();
        const QStringList order = audit(w.window.get(), SettingsSections::id(section).toUtf8());
        EXPECT_TRUE(order.contains(SettingsPageView::sectionAccessibleName(section)))
            << lines(order);
        if (section == SettingsSection::thisMac) {
            EXPECT_TRUE(order.contains(QStringLiteral("Run at login"))) << lines(order);
            EXPECT_TRUE(a11ytest::namesWithRole(w.window.get(), QAccessible::CheckBox)
                            .contains(QStringLiteral("Run at login")));
            // A disabled control takes no focus, so it must be missing from the Tab order.
            EXPECT_FALSE(order.contains(QStringLiteral("Hook sink on at launch"))); // disabled
        }
        if (section == SettingsSection::privacy) {
            EXPECT_TRUE(order.contains(QStringLiteral("Hide details on screen shares")));
            EXPECT_TRUE(order.contains(QStringLiteral("Check for changes")));
            EXPECT_TRUE(order.contains(QStringLiteral("System tray")));
        }
        if (section == SettingsSection::setup) {
            EXPECT_TRUE(order.contains(QStringLiteral("Run onboarding again")));
        }
    }
}

TEST(DesktopAccessibility, OnboardingSteps) {
    Rig rig;
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *flow = new OnboardingFlowView(*rig.store, [] {});
    // Adding the flow to the layout makes it a child of the window, which then deletes it. The
    // window is declared after the rig and so goes before the store the flow refers to.
    layout->addWidget(flow);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The flow is never told which step to show. The loop relies on it starting at the first entry
    // of allCases and on advance() following the same sequence, so a step added in one place only
    // would make the checks meet the wrong page.
    for (OnboardingStep step : OnboardingSteps::allCases) {
        const QStringList order = audit(window.get(), OnboardingSteps::id(step).toUtf8());
        if (step == OnboardingStep::agents) {
            const a11ytest::Element card = a11ytest::find(
                window.get(), QStringLiteral(u"Open the Agents tab — hook installer"));
            ASSERT_NE(card.iface, nullptr);
            EXPECT_EQ(card.role, QAccessible::Button);
            EXPECT_FALSE(card.description.contains(QStringLiteral("Not available")))
                << card.describe().toStdString();
        }
        // One comparison covers both directions: on the `meet` step "Back" must be absent, and on
        // each later step it must be present.
        EXPECT_EQ(order.contains(QStringLiteral("Back")), step != OnboardingStep::meet);
        // `done` has no step after it, so the flow is left where it is.
        if (step != OnboardingStep::done)
            flow->advance();
    }
}
