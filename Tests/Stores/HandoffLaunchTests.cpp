// Starting the destination agent of a composed handoff: the command, the policy gate, the
// store's launch states, and real launches of an agent stand-in.

#include "Stores/HandoffTestSupport.h"

#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Stores/HandoffLaunch.h"
#include "Overbrow/Stores/HandoffLauncher.h"

#include "Support/TempDir.h"
#include "Support/Wait.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace handofftest;
using State = HandoffLaunch::State;

namespace {

// Follows a composed handoff from the Start press to the end of the agent it launches. The pure
// tests cover the command, the text shown to the policy and the verdict that lets a launch pass or
// refuses it. The store tests first use a recording launcher, whose exit handlers the test calls
// by hand to choose when and how a run ends, and then start real processes. In both, a draft must
// be composed before start can do anything, and discard clears the draft and stops a running
// launch.
tarnwick::PolicyDocument policy(const std::string &json) {
    auto document = tarnwick::PolicyDocument::fromJSONText(json);
    // The failed check is recorded and the helper goes on with an empty document, so a typo in a
    // test's JSON is reported with its text.
    EXPECT_TRUE(document) << json;
    return document.value_or(tarnwick::PolicyDocument{});
}

// How many processes carry `text` in their arguments.
int processesWith(const QString &text) {
    int count = 0;
    // /proc also lists directories that are no process, and a process may end between the listing
    // and the read. Whatever cannot be opened is skipped, so the count is a snapshot. Arguments
    // are separated by NUL bytes in cmdline, so the text must lie within one argument.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            ++count;
    }
    return count;
}

// The recorder is shared with the store, so a test can read the commands it was given, call their
// exit handlers and look at their stop tokens. Entries are indexed by launch, in order.
struct HandoffLaunchStore : ::testing::Test {
    testsupport::TempDir dir;
    std::string head = makeRepository(dir / "repo");
    QString folder = QString::fromStdString((dir / "repo").string());
    HandoffComposeStore store;
    std::shared_ptr<RecordingLauncher> recorder = std::make_shared<RecordingLauncher>();

    void SetUp() override {
        store.setLauncher(recorder);
        // A fixed policy document keeps the launches from depending on rules saved on the machine;
        // tests that need another verdict replace the provider.
        store.setPolicyDocumentProvider([] { return tarnwick::PolicyDocument::starter(); });
    }
    // An ASSERT leaves just this helper and not the calling test, which goes on after the failure
    // is recorded.
    void composeFor(const std::string &agent) {
        ASSERT_TRUE(compose(store, request(session(agent, folder.toStdString()))));
        ASSERT_TRUE(store.draft()) << store.composeError().value_or(QString()).toStdString();
    }
};

} // namespace

TEST(HandoffLaunch, CommandGateTextAndWords) {
    using tarnwick::AgentKind;
    // The packet travels as one argument after -p, line breaks included. No shell is involved that
    // could split or interpret it.
    const auto c = HandoffLaunch::command(QStringLiteral("claude"), QStringLiteral("ARMOUR\nX"),
                                          QStringLiteral(" /w "));
    EXPECT_EQ(c.executable, "/usr/bin/env");
    EXPECT_EQ(c.arguments, (QStringList{"claude", "-p", "ARMOUR\nX"}));
    EXPECT_EQ(c.workingDirectory, QStringLiteral(" /w "));
    EXPECT_EQ(c.environment, std::nullopt);
    // The text for the policy drops env and puts a placeholder where the packet was, so rules are
    // written against the agent's word and cannot depend on packet content.
    EXPECT_EQ(HandoffLaunch::gateCommandLine(c), "claude -p <handoff packet>");
    // A folder of blanks counts as no folder, whereas " /w " above is passed on with its blanks
    // untouched.
    EXPECT_EQ(HandoffLaunch::command(QStringLiteral("codex"), {}, QStringLiteral(" \t "))
                  .workingDirectory,
              std::nullopt);
    EXPECT_EQ(HandoffLaunch::command(QStringLiteral("codex"), {}, std::nullopt).workingDirectory,
              std::nullopt);
    // Without arguments there is no word to show, so the executable itself takes its place.
    EXPECT_EQ(HandoffLaunch::gateCommandLine({QStringLiteral("/bin/x"), {}, {}, {}}),
              "/bin/x -p <handoff packet>");

    const LaunchRequest launch = HandoffLaunch::launchRequest(c);
    EXPECT_EQ(launch.executable, "/usr/bin/env");
    EXPECT_EQ(launch.workingDirectory, " /w ");
    // Output is thrown away, but standard error is kept because its tail becomes the reason when
    // the run fails. Standard input is not inherited, so the agent does not read from the
    // application's own.
    EXPECT_TRUE(launch.discardStandardOutput);
    EXPECT_FALSE(launch.inheritStandardInput);
    EXPECT_FALSE(launch.discardStandardError);

    // Kinds without a command-line word give nullopt, as does a missing destination; start turns
    // that into a refusal that uses the name checked below.
    const std::pair<std::optional<AgentKind>, std::optional<QString>> words[] = {
        {AgentKind::claudeCode, "claude"},  {AgentKind::codex, "codex"},
        {AgentKind::gemini, "gemini"},      {AgentKind::cursor, std::nullopt},
        {AgentKind::copilot, std::nullopt}, {AgentKind::other, std::nullopt},
        {std::nullopt, std::nullopt}};
    for (const auto &[agent, word] : words)
        EXPECT_EQ(HandoffLaunch::cliWord(agent), word);
    EXPECT_EQ(HandoffLaunch::unmappedName(AgentKind::copilot), "copilot");
    EXPECT_EQ(HandoffLaunch::unmappedName(std::nullopt), "this destination");
}

