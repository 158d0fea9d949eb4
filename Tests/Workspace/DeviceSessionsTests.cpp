/*
 * Checks how agents' sessions are found from the files they leave in a home folder, with a
 * temporary home built for each test. File ages are set against one fixed instant that is also
 * passed in as now, so age limits can be tested to the second. The readers for Claude, Codex, Grok
 * and OpenCode are checked one by one, and load then joins their results, restricted to the agents
 * whose process names it is given. The OpenCode database is made with the sqlite3 program, and the
 * last test starts real commands.
 */
#include "Overbrow/Workspace/TarnwickDeviceSessions.h"

#include "Support/TempDir.h"
#include "Support/TempHome.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace overbrow;
namespace DS = overbrow::TarnwickDeviceSessions;
namespace fs = std::filesystem;
using Kind = TarnwickObservedSession::Kind;

namespace {

// A home folder with the agents' files in it, and a fixed "now".
class FixtureHome {
public:
    // Cut to whole seconds because file times are set without nanoseconds. With a fraction left in
    // now, a file of age 180 would not be exactly 180 seconds old.
    FixtureHome()
        : now_(QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC)) {}

    const fs::path &path() const { return dir_.path(); }
    QString home() const { return QString::fromStdString(dir_.path().string()); }
    const QDateTime &now() const { return now_; }

    // Writes a file whose modification time lies `age` seconds before now.
    fs::path file(const std::string &relative, qint64 age, const std::string &contents = "{}") {
        const fs::path p = dir_.write(relative, contents);
        struct timespec times[2];
        // Access and modification time are set alike. A negative age gives a time ahead of now.
        times[0].tv_sec = times[1].tv_sec = now_.toSecsSinceEpoch() - age;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
        return p;
    }
    void folder(const std::string &relative) { fs::create_directories(dir_.path() / relative); }

    // Gives the project folder for a path below this home: each character of the home path that is
    // not a letter or digit becomes a dash. With the home /tmp/ab_c and the rest "code-my-app" the
    // result is .claude/projects/-tmp-ab-c-code-my-app. The rest is appended unchanged, so it must
    // already be in that form.
    std::string claudeProject(const std::string &rest) const {
        std::string key = dir_.path().string();
        for (char &c : key)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '-';
        return ".claude/projects/" + key + "-" + rest;
    }

private:
    testsupport::TempDir dir_;
    QDateTime now_;
};

QStringList ids(const QList<TarnwickObservedSession> &sessions) {
    QStringList out;
    for (const auto &s : sessions)
        out << s.id;
    return out;
}

// These are process names, not harness names: "claude" here, but "claude-code" in the session ids.
const QSet<QString> kAll{"claude", "codex", "grok", "opencode"};

} // namespace

// A project gives one session, from its newest .jsonl file. The text file and the hidden file are
// more recent but do not count.
TEST(DeviceSessions, ClaudeProjectsGiveTitlesFoldersAndWindows) {
    FixtureHome h;
    // The folder has to exist: the dashes in a project name are ambiguous, and code/my-app is
    // recovered by looking for real folders.
    h.folder("code/my-app");
    h.file(h.claudeProject("code-my-app") + "/older.jsonl", 500);
    h.file(h.claudeProject("code-my-app") + "/newest.jsonl", 100);
    h.file(h.claudeProject("code-my-app") + "/notes.txt", 1);
    h.file(h.claudeProject("code-my-app") + "/.hidden.jsonl", 1);

    auto sessions = DS::claudeSessions(h.home(), h.now());
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0].id, "claude-code:newest");
    EXPECT_EQ(sessions[0].harness, "claude-code");
    EXPECT_EQ(sessions[0].title, QString::fromUtf8("Claude Code \u00b7 my-app"));
    EXPECT_EQ(sessions[0].directory, h.home() + "/code/my-app");
    EXPECT_EQ(sessions[0].kind, Kind::working);
    EXPECT_EQ(sessions[0].activityAt, h.now().addSecs(-100));

    struct Window {
        qint64 age;
        // Empty where the age lies outside the window and no session is expected.
        std::optional<Kind> kind;
    };
    // Both limits belong to the later side: 179 seconds is working and 180 is idle; 43199 is still
    // listed and 43200, twelve hours, is not. A file dated 60 seconds ahead counts as working.
    for (const Window w :
         {Window{179, Kind::working}, Window{180, Kind::idle}, Window{43199, Kind::idle},
          Window{43200, std::nullopt}, Window{-60, Kind::working}}) {
        FixtureHome one;
        one.file(one.claudeProject("x") + "/s.jsonl", w.age);
        const auto s = DS::claudeSessions(one.home(), one.now());
        ASSERT_EQ(s.size(), w.kind ? 1 : 0) << w.age;
        if (w.kind) {
            EXPECT_EQ(s[0].kind, *w.kind) << w.age;
            // This home has no folder x, so the name cannot be resolved and the title is the
            // agent's name alone.
            EXPECT_EQ(s[0].title, "Claude Code");
            EXPECT_FALSE(s[0].directory);
        }
    }
}

