/*
 * Checks the texts and rows built for the session list: how paths in a title shrink to their last
 * name, how long a title may get, how a repository folder is normalised, and how observed sessions
 * merge with listed ones. Tables of input and expected text drive the title and folder checks. The
 * merge check builds its own sessions and passes in a fixed clock, so its result does not depend
 * on the time of the run.
 */
#include "Overbrow/Workspace/TarnwickDeviceSessions.h"
#include "Overbrow/Workspace/WorkspaceMembership.h"

#include <gtest/gtest.h>

using namespace overbrow;
namespace DS = overbrow::TarnwickDeviceSessions;

TEST(SessionTitles, PathsBecomeTheirLastName) {
    struct Case {
        const char *title;
        const char *publishable;
    };
    // The first row has a folder with a space in its name: cutting word by word would leave "My
    // app.ts", so everything from /Users to app.ts has to go as one path.
    const Case cases[] = {
        {"Fix the bug in /Users/ana/My Project/src/app.ts before lunch",
         "Fix the bug in app.ts before lunch"},
        {"use and/or n/a 24/7 I/O TCP/IP", "use and/or n/a 24/7 I/O TCP/IP"},
        {"see /a/b read/write c/d.txt", "see d.txt"},
        {"C:\\Users\\ana\\notes.txt", "notes.txt"},
        {"open (~/notes/plan.md) now", "open (plan.md) now"},
        {"src/app.ts is broken", "app.ts is broken"},
        {"line one\nline\ttwo\r\n  three", "line one line two three"},
        {"ends with a slash /tmp/", "ends with a slash tmp"},
        {"key=/etc/hosts:", "hosts:"},
        {"\x01\x02", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DS::publishableTitle(QString::fromUtf8(c.title)),
                  QString::fromUtf8(c.publishable))
            << c.title;
}

TEST(SessionTitles, LengthIsCutAtCharactersAndUTF16Units) {
    EXPECT_EQ(DS::publishableTitle(QString(300, u'a')), QString(240, u'a'));
    // Each of the 200 characters takes two UTF-16 units, 400 in all; a cut at 240 units leaves 120
    // whole characters and splits no surrogate pair.
    QString wide;
    for (int i = 0; i < 200; ++i)
        wide += QString::fromUcs4(U"\U0001F600", 1);
    const QString cut = DS::publishableTitle(wide);
    EXPECT_EQ(cut.size(), 240);
    EXPECT_EQ(cut.toUcs4().size(), 120);
    // The text is 241 units long, so a cut at 240 ends on the space, which has to go too and
    // leaves 239.
    EXPECT_EQ(DS::publishableTitle(QString(239, u'a') + " b"), QString(239, u'a'));
}

TEST(SessionTitles, SessionTitleAndSlashedWords) {
    EXPECT_EQ(DS::sessionTitle("Grok", "  "), "Grok");
    EXPECT_EQ(DS::sessionTitle("Grok", "fix login"), QString::fromUtf8("Grok \u00b7 fix login"));
    EXPECT_TRUE(DS::isSlashedWord("(and/or)"));
    EXPECT_TRUE(DS::isSlashedWord("TCP/IP,"));
    EXPECT_FALSE(DS::isSlashedWord("tcp/ip"));
    EXPECT_EQ(DS::lastPathName("[/a/b]"), "[b]");
    EXPECT_EQ(DS::lastPathName("//"), "//");
    EXPECT_EQ(DS::lastPathName("plain"), "plain");
}

TEST(SessionTitles, FolderNormalisation) {
    struct Case {
        const char *path;
        std::optional<QString> normalised;
    };
    // nullopt means refused: the bare root, an empty text, a path that does not start at the root,
    // or one with a . or .. segment. Dots inside a name, as in b...c, are allowed.
    const Case cases[] = {
        {"/Users/ana//code/", QString("/Users/ana/code")},
        {"  /Users/ana//code/ \n", QString("/Users/ana/code")},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"~/code", std::nullopt},
        {"code/app", std::nullopt},
        {"/a/../b", std::nullopt},
        {"/a/./b", std::nullopt},
        {"/A/b...c", QString("/A/b...c")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WorkspaceMembership::normalizeRepositoryPath(c.path), c.normalised) << c.path;
}

namespace {
TarnwickAgentSession listed(QString id, QString workspace, QString harness,
                            std::optional<QString> started) {
    TarnwickAgentSession s;
    s.id = std::move(id);
    s.workspaceId = std::move(workspace);
    s.agentDisplayName = "Agent";
    s.harness = std::move(harness);
    s.state = "idle";
    s.startedAt = std::move(started);
    return s;
}
} // namespace

TEST(SessionTitles, MergeLeavesOutListedSessionsThatThisMachineShows) {
    const QDateTime t = QDateTime::fromString("2026-01-01T10:00:00Z", Qt::ISODate);
    TarnwickObservedSession codex{
        "codex:1", "codex", "Codex", t, TarnwickObservedSession::Kind::working, QString("/w")};
    // Just own-codex should drop out: it is in ws_dev and its harness equals the observed one once
    // case is ignored. own-grok has no observed counterpart, and other-codex is in another
    // workspace.
    const QList<TarnwickAgentSession> viewer{
        listed("own-codex", "ws_dev", "Codex", QString("2026-01-01T09:00:00Z")),
        listed("own-grok", "ws_dev", "grok", QString("2026-01-01T10:00:00Z")),
        listed("other-codex", "ws_team", "codex", std::nullopt),
    };
    const auto fixedNow = [] { return QDateTime::fromString("2026-01-01T10:00:00Z", Qt::ISODate); };

    auto rows = DS::merge(viewer, {codex}, QString(" ws_dev "), fixedNow);
    QStringList ids;
    for (const auto &r : rows)
        ids << r.id;
    EXPECT_EQ(ids, (QStringList{"device:codex:1", "viewer:own-grok", "viewer:other-codex"}));
    EXPECT_EQ(rows[0].state, "Active");
    EXPECT_EQ(rows[0].directory, QString("/w"));
    EXPECT_FALSE(rows[0].filedWorkspaceId);
    EXPECT_EQ(rows[1].state, "Idle");
    EXPECT_EQ(rows[1].filedWorkspaceId, QString("ws_dev"));
    EXPECT_FALSE(rows[2].activityAt);

    // With no usable workspace id, nothing listed can be matched to this machine, so one observed
    // and three listed sessions give 4 rows.
    EXPECT_EQ(DS::merge(viewer, {codex}, std::nullopt, fixedNow).size(), 4);
    EXPECT_EQ(DS::merge(viewer, {codex}, QString("  "), fixedNow).size(), 4);
}
