/*
 * Covers what the app does with the Hex dictation app: registering it with coding agents, the
 * settings view, and the row that reports microphone readiness. FakeHex records the commands it is
 * given and returns scripted answers, while ScopedHex puts its runner, its launcher and the list
 * of places to look for Hex into effect for one test. Whether the app counts as installed is
 * passed in as a function, so both cases can be tested. Results arrive through coroutines and
 * events, so tests wait for a task or poll for a state before they check anything.
 */
#include "HexTestSupport.h"

#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Work/Sheets/WorkHexMeetings.h"
#include "Overbrow/Work/Sheets/WorkHexPermissions.h"
#include "Overbrow/Work/Sheets/WorkHexSettings.h"
#include "Overbrow/Work/WorkOpener.h"
#include "Support/TempHome.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace sheettest;
using Client = WorkHexMeetings::Client;
using tarnwick::JSONValue;

namespace {

// Agents' tools found only where the test says.
WorkHexMeetings::Locate tools(std::map<QString, QString> found) {
    // The closure holds its own copy of the map, so the locator can outlive the argument. A name
    // that isn't in the map gives nullopt, which stands for an agent that isn't on this computer.
    return [found](const QString &name) -> std::optional<QString> {
        const auto it = found.find(name);
        return it == found.end() ? std::nullopt : std::optional(it->second);
    };
}

// Joining with spaces makes runs easy to compare but hides where one argument ends and the next
// begins. A path that contains a space has to be checked on `runs` itself.
QStringList commands(const FakeHex &fake) {
    QStringList out;
    for (const QStringList &run : fake.runs)
        out << run.join(' ');
    return out;
}

} // namespace

TEST(WorkHexMeetings, LooksForTheAgentsToolsAtFixedPlaces) {
    EXPECT_EQ(WorkHexMeetings::locateCandidates("claude", "/home/ada"),
              (QStringList{"/home/ada/.local/bin/claude", "/opt/homebrew/bin/claude",
                           "/usr/local/bin/claude", "/home/ada/.claude/local/claude"}));
    // Only the last candidate is created under the test's home, so finding it shows that the
    // search carries on to the end of the list.
    const QString home = testsupport::currentHome().qpath();
    QDir().mkpath(home + "/.claude/local");
    writeScript(testsupport::currentHome().path() / ".claude" / "local" / "claude", "exit 0\n");
    EXPECT_EQ(WorkHexMeetings::locate("claude"), home + "/.claude/local/claude");
    EXPECT_EQ(WorkHexMeetings::locate("codex"), std::nullopt);
}

TEST(WorkHexMeetings, AddsThenRefreshesBothAgents) {
    FakeHex fake;
    fake.statusFor["mcp"] = 1; // not registered, and a change fails
    WorkHexMeetings meetings(fake.runner(),
                             tools({{"claude", "/t/claude"}, {"codex", "/t/codex"}}));
    QCoro::waitFor(meetings.refresh());
    EXPECT_EQ(meetings.added(),
              (std::map<Client, bool>{{Client::claude, false}, {Client::codex, false}}));
    fake.runs.clear();
    // The gate holds the change's command open so that the busy state can be seen. The second
    // set() has to return while the gate is still shut; if it ran a command too, waitFor would
    // never come back.
    fake.otherGate = std::make_shared<Gate>();
    detach(meetings.set(Client::claude, true, "/Apps/My Hex/hex"));
    EXPECT_TRUE(meetings.busy().contains(Client::claude));
    // A second press while the change runs does nothing.
    QCoro::waitFor(meetings.set(Client::claude, true, "/Apps/My Hex/hex"));
    fake.otherGate->open();
    ASSERT_TRUE(waitUntil([&] { return meetings.busy().empty(); }));
    // One add, then a fresh query of both agents. A second add in this list would mean that the
    // repeated press got through.
    EXPECT_EQ(commands(fake),
              (QStringList{"/t/claude mcp add --scope user hex -- /Apps/My Hex/hex mcp",
                           "/t/claude mcp get hex", "/t/codex mcp get hex"}));
    // Counting from 0: program, mcp, add, --scope, user, hex, --, and then the path at 7. Its
    // space must not split it in two.
    EXPECT_EQ(fake.runs[0].at(7), "/Apps/My Hex/hex") << "the Hex path is one argument";
    EXPECT_TRUE(meetings.busy().empty());
    // The failing status set at the top makes the add fail, and the message names the agent
    // concerned.
    EXPECT_EQ(meetings.problem(),
              QStringLiteral("Claude Code didn’t add Hex. Its settings are unchanged."));

    // A later success clears the message; Codex removes without a scope.
    fake.statusFor["mcp"] = 0;
    fake.runs.clear();
    QCoro::waitFor(meetings.set(Client::codex, false, "/h"));
    EXPECT_EQ(commands(fake).first(), "/t/codex mcp remove hex");
    EXPECT_FALSE(meetings.problem());
    // True even after a removal, because the value comes from the agent's answer to the query that
    // follows and not from what was requested. The fake now answers each mcp command with 0, which
    // reads as registered.
    EXPECT_EQ(meetings.added().at(Client::codex), true);
}