// The cut to four comes first and the check of the names second. Project b is among the four
// newest, and its file name is then refused for the blank. Project e, at 50 seconds, does not move
// up, so three sessions remain.
TEST(DeviceSessions, ClaudeKeepsTheFourNewestProjectsBeforeCheckingNames) {
    FixtureHome h;
    h.file(h.claudeProject("a") + "/a1.jsonl", 10);
    h.file(h.claudeProject("b") + "/b 1.jsonl", 20);
    h.file(h.claudeProject("c") + "/c1.jsonl", 30);
    h.file(h.claudeProject("d") + "/d1.jsonl", 40);
    h.file(h.claudeProject("e") + "/e1.jsonl", 50);
    EXPECT_EQ(ids(DS::claudeSessions(h.home(), h.now())),
              (QStringList{"claude-code:a1", "claude-code:c1", "claude-code:d1"}));
}

TEST(DeviceSessions, ClaudeFolderSearchNeedsExactlyOneReading) {
    FixtureHome h;
    h.folder("code/my-app");
    // Together with code/my-app this gives "code-my-app" two readings, so neither a folder nor a
    // title may be taken from it.
    h.folder("code/my/app");
    h.folder(".config/tool_x");
    const QString home = h.home();
    auto name = [&](const std::string &rest) {
        // Drops the 17 characters of ".claude/projects/" and leaves the project's own name.
        return QString::fromStdString(h.claudeProject(rest)).mid(17);
    };
    EXPECT_EQ(DS::claudeLabel(name("code-my-app"), home), "Claude Code");
    EXPECT_FALSE(DS::claudeDirectory(name("code-my-app"), home));
    // claudeProject adds a dash of its own, so the name has two in a row: the first is the slash,
    // the second the dot of .config. The last dash stands for the underscore in tool_x.
    EXPECT_EQ(DS::claudeLabel(name("-config-tool-x"), home),
              QString::fromUtf8("Claude Code \u00b7 tool_x"));
    EXPECT_EQ(DS::claudeDirectory(name("-config-tool-x"), home), home + "/.config/tool_x");
    // Lies outside this home, so it gets the plain label.
    EXPECT_EQ(DS::claudeLabel("-tmp-elsewhere", home), "Claude Code");
    EXPECT_FALSE(DS::claudeDirectory(name(""), home));

    // The search tries every spelling with the four separators, and only descends into
    // folders that exist.
    std::set<QString> found;
    QStringList asked;
    DS::collectFolderNames("/b", {"a", "b", "c"}, 0, found, [&](const QString &p) {
        asked << p;
        return p == "/b/a" || p == "/b/a/b c";
    });
    EXPECT_EQ(found, (std::set<QString>{"/b/a/b c"}));
    // Below /b, "a" alone is 1 question, "a" joined to "b" 4, and those joined to "c" 16. /b/a
    // exists, so below it "b" is 1 and "b" joined to "c" 4, which makes 26. /b/a/b does not exist,
    // so nothing is asked beneath it.
    EXPECT_EQ(asked.size(), 1 + 4 + 16 + 1 + 4);
}

// The newest file of the whole tree wins by its modification time. The hidden file, the one in a
// hidden folder and the one with another ending are a second old, yet passed over.
TEST(DeviceSessions, CodexTakesTheNewestTranscriptAtAnyDepth) {
    FixtureHome h;
    h.file(".codex/sessions/2026/01/01/rollout-a.jsonl", 300);
    h.file(".codex/sessions/2026/01/02/rollout-b.jsonl", 200);
    h.file(".codex/sessions/2026/01/02/.rollout-hidden.jsonl", 1);
    h.file(".codex/sessions/.cache/rollout-c.jsonl", 1);
    h.file(".codex/sessions/2026/01/02/rollout-d.json", 1);
    auto s = DS::codexSessions(h.home(), h.now());
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].id, "codex:rollout-b");
    EXPECT_EQ(s[0].title, "Codex");
    // At 200 seconds it is past the 180 that count as working.
    EXPECT_EQ(s[0].kind, Kind::idle);
    EXPECT_FALSE(s[0].directory);

    // The newest file is chosen before its name is checked. This one wins at 5 seconds and is
    // refused for its blank, and rollout-b does not take its place.
    h.file(".codex/sessions/2026/01/03/bad name.jsonl", 5);
    EXPECT_TRUE(DS::codexSessions(h.home(), h.now()).isEmpty());
}

