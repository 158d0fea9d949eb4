#include "Overbrow/Foundation/UserDefaults.h"

#include "Support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace overbrow;
using testsupport::TempDir;

namespace {

QString pathIn(const TempDir &dir, const char *name = "defaults.json") {
    return QString::fromStdString((dir / name).string());
}

} // namespace

TEST(UserDefaults, StoresEachTypeAndReadsItBackFromTheFile) {
    TempDir dir;
    const QString path = pathIn(dir, "nested/TarnwickVantrel/defaults.json");
    {
        UserDefaults defaults(path);
        defaults.setBool(QStringLiteral("tarnwick.desktop.listSessions"), true);
        defaults.setInteger(QStringLiteral("tarnwick.desktop.consentVersion"), 2);
        defaults.setDouble(QStringLiteral("ratio"), 0.25);
        defaults.setDouble(QStringLiteral("whole"), 3.0);
        defaults.setString(QStringLiteral("tarnwick.desktop.selectedWorkspace"),
                           QStringLiteral("ws_ü"));
        defaults.setStringArray(QStringLiteral("tarnwick.desktop.allowedAgents"),
                                {QStringLiteral("claude"), QStringLiteral("codex")});
        defaults.setData(QStringLiteral("blob"), QByteArray("\x00\xFFhi", 4));
        EXPECT_TRUE(defaults.lastWriteSucceeded());
    }
    EXPECT_EQ(
        testsupport::readFile((dir / "nested/TarnwickVantrel/defaults.json")),
        R"({"blob":"AP9oaQ==","ratio":0.25,"tarnwick.desktop.allowedAgents":["claude","codex"],)"
        R"("tarnwick.desktop.consentVersion":2,"tarnwick.desktop.listSessions":true,)"
        R"("tarnwick.desktop.selectedWorkspace":"ws_ü","whole":3})");
    struct stat info {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir / "nested/TarnwickVantrel").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    UserDefaults reread(path);
    EXPECT_EQ(reread.boolValue(QStringLiteral("tarnwick.desktop.listSessions")), true);
    EXPECT_EQ(reread.integerValue(QStringLiteral("tarnwick.desktop.consentVersion")), 2);
    EXPECT_EQ(reread.doubleValue(QStringLiteral("ratio")), 0.25);
    EXPECT_EQ(reread.doubleValue(QStringLiteral("whole")), 3.0);
    EXPECT_EQ(reread.doubleValue(QStringLiteral("tarnwick.desktop.consentVersion")), 2.0);
    EXPECT_EQ(reread.stringValue(QStringLiteral("tarnwick.desktop.selectedWorkspace")),
              QStringLiteral("ws_ü"));
    EXPECT_EQ(reread.stringArrayValue(QStringLiteral("tarnwick.desktop.allowedAgents")),
              (QStringList{QStringLiteral("claude"), QStringLiteral("codex")}));
    EXPECT_EQ(reread.dataValue(QStringLiteral("blob")), QByteArray("\x00\xFFhi", 4));
}

TEST(UserDefaults, AValueOfAnotherTypeReadsAsAbsent) {
    TempDir dir;
    dir.write(
        "defaults.json",
        R"({"flag":"true","count":1.5,"name":7,"list":["a",1],"data":"not base64!","n":null})");
    UserDefaults defaults(pathIn(dir));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("flag")));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("flag")), QStringLiteral("true"));
    EXPECT_FALSE(defaults.integerValue(QStringLiteral("count")));
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("count")), 1.5);
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("name")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("name")));
    EXPECT_FALSE(defaults.stringArrayValue(QStringLiteral("list")));
    EXPECT_FALSE(defaults.dataValue(QStringLiteral("data")));
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("n")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("missing")));
    // Keys are taken exactly as given.
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("Flag")));
    EXPECT_FALSE(defaults.stringValue(QStringLiteral(" flag")));
}

TEST(UserDefaults, ADamagedFileReadsAsEmptyAndIsReplacedOnTheNextChange) {
    TempDir dir;
    for (const char *contents : {"{not json", "[1,2]", "", "{\"a\":1} trailing"}) {
        dir.write("defaults.json", contents);
        UserDefaults defaults(pathIn(dir));
        EXPECT_FALSE(defaults.contains(QStringLiteral("a"))) << contents;
        defaults.setInteger(QStringLiteral("b"), 1);
        EXPECT_EQ(testsupport::readFile(dir / "defaults.json"), R"({"b":1})");
    }
}

TEST(UserDefaults, SignalsChangesAndRemovals) {
    TempDir dir;
    UserDefaults defaults(pathIn(dir));
    QStringList spy;
    QObject::connect(&defaults, &UserDefaults::changed, [&](const QString &key) { spy << key; });
    defaults.setString(QStringLiteral("k"), QStringLiteral("v"));
    defaults.setString(QStringLiteral("k"), QStringLiteral("v")); // unchanged: no signal
    defaults.setBool(QStringLiteral("k"), false);
    defaults.remove(QStringLiteral("k"));
    defaults.remove(QStringLiteral("k")); // nothing to remove
    ASSERT_EQ(spy.count(), 3);
    for (const auto &key : spy)
        EXPECT_EQ(key, QStringLiteral("k"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("k")));
    EXPECT_EQ(testsupport::readFile(dir / "defaults.json"), "{}");
}

TEST(UserDefaults, TheSharedStoreLivesInTheConfigurationFolder) {
    const QString expected = testsupport::currentHome().qpath() +
                             QStringLiteral("/.config/TarnwickVantrel/defaults.json");
    EXPECT_EQ(UserDefaults::standardFilePath(), expected);
    auto &shared = UserDefaults::standard();
    EXPECT_EQ(&shared, &UserDefaults::standard());
    EXPECT_EQ(shared.filePath(), expected);
    shared.setString(QStringLiteral("tarnwick.desktop.thisMacWorkspaceId"), QStringLiteral("ws_1"));
    EXPECT_EQ(testsupport::readFile(expected.toStdString()),
              R"({"tarnwick.desktop.thisMacWorkspaceId":"ws_1"})");

    // Another home gives a store of its own; the earlier one stays usable.
    testsupport::TempHome other;
    EXPECT_NE(&UserDefaults::standard(), &shared);
    EXPECT_FALSE(
        UserDefaults::standard().contains(QStringLiteral("tarnwick.desktop.thisMacWorkspaceId")));
    EXPECT_EQ(shared.stringValue(QStringLiteral("tarnwick.desktop.thisMacWorkspaceId")),
              QStringLiteral("ws_1"));
}