class WorkHexSettingsTest : public ::testing::Test {
protected:
    // Builds and shows the view, then waits until the fake has seen the expected number of
    // queries. Set `expectedRefreshRuns` before calling this; at its default of 0 the wait ends at
    // once and only settle() follows.
    WorkHexSettings *make(std::map<QString, QString> found, bool installed) {
        auto meetings = std::make_unique<WorkHexMeetings>(fake.runner(), tools(std::move(found)));
        view = std::make_unique<WorkHexSettings>(std::move(meetings),
                                                 [installed] { return installed; });
        view->resize(560, 400);
        view->show();
        const auto refreshed = [&] { return fake.runs.size() >= expectedRefreshRuns; };
        EXPECT_TRUE(waitUntil(refreshed, 2000));
        settle();
        return view.get();
    }
    // Declared before `view` so that it is destroyed after it, since the view's meetings run their
    // commands through this fake.
    FakeHex fake;
    qsizetype expectedRefreshRuns = 0;
    std::unique_ptr<WorkHexSettings> view;
};

TEST_F(WorkHexSettingsTest, RowsForTheAgentsFound) {
    testsupport::TempDir dir;
    const QString hex = writeScript(dir / "hex", "exit 0\n");
    ScopedHex scoped(fake.runner(), fake.launcher(), [&] { return QStringList{hex}; });
    fake.statusFor["mcp"] = 1;
    // Only Codex is found, so just one query is expected.
    expectedRefreshRuns = 1;
    make({{"codex", "/opt/homebrew/bin/codex"}}, true);
    QStringList shown = shownTexts(view.get());
    EXPECT_TRUE(shown.contains("Meeting transcripts in Codex"));
    EXPECT_FALSE(shown.join('\n').contains("Meeting transcripts in Claude Code"));
    EXPECT_TRUE(shown.contains("Lets Codex read all your recorded Hex meetings. It can’t record."));
    EXPECT_TRUE(findButton(view.get(), "Add Hex meetings in Codex"));
    saveShot(view.get(), "hex-settings");

    // The OpenCode entry: the fixed wording around the path, and JSON whose server command is
    // the Hex path and "mcp", whatever the path holds.
    ASSERT_TRUE(click(view.get(), "Copy"));
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("{ \"mcp\": { \"servers\": { \"hex\": { \"type\": \"local\", "
                             "\"command\": [\"") +
                  hex + QStringLiteral("\", \"mcp\"] } } } }"));
    EXPECT_EQ(
        WorkHexSettings::openCodeEntry("/opt/homebrew/bin/hex"),
        R"({ "mcp": { "servers": { "hex": { "type": "local", "command": ["/opt/homebrew/bin/hex", "mcp"] } } } })");
    // Each path must come back unchanged from the parsed entry. The third would, if pasted in
    // unescaped, close the command array after "/tmp/a" and add a member "x", giving the server
    // three members; the size check of 2 catches that. The others try quotes, a backslash, a line
    // break and a tab.
    for (const QString &path :
         {hex, QStringLiteral("/Apps/He said \"hi\"\\/hex"),
          QStringLiteral("/tmp/a\"], \"x\": [\"b/hex"), QStringLiteral("/tmp/line\nbreak\t/hex")}) {
        const auto parsed = JSONValue::parse(WorkHexSettings::openCodeEntry(path).toStdString());
        ASSERT_TRUE(parsed) << path.toStdString();
        const JSONValue *server = (*(*(*parsed)["mcp"])["servers"])["hex"];
        ASSERT_TRUE(server && server->objectValue());
        EXPECT_EQ(server->objectValue()->size(), 2u);
        EXPECT_EQ(*(*server)["type"]->stringValue(), "local");
        const JSONValue *command = (*server)["command"];
        ASSERT_TRUE(command && command->arrayValue());
        ASSERT_EQ(command->arrayValue()->size(), 2u);
        EXPECT_EQ(*command->arrayValue()->at(0).stringValue(), path.toStdString());
        EXPECT_EQ(*command->arrayValue()->at(1).stringValue(), "mcp");
    }

    // Cleared so that run 0 is the one caused by the press and not the query made when the view
    // opened.
    fake.runs.clear();
    ASSERT_TRUE(click(view.get(), "Open Hex"));
    ASSERT_TRUE(waitUntil([&] { return !fake.runs.isEmpty(); }));
    EXPECT_EQ(fake.runs[0], (QStringList{hex, "window", "show"}));
}

// Both agents can be found, but the app doesn't count as installed, so neither may be queried or
// get a row. The OpenCode row stays.
TEST_F(WorkHexSettingsTest, OutsideAnInstalledApplicationTheAgentsAreNotAsked) {
    testsupport::TempDir dir;
    const QString hex = writeScript(dir / "hex", "exit 0\n");
    ScopedHex scoped(fake.runner(), fake.launcher(), [&] { return QStringList{hex}; });
    make({{"codex", "/t/codex"}, {"claude", "/t/claude"}}, false);
    EXPECT_TRUE(fake.runs.isEmpty());
    // The prefix "Meeting transcripts in C" matches both Codex and Claude Code but not OpenCode,
    // so one check covers the two rows.
    EXPECT_FALSE(shownTexts(view.get()).join('\n').contains("Meeting transcripts in C"));
    EXPECT_TRUE(shownTexts(view.get()).contains("Meeting transcripts in OpenCode"));
}