TEST(DeviceSessions, SymbolicLinksAreNotFollowedWhileWalking) {
    FixtureHome h;
    testsupport::TempDir elsewhere;
    // The target is freshly written and has a fitting name, so nothing but the links keeps it out
    // of the result. One link leads to its folder, the other to the file itself.
    const auto target = elsewhere.write("deep/linked.jsonl", "{}");
    h.folder(".codex/sessions");
    fs::create_directory_symlink(target.parent_path(), h.path() / ".codex/sessions/link");
    fs::create_symlink(target, h.path() / ".codex/sessions/file.jsonl");
    EXPECT_TRUE(DS::codexSessions(h.home(), h.now()).isEmpty());
    // An empty list means that the folder was read and held no match. A folder that does not exist
    // gives no list at all, so a caller can tell the two apart.
    EXPECT_EQ(DS::files(h.home() + "/.codex/sessions", "linked.jsonl"), QStringList{});
    EXPECT_FALSE(DS::files(h.home() + "/.nothing", "x"));
}

// The age comes from the timestamps inside summary.json and not from the file: each file is
// written with age 0, yet s3 is too old.
TEST(DeviceSessions, GrokSummaries) {
    FixtureHome h;
    auto stamp = [&](qint64 age, const char *fraction) {
        return h.now().addSecs(-age).toString("yyyy-MM-dd'T'HH:mm:ss").toStdString() + fraction +
               "Z";
    };
    h.file(".grok/sessions/s1/summary.json", 0,
           R"({"generated_title":"  fix login\n","last_active_at":")" + stamp(10, ".123456789") +
               R"("})");
    // Has no last_active_at, so updated_at is taken instead.
    h.file(".grok/sessions/s2/summary.json", 0, R"({"updated_at":")" + stamp(400, "") + R"("})");
    h.file(".grok/sessions/s3/summary.json", 0,
           R"({"generated_title":"old","updated_at":")" + stamp(43200, "") + R"("})");
    // This entry and the next two are skipped without disturbing the others: a timestamp that is a
    // number, a file that is not JSON and a folder name with a blank.
    h.file(".grok/sessions/s4/summary.json", 0, R"({"last_active_at":5})");
    h.file(".grok/sessions/s5/summary.json", 0, "not json");
    h.file(".grok/sessions/bad id/summary.json", 0, R"({"updated_at":")" + stamp(1, "") + R"("})");
    const auto s = DS::grokSessions(h.home(), h.now());
    ASSERT_EQ(ids(s), (QStringList{"grok:s1", "grok:s2"}));
    EXPECT_EQ(s[0].title, QString::fromUtf8("Grok \u00b7 fix login"));
    // Nine decimals are cut to milliseconds: ten seconds ago plus .123 is 9877 milliseconds before
    // now.
    EXPECT_EQ(s[0].activityAt, h.now().addMSecs(-10000 + 123));
    EXPECT_EQ(s[0].kind, Kind::working);
    EXPECT_EQ(s[1].title, "Grok");
    EXPECT_EQ(s[1].kind, Kind::idle);

    FixtureHome many;
    // Ten summaries, 100 seconds apart and all inside the twelve hours, so it is the limit of
    // eight that drops g8 and g9.
    for (int i = 0; i < 10; ++i)
        many.file(
            ".grok/sessions/g" + std::to_string(i) + "/summary.json", 0,
            R"({"updated_at":")" +
                many.now().addSecs(-100 * i).toString("yyyy-MM-dd'T'HH:mm:ss'Z'").toStdString() +
                R"("})");
    const auto eight = DS::grokSessions(many.home(), many.now());
    ASSERT_EQ(eight.size(), 8);
    EXPECT_EQ(eight.front().id, "grok:g0");
    EXPECT_EQ(eight.back().id, "grok:g7");
}