TEST(HandoffLaunch, ThePolicySeesTheWordAndDecides) {
    const auto c = HandoffLaunch::command(QStringLiteral("claude"), QStringLiteral("A"), {});
    // The rule's glob matches the whole gate text, so the armour never reached it.
    const auto exact = HandoffLaunch::gateVerdict(
        policy(R"({"version":1,"rules":[{"id":"h","command":"claude -p <handoff packet>",)"
               R"("actions":["command"],"minRisk":"d","agents":["you"],"effect":"block"}]})"),
        c);
    EXPECT_EQ(exact.effect, tarnwick::PolicyEffect::block);
    EXPECT_EQ(exact.ruleID, "h");
    // With no rules at all the verdict is ask rather than allow.
    EXPECT_EQ(HandoffLaunch::gateVerdict(policy(R"({"version":1,"rules":[]})"), c).effect,
              tarnwick::PolicyEffect::ask);

    using tarnwick::PolicyEffect;
    using tarnwick::VerdictSource;
    const QString block = QStringLiteral("refused by policy \u2014 a saved block rule governs "
                                         "this launch");
    const QString second = QStringLiteral("refused by policy \u2014 a saved rule requires a "
                                          "second person, and this launch has no two-press "
                                          "confirm surface");
    // A refusal is a base sentence plus the rule and the reason where they exist. An empty reason
    // counts as none, so the second block row ends after the rule. Ask passes even though its
    // verdict carries a rule and a reason.
    const struct {
        tarnwick::PolicyVerdict verdict;
        std::optional<QString> refusal;
    } rows[] = {
        {{PolicyEffect::allow, {}, VerdictSource::defaults, {}, false}, std::nullopt},
        {{PolicyEffect::ask, "r", VerdictSource::rule, "why", false}, std::nullopt},
        {{PolicyEffect::block, "R", VerdictSource::rule, "Q", false},
         block + QStringLiteral(" \u2014 rule R \u2014 reason: Q")},
        {{PolicyEffect::block, "R", VerdictSource::rule, "", false},
         block + QStringLiteral(" \u2014 rule R")},
        {{PolicyEffect::block, {}, VerdictSource::protectedPaths, "Q", false},
         block + QStringLiteral(" \u2014 reason: Q")},
        {{PolicyEffect::requireSecond, {}, VerdictSource::rule, {}, false}, second},
    };
    for (const auto &row : rows) {
        const auto decision = HandoffLaunch::gateDecision(row.verdict);
        // A decision that lets the launch pass becomes nullopt here, so that both outcomes can be
        // compared with one column.
        EXPECT_EQ(decision ? std::nullopt : std::optional(decision.error()), row.refusal);
    }
}

TEST(ProcessHandoffLauncher, KeepsTheLastTwoThousandCharacters) {
    // The byte 0xFF cannot occur in UTF-8; it becomes the replacement character instead of losing
    // the text around it.
    EXPECT_EQ(ProcessHandoffLauncher::stderrTail("abc\xff"), QStringLiteral("abc\uFFFD"));
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QChar(u'a' + i % 26);
    // The last character now takes two bytes. A cut at 2000 bytes would leave 1999 characters, so
    // the comparison fails unless characters are counted.
    text.replace(4999, 1, QStringLiteral("\u00E9"));
    const QString tail = ProcessHandoffLauncher::stderrTail(text.toUtf8());
    EXPECT_EQ(tail, text.right(2000));
}

