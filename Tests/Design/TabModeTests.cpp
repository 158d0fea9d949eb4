#include "Overbrow/Design/TabModePreference.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include "Support/TempHome.h"

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

QString storeFile() {
    return testsupport::currentHome().qpath() + "/defaults.json";
}

} // namespace

TEST(TabModePreference, KeysAndTabs) {
    EXPECT_EQ(TabModePreference::key("search"), "tarnwick.shell.search.mode");
    EXPECT_EQ(TabModePreference::key(""), "tarnwick.shell..mode");
    EXPECT_EQ(TabModePreference::tabs(), (QStringList{"ledger", "policy", "handoff", "search"}));
    EXPECT_FALSE(TabModePreference::tabs().contains("agents"));
    EXPECT_EQ(tabModeFromRawValue(u"demo"), TabMode::demo);
    EXPECT_EQ(tabModeFromRawValue(u"Demo"), std::nullopt);
}

TEST(TabModePreference, RoundTripThroughTheStore) {
    UserDefaults defaults(storeFile());
    EXPECT_EQ(TabModePreference::load("ledger", defaults), TabMode::live);

    TabModePreference::save(TabMode::demo, "search", defaults);
    EXPECT_EQ(defaults.stringValue("tarnwick.shell.search.mode"), "demo");
    EXPECT_EQ(TabModePreference::load("search", defaults), TabMode::demo);
    for (const char *other : {"ledger", "policy", "handoff", "agents"})
        EXPECT_EQ(TabModePreference::load(other, defaults), TabMode::live);

    // The choice survives a new store over the same file.
    UserDefaults reopened(storeFile());
    EXPECT_EQ(TabModePreference::load("search", reopened), TabMode::demo);
    TabModePreference::save(TabMode::live, "search", reopened);
    EXPECT_EQ(reopened.stringValue("tarnwick.shell.search.mode"), "live");
    EXPECT_EQ(TabModePreference::load("search", reopened), TabMode::live);
}

TEST(TabModePreference, AnythingButTheExactDemoTextIsLive) {
    UserDefaults defaults(storeFile());
    defaults.setString("tarnwick.shell.policy.mode", "Demo");
    defaults.setString("tarnwick.shell.handoff.mode", "DEMO");
    defaults.setInteger("tarnwick.shell.ledger.mode", 1);
    defaults.setBool("tarnwick.shell.agents.mode", true);
    for (const char *tab : {"policy", "handoff", "ledger", "agents"})
        EXPECT_EQ(TabModePreference::load(tab, defaults), TabMode::live) << tab;
    TabModePreference::save(TabMode::demo, "", defaults);
    EXPECT_EQ(defaults.stringValue("tarnwick.shell..mode"), "demo");
}