namespace {

// Returns void because the ASSERT macros require it. A failure ends this helper but not the test
// that called it.
void sqlite(const QString &database, const QString &script) {
    QProcess p;
    p.start("/usr/bin/sqlite3", {database});
    ASSERT_TRUE(p.waitForStarted());
    p.write(script.toUtf8());
    // sqlite3 reads its script from standard input until the end of input; with the channel left
    // open the wait below would run out.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished());
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

QString openCodeDatabase(FixtureHome &h) {
    // sqlite3 creates the database file but not the folders above it.
    h.folder(".local/share/opencode");
    const QString db = h.home() + "/.local/share/opencode/opencode.db";
    sqlite(db, "CREATE TABLE session_v2 (id TEXT, title TEXT, time_busy INTEGER, time_idle INTEGER,"
               " time_updated INTEGER, time_suspended INTEGER, time_archived INTEGER);");
    return db;
}

} // namespace

TEST(DeviceSessions, OpenCodeRowsFromTheDatabase) {
    FixtureHome h;
    const QString db = openCodeDatabase(h);
    const qint64 now = h.now().toMSecsSinceEpoch();
    // The columns hold milliseconds since the epoch, so ms(600) is ten minutes before now.
    auto ms = [&](qint64 ageSeconds) { return QString::number(now - ageSeconds * 1000); };
    // busyOld was busy after it was last idle and has an open tab, so it is listed as working
    // although a day old; stale, at 50000 seconds, is not listed. suspended is idle in spite of
    // its later busy time. Rows that are archived or hold no usable time are left out.
    sqlite(db,
           QString("INSERT INTO session_v2 VALUES"
                   "('busyOld','Day old',%1,%2,%1,NULL,NULL),"
                   "('suspended','',%3,%4,%3,1,NULL),"
                   "('earlyBusy',NULL,%5,%6,%6,NULL,NULL),"
                   "('nothing','x',NULL,0,0,NULL,NULL),"
                   "('archived','a',%7,NULL,%7,NULL,1),"
                   "('stale','s',NULL,%8,%8,NULL,NULL);")
               .arg(ms(86400), ms(90000), ms(600), ms(700), ms(900), ms(800), ms(5), ms(50000)));
    // The tabs supply a title where the row has none, and a folder where a single one lists the
    // session. The entry "bad", whose tabs are a number, must not spoil the rest.
    h.file(
        ".local/state/opencode/latest/tui/tabs.json", 0,
        R"({"dir":{"/w/one":{"tabs":[{"sessionID":"busyOld","title":"Tab"},{"sessionID":"suspended","title":"Tab title"}]},
                      "/w/two/":{"tabs":[{"sessionID":"suspended"}]},
                      "bad":{"tabs":5}}})");

    // Rows come most recently updated first.
    const auto s = DS::openCodeSessions(h.home(), h.now(), kAll);
    ASSERT_EQ(ids(s),
              (QStringList{"opencode:suspended", "opencode:earlyBusy", "opencode:busyOld"}));
    EXPECT_EQ(s[0].kind, Kind::idle);
    EXPECT_EQ(s[0].activityAt, h.now().addSecs(-600));
    EXPECT_EQ(s[0].title, QString::fromUtf8("OpenCode \u00b7 Tab title"));
    EXPECT_FALSE(s[0].directory); // listed under two different folders
    EXPECT_EQ(s[1].kind, Kind::idle);
    // The activity is the busy time of 900 seconds ago, not the later idle and update time of 800.
    EXPECT_EQ(s[1].activityAt, h.now().addSecs(-900));
    EXPECT_EQ(s[1].title, "OpenCode");
    EXPECT_EQ(s[2].kind, Kind::working);
    // The title in the row wins over the tab's title "Tab".
    EXPECT_EQ(s[2].title, QString::fromUtf8("OpenCode \u00b7 Day old"));
    EXPECT_EQ(s[2].directory, QString("/w/one"));

    // The database and tabs are still there, but opencode is not among the running names, so
    // nothing is returned.
    EXPECT_TRUE(DS::openCodeSessions(h.home(), h.now(), {"claude"}).isEmpty());
}

