#include "WorkspaceTestSupport.h"

#include "Overbrow/Workspace/TarnwickActions.h"
#include "Support/TempDir.h"
#include "Support/TempHome.h"

#include <gtest/gtest.h>

using namespace overbrow;
namespace TA = overbrow::TarnwickActions;

namespace {

using workspacetest::ScopedPath;

} // namespace

TEST(ToolLookup, CandidatePaths) {
    EXPECT_EQ(TA::candidatePaths("/Users/a", QString("/usr/local/bin::/opt/bin")),
              (QStringList{"/Users/a/.local/bin/tarnwick", "/Users/a/.nix-profile/bin/tarnwick",
                           "/opt/homebrew/bin/tarnwick", "/usr/local/bin/tarnwick",
                           "/opt/bin/tarnwick"}));
    EXPECT_EQ(TA::candidatePaths("/Users/a", std::nullopt).size(), 4);
    // Folders that are not absolute never take part: the working folder must not choose.
    EXPECT_EQ(TA::candidatePaths("/h", QString(".:bin:/x")).back(), "/x/tarnwick");
    EXPECT_EQ(TA::candidatePaths("/h", QString(".:bin:/x")).size(), 5);
}

TEST(ToolLookup, VersionPartsAndChoice) {
    using Parts = QList<std::int64_t>;
    EXPECT_EQ(TA::versionParts("1.4.2\n"), (Parts{1, 4, 2}));
    EXPECT_EQ(TA::versionParts("2.10.0-beta.3"), (Parts{2, 10, 0, 3}));
    EXPECT_EQ(TA::versionParts("1.2.3.4.5"), (Parts{1, 2, 3, 4}));
    EXPECT_EQ(TA::versionParts("1..2"), (Parts{1, 2}));
    EXPECT_EQ(TA::versionParts("1.x.3"), (Parts{1}));
    EXPECT_EQ(TA::versionParts("v1.2"), Parts{});
    EXPECT_EQ(TA::versionParts("tarnwick 1.4.0"), Parts{});
    EXPECT_EQ(TA::versionParts(QString::fromUtf8("\u0661.2")), (Parts{0, 2}));
    EXPECT_EQ(TA::versionParts("99999999999999999999.1"), (Parts{0, 1}));
    EXPECT_EQ(TA::versionParts(""), Parts{});

    struct Case {
        QList<TA::VersionEntry> entries;
        std::optional<QString> choice;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{{"a", "1.2.0"}, {"b", "1.10.0"}}, QString("b")},
        {{{"a", "1.2"}, {"b", "1.2.0"}}, QString("a")},
        {{{"a", ""}, {"b", "0.9"}}, QString("b")},
        {{{"a", "1.0"}, {"b", ""}}, QString("a")},
        {{{"a", "2.0"}, {"b", "1.9"}, {"c", "2.0.1"}}, QString("c")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TA::preferredExecutable(c.entries), c.choice);
}

TEST(ToolLookup, CommandEnvironmentLeadsPathWithTheToolFolders) {
    const TA::Environment base{{"PATH", "/usr/bin:/bin"}, {"LANG", "C"}};
    const auto env = TA::commandEnvironment(base, "/Users/a/.local/bin/tarnwick", "/Users/a");
    EXPECT_EQ(env.value("PATH"), "/opt/homebrew/opt/node@22/bin:/opt/homebrew/bin:/usr/local/bin:"
                                 "/Users/a/.opencode/bin:/Users/a/.local/bin:/usr/bin:/bin");
    EXPECT_EQ(env.value("LANG"), "C");
    EXPECT_EQ(env.size(), 2);

    EXPECT_EQ(
        TA::commandEnvironment({{"PATH", ".:bin::/usr/bin"}}, "/x/tarnwick", "/h").value("PATH"),
        "/opt/homebrew/opt/node@22/bin:/opt/homebrew/bin:/usr/local/bin:/h/.local/bin:"
        "/h/.opencode/bin:/x:/usr/bin");

    const auto bare = TA::commandEnvironment({}, "/opt/t/tarnwick", "/h");
    EXPECT_TRUE(bare.value("PATH").endsWith(":/opt/t:/usr/bin:/bin:/usr/sbin:/sbin"));

    const QString full =
        "/opt/homebrew/opt/node@22/bin::/opt/homebrew/bin:/usr/local/bin:/h/.local/"
        "bin:/h/.opencode/bin:/x:";
    EXPECT_EQ(TA::commandEnvironment({{"PATH", full}}, "/x/tarnwick", "/h").value("PATH"),
              "/opt/homebrew/opt/node@22/bin:/opt/homebrew/bin:/usr/local/bin:/h/.local/bin:"
              "/h/.opencode/bin:/x");
}

TEST(ToolLookup, ResolvesTheHighestVersionOnPath) {
    testsupport::TempDir dir;
    const QString old = workspacetest::installTarnwick(dir / "old", R"({"version":"1.2.0"})");
    const QString newer =
        workspacetest::installTarnwick(dir / "new", R"J({"version":"1.10.0 (build 7)"})J");
    const QString wordy =
        workspacetest::installTarnwick(dir / "wordy", R"({"version":"tarnwick 9.0"})");
    // A folder named like the tool is not a program.
    std::filesystem::create_directories(dir / "folder" / "tarnwick");
    const QString root = QString::fromStdString(dir.path().string());

    ScopedPath path(root + "/folder:" + root + "/old:" + root + "/wordy:" + root + "/new");
    EXPECT_EQ(TA::resolveExecutable(), newer);
    EXPECT_EQ(TA::executableVersion(old), "1.2.0\n");
    // A version text that is not UTF-8 is no version: the candidate loses to any that has one.
    const QString garbled =
        workspacetest::installTarnwick(dir / "garbled", R"({"versionHex":"392e30ff0a"})");
    EXPECT_EQ(TA::executableVersion(garbled), "");

    {
        ScopedPath none(root + "/folder");
        EXPECT_EQ(TA::resolveExecutable(), std::nullopt);
    }
    {
        // The tool in the home folder's own bin comes first in candidate order.
        const auto home = testsupport::currentHome().path();
        const QString own =
            workspacetest::installTarnwick(home / ".local" / "bin", R"({"version":"1.10.0"})");
        EXPECT_EQ(TA::resolveExecutable(), own);
    }
    Q_UNUSED(wordy);
}

TEST(ToolLookup, AHangingVersionQueryIsEndedAndHasNoVersion) {
    testsupport::TempDir dir;
    const QString hangs = workspacetest::installTarnwick(dir / "hangs", R"({"versionHangs":true})");
    const QString answers = workspacetest::installTarnwick(dir / "answers", R"({"version":"0.1"})");
    const QString root = QString::fromStdString(dir.path().string());
    ScopedPath path(root + "/hangs:" + root + "/answers");

    EXPECT_EQ(TA::executableVersion(hangs, std::chrono::milliseconds(200)), "");
    // The answering stand-in wins once it answers within the limit, which a loaded machine
    // may not manage in any fixed one: the limit grows until it is chosen. While neither
    // answers, the first candidate is chosen for want of a better one, so a chosen candidate
    // alone does not end the search.
    std::optional<QString> chosen;
    for (std::chrono::milliseconds limit(200);
         chosen != answers && limit < std::chrono::seconds(30); limit *= 2)
        chosen = TA::resolveExecutable(limit);
    EXPECT_EQ(chosen, answers);
}