TEST_F(HandoffLaunchStore, RunsTheDestinationsWordInTheSessionsFolder) {
    composeFor("claude-code");
    // Typing leaves the draft out of date until something rebuilds it; here that is the Start
    // press.
    store.setDependenciesText(QStringLiteral("the schema"));
    EXPECT_TRUE(store.start());
    // Start applied the edit before it launched.
    EXPECT_EQ(store.draft()->packet.dependencies, std::vector<std::string>{"the schema"});
    EXPECT_EQ(store.launchState(), State::running());
    ASSERT_EQ(recorder->commands.size(), 1u);
    EXPECT_EQ(recorder->commands[0],
              HandoffLaunch::command(QStringLiteral("claude"),
                                     QString::fromStdString(store.draft()->armored), folder));
    // Nothing new starts while it runs.
    EXPECT_FALSE(store.start());
    EXPECT_EQ(recorder->commands.size(), 1u);

    // With exit status 0 the run has completed, and what it wrote to standard error is ignored.
    recorder->handlers[0](0, QStringLiteral("chatter"));
    EXPECT_EQ(store.launchState(), State::completed());
    // A finished launch does not block the next one, and the same draft can be started again. This
    // is launch 1, whose handler sits beside the old one.
    EXPECT_TRUE(store.start());
    recorder->handlers[0](3, QStringLiteral("late")); // the earlier launch's exit
    EXPECT_EQ(store.launchState(), State::running());
    // Standard error of blanks alone is replaced by a fixed phrase, so a failed state has
    // something to show.
    recorder->handlers[1](2, QStringLiteral("  \n"));
    EXPECT_EQ(store.launchState(), State::failed(2, QStringLiteral("(no stderr output)")));
    EXPECT_TRUE(store.start());
    recorder->handlers[2](1, QStringLiteral("\nerror: no model\n"));
    EXPECT_EQ(store.launchState(), State::failed(1, QStringLiteral("error: no model")));

    // Discard ends a running launch; its exit no longer lands.
    EXPECT_TRUE(store.start());
    // The token is checked before the discard too; otherwise one that had been stopped from the
    // start would pass.
    EXPECT_FALSE(recorder->stops[3].stop_requested());
    store.discard();
    EXPECT_TRUE(recorder->stops[3].stop_requested());
    recorder->handlers[3](143, {});
    EXPECT_EQ(store.launchState(), State::idle());
    // Discard removed the draft as well, so there is nothing to start.
    EXPECT_FALSE(store.start());
}

TEST_F(HandoffLaunchStore, RefusalsLaunchNothingAndKeepTheDraft) {
    // copilot is a known agent kind, so the compose succeeds; the launch is what it lacks a word
    // for.
    composeFor("copilot");
    EXPECT_FALSE(store.start());
    EXPECT_EQ(store.launchState(),
              State::refused(QStringLiteral("no CLI mapping for copilot \u2014 the packet stays "
                                            "composed and previewable")));
    EXPECT_TRUE(store.draft());

    composeFor("codex");
    // The glob matches the gate text "codex -p <handoff packet>", and both the rule's id and its
    // reason appear in the refusal.
    store.setPolicyDocumentProvider([] {
        return policy(R"({"version":1,"rules":[{"id":"no-handoffs","command":"codex *",)"
                      R"("effect":"block","reason":"not today"}]})");
    });
    EXPECT_FALSE(store.start());
    EXPECT_EQ(store.launchState(),
              State::refused(QStringLiteral("refused by policy \u2014 a saved block rule governs "
                                            "this launch \u2014 rule no-handoffs \u2014 reason: "
                                            "not today")));
    store.setPolicyDocumentProvider(
        [] { return policy(R"({"version":1,"rules":[],"defaults":{"effect":"ask"}})"); });
    EXPECT_TRUE(store.start()); // ask launches: the Start press is the confirmation
    EXPECT_TRUE(store.draft());

    // The launch above has not reported an exit, so its state is still running. The new compose
    // has to clear that, or start would turn away before it reached the launcher.
    composeFor("codex");
    recorder->refuseWith = QStringLiteral("no such program");
    EXPECT_FALSE(store.start());
    EXPECT_EQ(store.launchState(),
              State::failed(std::nullopt, QStringLiteral("launch failed: no such program")));
    // The one handler belongs to the ask launch; the refused launch left none behind, so no exit
    // can arrive for it later.
    EXPECT_TRUE(recorder->handlers.size() == 1u);
    store.discard();
    EXPECT_FALSE(store.start()); // no draft
}