TEST(DeviceSessions, OpenCodeQueryAndTabsFallback) {
    FixtureHome h;
    // The ids go into the SQL text itself, so those with a dot or a quote are left out. The other
    // two follow in the order of the map's keys: 'a-b','ok_1'.
    QMap<QString, DS::OpenCodeTab> tabs{{"ok_1", {}}, {"dot.ted", {}}, {"quo'te", {}}, {"a-b", {}}};
    const QString query = DS::openCodeQuery(h.now(), tabs);
    EXPECT_TRUE(query.contains("OR id IN ('a-b','ok_1'))")) << query.toStdString();
    EXPECT_FALSE(query.contains("dot.ted"));
    EXPECT_FALSE(query.contains("quo"));
    // 43200000 milliseconds are the twelve hours that also limit the other agents.
    EXPECT_TRUE(query.contains(
        QString("time_updated > %1 OR").arg(h.now().toMSecsSinceEpoch() - 43200000)));
    // With no ids to list, a constant 0 stands in for the IN clause; it adds no rows and keeps the
    // condition valid.
    EXPECT_TRUE(
        DS::openCodeQuery(h.now(), {}).contains(" OR 0)\nORDER BY time_updated DESC\nLIMIT 40"));
    EXPECT_TRUE(query.endsWith("LIMIT 40"));

    // No database: one idle session per open tab, dated now.
    h.file(
        ".local/state/opencode/latest/tui/tabs.json", 0,
        R"({"dir":{"/w/a":{"tabs":[{"sessionID":"t1","title":"First"},{"sessionID":"t2"},{"title":"no id"}]}}})");
    const auto s = DS::openCodeSessions(h.home(), h.now(), kAll);
    // The third tab has no sessionID and gives no session.
    ASSERT_EQ(ids(s), (QStringList{"opencode:t1", "opencode:t2"}));
    EXPECT_EQ(s[0].title, QString::fromUtf8("OpenCode \u00b7 First"));
    EXPECT_EQ(s[0].activityAt, h.now());
    EXPECT_EQ(s[0].kind, Kind::idle);
    EXPECT_EQ(s[0].directory, QString("/w/a"));
    EXPECT_EQ(s[1].title, "OpenCode");
}

// Whole numbers, floating-point numbers and texts of digits are accepted if the value is above
// zero. Zero, negative values, booleans, other text and a null pointer give no time.
TEST(DeviceSessions, MillisecondsReadsNumbersAndNumberTexts) {
    using tarnwick::JSONValue;
    const JSONValue values[] = {JSONValue(1700000000000LL),
                                JSONValue(1.7e12),
                                JSONValue("1700000000000"),
                                JSONValue("soon"),
                                JSONValue(0),
                                JSONValue(-5),
                                JSONValue(true),
                                JSONValue()};
    // Runs parallel to values: entry i is what values[i] must give, so both arrays have to be
    // changed together.
    const std::optional<qint64> expected[] = {1700000000000LL, 1700000000000LL, 1700000000000LL,
                                              std::nullopt,    std::nullopt,    std::nullopt,
                                              std::nullopt,    std::nullopt};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const auto t = DS::milliseconds(&values[i]);
        EXPECT_EQ(t ? std::optional<qint64>(t->toMSecsSinceEpoch()) : std::nullopt, expected[i])
            << i;
    }
    EXPECT_FALSE(DS::milliseconds(nullptr));
}

TEST(DeviceSessions, LoadReadsOnlyRunningAgentsAndOrdersNewestFirst) {
    FixtureHome h;
    h.file(h.claudeProject("p") + "/same.jsonl", 100);
    h.file(".codex/sessions/2026/x.jsonl", 100);
    h.file(".grok/sessions/g/summary.json", 0,
           R"({"updated_at":")" +
               h.now().addSecs(-50).toString("yyyy-MM-dd'T'HH:mm:ss'Z'").toStdString() + R"("})");

    EXPECT_TRUE(DS::load(h.home(), h.now(), QSet<QString>{}).isEmpty());
    // Grok leads at 50 seconds. Claude and Codex tie at 100, and the tie leaves Claude ahead of
    // Codex.
    EXPECT_EQ(ids(DS::load(h.home(), h.now(), kAll)),
              (QStringList{"grok:g", "claude-code:same", "codex:x"}));
    // Names are compared with their case, so "Claude" does not switch on the Claude reader.
    EXPECT_EQ(ids(DS::load(h.home(), h.now(), QSet<QString>{"codex", "Claude"})),
              QStringList{"codex:x"});
}

TEST(DeviceSessions, RunningProcessNamesIncludeThisTest) {
    // Looks at the processes of the machine itself, so the test expects no more than that there
    // are some names.
    const QSet<QString> names = DS::runningBasenames();
    EXPECT_FALSE(names.isEmpty());
    // A program that cannot be started gives no result, as distinct from one that ran and ended
    // with a status.
    const auto out = DS::commandOutput("/no/such/program", {});
    EXPECT_FALSE(out);
    // Output that is not UTF-8 gives no result at all, not text with replacement marks.
    EXPECT_FALSE(DS::commandOutput("/usr/bin/printf", {"a\\377b"}));
    // The octal escapes are the bytes C3 A9, which are é in UTF-8. printf produces them itself, so
    // the argument stays plain ASCII.
    const auto plain = DS::commandOutput("/usr/bin/printf", {"caf\\303\\251"});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 0);
    EXPECT_EQ(plain->output, QString::fromUtf8("caf\xc3\xa9"));
}