TEST_F(WorkHexSettingsTest, WithoutHexOnlyOffersIt) {
    // No file exists at this path, so Hex counts as absent.
    ScopedHex scoped(fake.runner(), fake.launcher(), [] { return QStringList{"/nowhere/hex"}; });
    QList<QUrl> opened;
    // The launcher is shared by the whole process. A copy is put back at the end because the
    // replacement refers to the local list `opened`, which ends with this test.
    auto saved = WorkOpener::launcher();
    WorkOpener::launcher().openURL = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    make({{"codex", "/t/codex"}}, false);
    // Comparing the whole list also proves that no agent row appears, even though Codex can be
    // found.
    EXPECT_EQ(
        shownTexts(view.get()),
        (QStringList{"VOICE AND MEETINGS", "Hex",
                     "A free dictation app. Install it to speak instead of type.", "Get Hex ↗"}));
    ASSERT_TRUE(click(view.get(), "Get Hex ↗"));
    EXPECT_EQ(opened, QList<QUrl>{Hex::websiteURL()});
    WorkOpener::launcher() = saved;
}

TEST(WorkHexPermissions, ReadinessText) {
    const QString base =
        QStringLiteral("“Speak” records with Hex, so macOS lists Hex here, not Tarnwick.");
    // No state at all means that Hex didn't answer, which is kept apart from a Hex that runs but
    // isn't ready.
    EXPECT_EQ(WorkHexPermissions::text(std::nullopt),
              base + " Hex isn’t running; Check opens it in the background.");
    // The first flag is microphone access and the last is the speech model: turning off one at a
    // time selects the matching sentence.
    EXPECT_EQ(WorkHexPermissions::text(Hex::State{"1.4", false, true, true}),
              base + " Hex doesn’t have microphone access.");
    EXPECT_EQ(WorkHexPermissions::text(Hex::State{"1.4", true, true, false}),
              base + " Hex is still getting its speech model.");
    EXPECT_EQ(WorkHexPermissions::text(Hex::State{"", true, true, true}), base + " Hex  is ready.");
}

TEST(WorkHexPermissions, CheckOpensHexWhenItDoesNotAnswer) {
    FakeHex fake;
    // Two empty answers stand for a Hex that doesn't respond; the third reports microphone access
    // but no speech model. Together they account for the three status calls and the "Not ready"
    // checked below.
    fake.statusAnswers = {"", "", FakeHex::report(true, false)};
    testsupport::TempDir dir;
    const QString hex = writeScript(dir / "hex", "exit 0\n");
    ScopedHex scoped(fake.runner(), fake.launcher(), [&] { return QStringList{hex}; });
    int manages = 0;
    // Not installed: the row never reads Hex on its own.
    WorkHexPermissions row(
        0, [&] { ++manages; }, [] { return false; });
    // A short interval keeps the repeated reads from slowing the test.
    row.setPollInterval(std::chrono::milliseconds(1));
    row.resize(560, 80);
    row.show();
    // A new counter value makes an installed row read again. Here it must cause no read, so the
    // status count stays at 0 until the button is pressed.
    row.setReread(1);
    settle();
    EXPECT_EQ(fake.statusCalls, 0);
    ASSERT_TRUE(click(&row, "Check Hex microphone access"));
    ASSERT_TRUE(waitUntil([&] { return row.state().has_value(); }));
    settle();
    EXPECT_EQ(fake.opens, 1);
    EXPECT_EQ(fake.statusCalls, 3);
    EXPECT_TRUE(shownTexts(&row).contains("Not ready"));
    EXPECT_TRUE(shownTexts(&row).contains(
        "“Speak” records with Hex, so macOS lists Hex here, not Tarnwick. Hex is still getting "
        "its speech model."));
    ASSERT_TRUE(click(&row, "Manage microphone access"));
    EXPECT_EQ(manages, 1);
    saveShot(&row, "hex-permissions");

    // Installed: every change of the counter reads again, without opening Hex.
    fake.statusAnswers = {FakeHex::readyReport()};
    // Counting starts again for the second row: one read when it is shown and one when its counter
    // goes from 0 to 1 make the 2 awaited below.
    fake.statusCalls = 0;
    WorkHexPermissions installed(
        0, [] {}, [] { return true; });
    installed.show();
    ASSERT_TRUE(waitUntil([&] { return installed.state().has_value(); }));
    installed.setReread(1);
    ASSERT_TRUE(waitUntil([&] { return fake.statusCalls == 2; }));
    settle();
    EXPECT_TRUE(shownTexts(&installed).contains("Allowed"));
    // The single opening dates from the first row's button, so the installed row has read twice
    // without starting Hex.
    EXPECT_EQ(fake.opens, 1);
}