TEST_F(HandoffLaunchStore, LaunchesTheAgentStandInAndReadsItsEnd) {
    AgentStandIn agents;
    store.setLauncher(std::make_shared<ProcessHandoffLauncher>());
    // Waits for the store to leave its busy state, whichever way the run ended, so each check
    // after it names the outcome it expects.
    const auto waitForEnd = [&] {
        return testsupport::waitUntil([&] { return !store.launchState().isBusy(); });
    };

    // Far more standard output than a pipe holds: it goes nowhere, and the run still ends.
    agents.rules(QStringLiteral("claude"), QStringLiteral(R"({"rules":[{"stdout":"%1","exit":0}]})")
                                               .arg(QString(300000, QLatin1Char('o'))));
    composeFor("claude-code");
    ASSERT_TRUE(store.start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(store.launchState(), State::completed());
    // One call proves that the long output did not lead to a second attempt.
    ASSERT_EQ(agents.calls().size(), 1);
    EXPECT_EQ(agents.calls()[0].tool, "claude");
    EXPECT_EQ(agents.calls()[0].args,
              (QStringList{"-p", QString::fromStdString(store.draft()->armored)}));
    // Both sides are resolved first, because a temporary folder may be reached through a symbolic
    // link while the process reports the real path.
    EXPECT_EQ(QDir(agents.calls()[0].cwd).canonicalPath(), QDir(folder).canonicalPath());

    agents.rules(QStringLiteral("codex"), QStringLiteral(R"({"rules":[{"exit":2}]})"));
    composeFor("codex");
    ASSERT_TRUE(store.start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(store.launchState(), State::failed(2, QStringLiteral("(no stderr output)")));

    // The line ends are written as a backslash and an n, because the text goes into a JSON string
    // first. Each line is 11 characters once decoded, so 500 lines make 5500, well over the 2000
    // that are kept.
    QString flood;
    for (int i = 0; i < 500; ++i)
        flood += QStringLiteral("line %1 \u00E9\\n").arg(i, 3, 10, QLatin1Char('0'));
    agents.rules(QStringLiteral("gemini"),
                 QStringLiteral(R"({"rules":[{"stderr":"%1","exit":1}]})").arg(flood));
    composeFor("gemini");
    ASSERT_TRUE(store.start());
    ASSERT_TRUE(waitForEnd());
    const QString written = QString(flood).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    EXPECT_EQ(store.launchState(), State::failed(1, written.right(2000).trimmed()));
}

TEST_F(HandoffLaunchStore, DiscardStopsAHungAgentAndStartWorksAgain) {
    AgentStandIn agents;
    store.setLauncher(std::make_shared<ProcessHandoffLauncher>());
    agents.rules(QStringLiteral("claude"),
                 QStringLiteral(R"({"rules":[{"ready":"running","hang":true}]})"));
    composeFor("claude-code");
    const QString armour = QString::fromStdString(store.draft()->armored);
    ASSERT_TRUE(store.start());
    // The running state is set as soon as the launch begins; waiting for the signal makes sure the
    // agent itself is up before its arguments are counted.
    ASSERT_TRUE(testsupport::waitUntil([&] { return agents.exists(QStringLiteral("running")); }));
    EXPECT_EQ(store.launchState(), State::running());
    // env replaces itself with the agent instead of staying as its parent, so a single process
    // carries the armour.
    EXPECT_EQ(processesWith(armour), 1);
    store.discard();
    // The state is idle at once, while the process needs a moment to end; that is why the next
    // check waits.
    EXPECT_EQ(store.launchState(), State::idle());
    ASSERT_TRUE(testsupport::waitUntil([&] { return processesWith(armour) == 0; }));

    agents.rules(QStringLiteral("claude"), QStringLiteral(R"({"rules":[{"exit":0}]})"));
    // Discard dropped the draft, so a new compose has to come before the second start.
    composeFor("claude-code");
    ASSERT_TRUE(store.start());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !store.launchState().isBusy(); }));
    EXPECT_EQ(store.launchState(), State::completed());
}

TEST_F(HandoffLaunchStore, AWordNotOnTheSearchPathFailsWithEnvsComplaint) {
    testsupport::TempDir emptyBin;
    // The search path belongs to the whole process, so the old value is kept for putting back
    // after the launch has ended.
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(emptyBin.path().string()));
    store.setLauncher(std::make_shared<ProcessHandoffLauncher>());
    composeFor("claude-code");
    // The start succeeds because env is named by its full path and does run; the missing word
    // shows up later, as the exit of env.
    ASSERT_TRUE(store.start());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !store.launchState().isBusy(); }));
    qputenv("PATH", saved);
    EXPECT_EQ(store.launchState().kind, State::Kind::failed);
    // 127 is the status env uses when the command is not found. It arrives as an ordinary exit,
    // unlike a launcher's refusal, which carries no status.
    EXPECT_EQ(store.launchState().exitStatus, 127);
    EXPECT_TRUE(store.launchState().reason.contains(QStringLiteral("claude")))
        << store.launchState().reason.toStdString();
}
