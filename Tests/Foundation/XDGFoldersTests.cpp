/*
 * Pins down how the configuration folder is chosen: the first test gives the rule a value and a
 * home folder directly, the second sets XDG_CONFIG_HOME and checks that the settings file and the
 * autostart folder follow it.
 */
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Foundation/XDGFolders.h"
#include "Overbrow/Platform/LoginItem.h"
#include "Support/TempHome.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace overbrow;

TEST(XDGFolders, OnlyAnAbsoluteConfigurationFolderCounts) {
    const struct {
        const char *value;
        const char *expected;
    } rows[] = {
        {"/x/cfg", "/x/cfg"},    {"", "/h/.config"},       {"cfg", "/h/.config"},
        {"./cfg", "/h/.config"}, {"../cfg", "/h/.config"}, {"~/cfg", "/h/.config"},
        {" /x", "/h/.config"}, // untrimmed: callers that trim do it first
    };
    for (const auto &row : rows)
        EXPECT_EQ(XDGFolders::configHome(QString::fromUtf8(row.value), QStringLiteral("/h")),
                  QString::fromUtf8(row.expected))
            << row.value;
}

TEST(XDGFolders, EveryOwnFileFollowsTheRule) {
    testsupport::TempHome home;
    const QString homePath = QDir::homePath();
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(XDGFolders::configHome(), homePath + "/.config");
    EXPECT_EQ(UserDefaults::standardFilePath(),
              homePath + "/.config/TarnwickVantrel/defaults.json");
    EXPECT_EQ(AutostartLoginItem::defaultFolder(), homePath + "/.config/autostart");
    // Nothing is rebuilt between the two values, so the autostart check passes only if the folder
    // is worked out from the environment again at the call.
    qputenv("XDG_CONFIG_HOME", "/abs/config");
    EXPECT_EQ(AutostartLoginItem::defaultFolder(), "/abs/config/autostart");
}
