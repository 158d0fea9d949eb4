// The notch shell's tabbed content as a screen reader and a keyboard user meet it.

#include "AccessibilityAudit.h"
#include "Shell/LegacyPanelRig.h"

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// Header buttons and pills are named, read once, show the keyboard's focus, and Tab goes
// through every one of them in the order they stand.
TEST(LegacyAccessibility, OpenPanelControlsAreNamedAndReachedByTab) {
    legacytest::PanelRig rig;
    rig.event({"codex", 7, std::string("ttys007")}, "UserPromptSubmit");
    ASSERT_TRUE(rig.show());
    QWidget *panel = rig.panel.get();
    EXPECT_EQ(a11ytest::problems(panel), QStringList()) << lines(a11ytest::problems(panel));
    EXPECT_EQ(a11ytest::focusRingProblems(panel), QStringList())
        << lines(a11ytest::focusRingProblems(panel));
    // The header's buttons and the pills come first; the page's own controls follow them.
    EXPECT_EQ(a11ytest::namesWithRole(panel, QAccessible::PushButton).mid(0, 8),
              (QStringList{"Clipboard", "Calendar", "Focus", "Stash window", "Search", "Expand",
                           "More", "Gear"}));
    EXPECT_EQ(a11ytest::namesWithRole(panel, QAccessible::RadioButton).mid(0, 3),
              (QStringList{"Agents", "Workspaces", "Replay"}));
    const a11ytest::Element running = a11ytest::find(panel, "1 RUNNING");
    ASSERT_NE(running.iface, nullptr);
    EXPECT_EQ(running.description, OpenPanelView::runningHelp(1));
    EXPECT_EQ(a11ytest::find(panel, "Search").description,
              OpenPanelView::headerHelp(OpenPanelView::HeaderButton::search));

    const QList<QWidget *> stops = a11ytest::focusStops(panel);
    const QStringList order = a11ytest::tabOrder(panel, stops.first());
    EXPECT_EQ(order.size(), stops.size()) << lines(order);
    EXPECT_EQ(a11ytest::readingOrderProblems(panel), QStringList())
        << lines(a11ytest::readingOrderProblems(panel));
}

// While a session's page covers it, the browsing composition is neither read nor reached.
TEST(LegacyAccessibility, TheCoveredBrowsingCompositionIsNotRead) {
    legacytest::PanelRig rig;
    const RegistrySessionKey key{"codex", 7, std::string("ttys007")};
    rig.event(key, "UserPromptSubmit");
    ASSERT_TRUE(rig.show());
    rig.store.openSessionDetail(key);
    ASSERT_TRUE(rig.settled());
    QWidget *panel = rig.panel.get();
    EXPECT_EQ(a11ytest::find(panel, "Search").iface, nullptr);
    for (QWidget *stop : a11ytest::focusStops(panel))
        EXPECT_FALSE(rig.panel->browseComposition()->isAncestorOf(stop));
}
