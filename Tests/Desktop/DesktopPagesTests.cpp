/*
 * Exercises the desktop pages as real widgets and reads back what they display: text, row keys,
 * captions and visibility. All tests but the last build a Rig, which supplies the feed, history,
 * policy and key stores that the pages read. A test puts state into those stores, shows a page at
 * a fixed size, then checks it. Order matters: some pages load on first show, so data recorded
 * later is seen only after a reload, a refresh or a new page.
 */
#include "Desktop/DesktopWindowRig.h"

#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Desktop/AgentsDesktopPage.h"
#include "Overbrow/Desktop/AwayDigestPage.h"
#include "Overbrow/Desktop/BriefingDigestPage.h"
#include "Overbrow/Desktop/ConnectionsStatusPage.h"
#include "Overbrow/Desktop/DesktopGapPages.h"
#include "Overbrow/Desktop/ModelsStatusPage.h"
#include "Overbrow/Desktop/SessionsPage.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookInstallWriter.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/FlatAgentsRow.h"
#include "Overbrow/Tabs/Agents/HookInstallerPanel.h"

#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace overbrow;
using desktopwindowtest::Rig;
using desktopwindowtest::shows;
using desktopwindowtest::texts;
using tarnwick::HookEventKind;

namespace {

// Agent, pid and tty together identify a session. The pages join them into a row key, so beta
// becomes "codex|42|ttys042" in the checks below.
const intaketest::FrameFields alpha{"claude-code", 41, "ttys041"};
const intaketest::FrameFields beta{"codex", 42, "ttys042"};

// The seconds are added to the past moment, so a negative value goes further back: daysAgo(0,
// -7200) is two hours ago. A day is a flat 24 hours, and the clock is read again on each call.
IntakeTime daysAgo(int days, int seconds = 0) {
    return std::chrono::system_clock::now() - std::chrono::hours(24 * days) +
           std::chrono::seconds(seconds);
}

// Each entry gets a fresh UUID, so two calls with equal arguments still make separate entries.
// Without a tty the name is built from the pid: pid 77 gives "tty77" and so the key "pi|77|tty77".
// Pass the tty when the entry must share its key with a session sent through the feed.
void recordHistory(HistoryStore &history, const std::string &agent, std::uint32_t pid,
                   HookEventKind kind, std::optional<HistoryOutcome> outcome, IntakeTime at,
                   std::optional<std::string> tty = std::nullopt) {
    history.record(HistoryEntry::make(
        QUuid::createUuid(), at, agent, pid, tty ? *tty : "tty" + std::to_string(pid), std::nullopt,
        kind, "Bash", "ls", std::move(outcome), std::nullopt, std::nullopt, std::nullopt));
}

} // namespace

TEST(AgentsDesktopPage, FollowsTheSinkState) {
    // The sink must not be listening yet, because the first half checks the idle page and starts
    // the sink only afterwards.
    Rig rig(Rig::Options{.listening = false});
    AgentsDesktopPage page(rig.stores());
    desktopwindowtest::showAt(&page, {900, 900});
    // Idle: the off line, the chip, no rows; the caption counts nothing.
    EXPECT_TRUE(shows(&page, QStringLiteral(u"The hook sink is off — nothing is being collected. "
                                            u"Turn it on from the notch's Agents tab.")));
    // isVisibleTo asks whether the widget would show if the page did, so these checks do not
    // depend on the window really being on screen.
    EXPECT_TRUE(page.sinkChip()->isVisibleTo(&page));
    EXPECT_TRUE(page.sinkChipHelp().contains(QStringLiteral(u"off — nothing is being collected")));
    EXPECT_EQ(page.caption()->accessibleName(), "0 agents: ");
    EXPECT_FALSE(page.sessionRows()->isVisibleTo(&page));
    EXPECT_FALSE(page.notchPill()->isVisibleTo(&page));

    // Listening with nothing reported: the empty state names the full socket path.
    rig.feed().startSink();
    // The sink was started after the page had been drawn, so the page is told to read the state
    // again before the chip is checked.
    page.refreshNow();
    EXPECT_FALSE(page.sinkChip()->isVisibleTo(&page));
    const QStringList shown = texts(&page);
    EXPECT_TRUE(shown.contains("No agent sessions yet"));
    // The path sits inside a longer sentence, hence the search by part. The closing bracket and
    // comma are included so that a path cut short at its end would not match.
    EXPECT_TRUE(std::ranges::any_of(shown, [&](const QString &t) {
        return t.contains(QStringLiteral("(socket: ") + QString::fromStdString(rig.socketPath) +
                          QStringLiteral("), "));
    }));
}

// The page's installer: a row for each agent with its status line; a press installs or
// removes and says what it did under the rows.
TEST(AgentsDesktopPage, InstallsAndRemovesTheHooksOfEachAgent) {
    Rig rig;
    AgentsDesktopPage page(rig.stores());
    const auto program = rig.dir.write("bin/overbrow-hook", "#!/bin/sh\ncat >/dev/null\n");
    // A written file has no execute permission by default; this grants the owner read, write and
    // execute, and takes away whatever the group and others had.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // The installer is given this stand-alone script in the rig's directory before any button is
    // pressed, so the clicks below work with that program.
    page.installer().setHookProgram(program.string());
    desktopwindowtest::showAt(&page, {900, 1400});
    HookInstallerPanel *panel = page.installerPanel();
    EXPECT_TRUE(shows(&page, "HOOK INSTALLER"));
    const NotchHookInstaller &hooks = rig.store->hookInstaller();
    // Reads the status afresh on each call, so the comparison after a click is between the page's
    // text and the state of the hooks at that moment, not one remembered from before.
    const auto statusLine = [&](HookAgentKind kind) {
        return QString::fromStdString(hooks.readStatus(kind).summary());
    };
    EXPECT_TRUE(statusLine(HookAgentKind::codex).startsWith(QStringLiteral(u"script ✗")));
    EXPECT_TRUE(shows(&page, statusLine(HookAgentKind::codex)));
    EXPECT_FALSE(panel->outcome()->isVisibleTo(&page));

    panel->installButton(HookAgentKind::claudeCode)->click();
    EXPECT_TRUE(hooks.readStatus(HookAgentKind::claudeCode).entriesPresent);
    // Installing for one agent must leave the other agent's entries alone.
    EXPECT_FALSE(hooks.readStatus(HookAgentKind::codex).entriesPresent);
    ASSERT_TRUE(panel->outcome()->isVisibleTo(&page));
    EXPECT_TRUE(panel->outcome()->fullText().startsWith("Installed the hooks for Claude Code."));
    EXPECT_TRUE(shows(&page, statusLine(HookAgentKind::claudeCode)));
    EXPECT_TRUE(statusLine(HookAgentKind::claudeCode)
                    .startsWith(QStringLiteral(u"script ✓ · our entries ✓")));
    desktopwindowtest::shoot(&page, QStringLiteral("desktop-agents-installer"));

    // Nothing was ever installed for Codex here, so this press takes the nothing-to-remove path.
    // It runs while the Claude Code hooks are still in place, and the outcome line must change
    // from the install message to this one.
    panel->removeButton(HookAgentKind::codex)->click();
    EXPECT_EQ(panel->outcome()->fullText(),
              QString::fromStdString(HookInstallCopy::nothingToRemove(HookAgentKind::codex)));
    panel->removeButton(HookAgentKind::claudeCode)->click();
    EXPECT_FALSE(hooks.readStatus(HookAgentKind::claudeCode).entriesPresent);
    // Removal has to take away the script as well as the entries.
    EXPECT_FALSE(hooks.readStatus(HookAgentKind::claudeCode).scriptPresent);
}

TEST(AgentsDesktopPage, LiveRowsFilterEventsAndPersisted) {
    Rig rig;
    // A session in the history that the ring no longer holds.
    rig.history.load(7, std::chrono::system_clock::now());
    recordHistory(rig.history, "pi", 77, HookEventKind::stop, std::nullopt, daysAgo(1));
    // The three sessions are set up to land in one state each: a submitted prompt reads as
    // working, a stop as done, and a held command as waiting on the user. The pi session exists
    // only in the history and is not counted in the caption.
    ASSERT_TRUE(rig.send(intaketest::eventNamed("UserPromptSubmit"), alpha));
    ASSERT_TRUE(rig.send(intaketest::eventNamed("Stop"), beta));
    auto held = rig.hold("git push", {"claude-code", 43, "ttys043"});
    ASSERT_TRUE(held);
    AgentsDesktopPage page(rig.stores());
    desktopwindowtest::showAt(&page, {900, 1400});
    page.refreshNow();
    EXPECT_EQ(page.caption()->accessibleName(), "3 agents: 1 working, 1 waiting on you, 1 done");
    EXPECT_EQ(page.sessionRows()->keys().size(), 3);
    // Only the held session's row carries a record.
    int withRecord = 0;
    // The bool adds 0 or 1 for each session, so the total is the number of sessions with a held
    // request.
    for (const RegistrySession &session : rig.feed().registrySessionsNow())
        withRecord += page.heldRequest(session).has_value();
    EXPECT_EQ(withRecord, 1);
    // A filter that matches nothing says so; the counts stay.
    page.setFilter(AgentsPageModel::AgentFilter::done);
    // Codex is the one left because its last event was a Stop.
    EXPECT_EQ(page.sessionRows()->keys(), (QStringList{"codex|42|ttys042"}));
    page.setFilter(AgentsPageModel::AgentFilter::waiting);
    EXPECT_EQ(page.sessionRows()->keys(), (QStringList{"claude-code|43|ttys043"}));
    // One row is showing now, yet the caption still counts all three sessions: the filter narrows
    // the rows, not the totals.
    EXPECT_EQ(page.caption()->accessibleName(), "3 agents: 1 working, 1 waiting on you, 1 done");
    // The persisted session, and the last row of each list has no separator.
    EXPECT_EQ(page.persistedRows()->keys(), (QStringList{"pi|77|tty77"}));
    // The cast is unchecked and relies on the persisted list being built from FlatAgentsRow
    // widgets.
    auto *last = static_cast<FlatAgentsRow *>(page.persistedRows()->widgets().back());
    EXPECT_FALSE(last->showsSeparator());
    // One entry each for the prompt, the stop and the held command.
    EXPECT_EQ(page.events()->keys().size(), 3);
    desktopwindowtest::shoot(&page, QStringLiteral("desktop-agents-page"));

    // The ring shows its newest 20 entries.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(rig.send(intaketest::eventNamed("Notification"), alpha));
    page.refreshNow();
    EXPECT_EQ(page.events()->keys().size(), 20);
    // The feed keeps its newest event at the back while the page lists it first, so the front key
    // is compared with the back of the ring.
    EXPECT_EQ(page.events()->keys().front(),
              rig.feed().events().back().id.toString(QUuid::WithoutBraces));
}

TEST(SessionsPage, RowsFromTheHistoryWithFeedRingLiveness) {
    Rig rig;
    // Building the page does not load it; the first show does. Once loaded with nothing to list,
    // the empty state takes the place of the header.
    SessionsPage empty(rig.stores());
    // Before its first load: the header and no rows, no empty state.
    EXPECT_TRUE(shows(&empty, "SESSIONS"));
    EXPECT_FALSE(shows(&empty, "No recorded sessions in the last 7 days"));
    desktopwindowtest::showAt(&empty, {800, 600});
    EXPECT_TRUE(empty.didLoad());
    EXPECT_TRUE(shows(&empty, "No recorded sessions in the last 7 days"));
    EXPECT_FALSE(shows(&empty, "SESSIONS"));

    recordHistory(rig.history, "pi", 51, HookEventKind::stop, std::nullopt, daysAgo(0, -7200));
    // The tty is given here so the key equals alpha's. The default would be "tty41", which would
    // not match the event sent next, and the session would read as past.
    recordHistory(rig.history, "claude-code", 41, HookEventKind::preToolUse, std::nullopt,
                  daysAgo(3), "ttys041");
    ASSERT_TRUE(rig.send(intaketest::eventNamed("UserPromptSubmit"), alpha));
    // A second page is made because the first one has already done its load, before these entries
    // existed.
    SessionsPage page(rig.stores());
    desktopwindowtest::showAt(&page, {800, 600});
    QStringList lines;
    for (const auto &row : page.rows())
        lines << row.id() + QStringLiteral(" ") + row.statusLine;
    // The session whose key is in the ring is live; the other reads as past.
    ASSERT_EQ(lines.size(), 2);
    // The entry in the history is three days old, but the prompt just sent decides the status. The
    // check uses contains, so the order of the rows is left open; the joined lines are printed on
    // failure.
    EXPECT_TRUE(
        lines.contains(QStringLiteral(u"claude-code|41|ttys041 RUNNING · WORKING IN ITS TERMINAL")))
        << lines.join(" / ").toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(u"pi|51|tty51 DONE · 2h ago")))
        << lines.join(" / ").toStdString();
    EXPECT_FALSE(page.replayPill()->isVisibleTo(&page));
    // A row opens the session in the notch.
    page.rowViews().front()->tap();
    EXPECT_EQ(rig.store->pendingTabRequest(), NotchTab::agents);
    EXPECT_TRUE(rig.store->sessionDetail().has_value());
}

TEST(BriefingDigestPage, DigestBucketsAndHeldApprovals) {
    Rig rig;
    BriefingDigestPage page(rig.stores());
    // Before the first reload only the heading and the explanation.
    EXPECT_FALSE(shows(&page, "Nothing recorded in the last 7 days"));
    desktopwindowtest::showAt(&page, {800, 700});
    EXPECT_TRUE(shows(&page, "Nothing recorded in the last 7 days"));

    // Two held requests and no history: only the waiting line, no buckets, both requests.
    auto first = rig.hold("git push", alpha);
    auto second = rig.hold("make", beta);
    ASSERT_TRUE(first && second);
    // No reload is called: the page is already open and has to pick up the two requests by itself,
    // so the test polls until the line appears.
    ASSERT_TRUE(testsupport::waitUntil([&] { return shows(&page, "2 approvals waiting on you"); }));
    EXPECT_FALSE(shows(&page, "NEEDS YOU"));
    EXPECT_TRUE(shows(&page, "HELD APPROVALS"));
    const QStringList shown = texts(&page);
    // The text goes on with a time that differs on each run, so only its start is matched.
    EXPECT_TRUE(std::ranges::any_of(shown, [](const QString &t) {
        return t.startsWith(QStringLiteral(u"Tool Bash · waiting since "));
    }));

    // The history read on the next visit.
    recordHistory(rig.history, "pi", 61, HookEventKind::stop,
                  HistoryOutcome::of(HistoryOutcome::Kind::denied), daysAgo(1));
    recordHistory(rig.history, "pi", 62, HookEventKind::stop,
                  HistoryOutcome::of(HistoryOutcome::Kind::appQuit), daysAgo(1));
    page.reload();
    const QStringList after = texts(&page);
    // Two pids make two sessions, but the decisions line counts just the denial; the appQuit
    // outcome adds nothing to it.
    EXPECT_TRUE(after.contains("2 agent sessions ran"));
    EXPECT_TRUE(after.contains("Decisions: 1 denied"));
    EXPECT_TRUE(after.contains("WENT WRONG"));
    EXPECT_TRUE(after.contains("FINISHED"));
    EXPECT_FALSE(after.contains("NEEDS YOU"));
    desktopwindowtest::shoot(&page, QStringLiteral("desktop-briefing"));
}

TEST(AwayDigestPage, BucketsOrTheEmptyState) {
    Rig rig;
    AwayDigestPage page(&rig.history, &rig.receipts);
    EXPECT_FALSE(shows(&page, "Nothing recorded yet"));
    desktopwindowtest::showAt(&page, {700, 500});
    EXPECT_TRUE(shows(&page, "Nothing recorded yet"));
    // A tool call with no stop after it is what produces "Still running", and the page shows the
    // FINISHED heading along with it. The reload is needed because the page was already loaded
    // while the history was empty.
    recordHistory(rig.history, "pi", 71, HookEventKind::preToolUse, std::nullopt, daysAgo(0));
    page.reload();
    EXPECT_TRUE(shows(&page, "FINISHED"));
    EXPECT_TRUE(shows(&page, "Still running"));
    EXPECT_FALSE(shows(&page, "WENT WRONG"));
    desktopwindowtest::shoot(&page, QStringLiteral("desktop-away-digest"));
}

TEST(ProviderStatusPages, ModelsAndConnections) {
    Rig rig;
    // The ending of this key is searched for in the page text further down, so change both
    // together or that check proves nothing.
    rig.keys.put(AssistantProviderID::openai, QStringLiteral("sk-never-shown"));
    ModelsStatusPage models(rig.stores());
    desktopwindowtest::showAt(&models, {800, 900});
    // Guards the front() call below, which is undefined on an empty list. The key check then
    // relies on the provider whose key was stored being the first status.
    ASSERT_FALSE(models.statuses().empty());
    EXPECT_TRUE(models.statuses().front().keyPresent);
    ConnectionsStatusPage connections(rig.stores());
    desktopwindowtest::showAt(&connections, {800, 1200});
    QStringList shown = texts(&connections);
    EXPECT_TRUE(
        shown.contains("API key: stored in this computer's keyring (value never displayed)."));
    // Both key lines must appear, since a key was put in for one provider and others have none.
    EXPECT_TRUE(shown.contains("API key: not set."));
    EXPECT_FALSE(
        std::ranges::any_of(shown, [](const QString &t) { return t.contains("never-shown"); }));
    // This page uses the short form of the socket path, unlike the empty state of the agents page,
    // which spells it out in full.
    EXPECT_TRUE(
        shown.contains("listening on " + QString::fromStdString(rig.feed().shortSocketPath())));
    EXPECT_EQ(connections.policyLines(),
              (QStringList{"Source: starter policy.",
                           "Local policy.json or the starter policy. Not a team policy."}));
    EXPECT_TRUE(shown.contains("No packs"));
    EXPECT_TRUE(rig.transport->exchanges.isEmpty()); // nothing went over the network
    desktopwindowtest::shoot(&connections, QStringLiteral("desktop-connections-page"));
    desktopwindowtest::shoot(&models, QStringLiteral("desktop-models-page"));

    // An invalid policy file adds the loader's message.
    QFile file(QString::fromStdString(rig.policy.policyURL().string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"version\": \"nope\"}");
    // Closing writes the buffered text to disk, so it must come before the reload that reads the
    // file.
    file.close();
    connections.reload();
    // The two usual lines stay and the loader's message is added after them, which is why the last
    // line is the one examined.
    ASSERT_EQ(connections.policyLines().size(), 3);
    EXPECT_TRUE(connections.policyLines().last().startsWith(
        QStringLiteral(u"policy.json failed validation — showing the starter policy instead: ")));

    // Calls the formatter directly for states the rig's listening sink is not in. The second
    // argument can be empty because none of these three texts uses it.
    EXPECT_EQ(ConnectionsStatusPage::sinkLine(HookSinkState::idle(), {}), "off");
    EXPECT_EQ(ConnectionsStatusPage::sinkLine(HookSinkState::stopped(), {}), "stopped");
    EXPECT_EQ(ConnectionsStatusPage::sinkLine(HookSinkState::failed("no room"), {}),
              "FAILED: no room");
}

TEST(GapPages, InboxModelsConnections) {
    // The page asks the lambda for the time, and the lambda reads this variable by reference.
    // Changing it moves the page's clock, and it is declared first so that it outlives the page.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);
    InboxPage inbox([&] { return now; });
    desktopwindowtest::showAt(&inbox, {600, 500});
    EXPECT_TRUE(shows(&inbox, "Nothing waiting"));
    // A draft of nothing but white space adds no item and is left in the field as typed.
    inbox.draftField()->setText(QStringLiteral("   \n"));
    inbox.add();
    EXPECT_TRUE(inbox.items().empty());
    EXPECT_EQ(inbox.draftField()->text(), "   \n");
    inbox.draftField()->setText(QStringLiteral("  review the diff "));
    inbox.add();
    ASSERT_EQ(inbox.items().size(), 1u);
    // The title is trimmed at both ends, and a successful add clears the field.
    EXPECT_EQ(inbox.items()[0].title, "review the diff");
    EXPECT_EQ(inbox.draftField()->text(), "");
    EXPECT_TRUE(shows(&inbox, "review the diff"));
    inbox.snooze(inbox.items()[0].id);
    EXPECT_TRUE(shows(&inbox, "Nothing waiting"));
    // Moving the clock an hour on ends the snooze, but the page learns of it only when redraw
    // makes it read the time again.
    now = now.addSecs(3600);
    inbox.redraw();
    EXPECT_TRUE(shows(&inbox, "review the diff"));

    ModelsPage models;
    QStringList slotLines;
    for (const ModelSlot &slot : models.modelSlots())
        slotLines << slot.name + QStringLiteral(": ") + slot.reason;
    EXPECT_EQ(slotLines, (QStringList{"Chat: No model provider is configured",
                                      "Fast: No model provider is configured",
                                      "Reasoning: No model provider is configured"}));

    // The directory is empty, so there is no policy.json and the page ends up on the starter
    // policy.
    testsupport::TempDir dir;
    LocalPolicyStore policy(dir.path());
    ConnectionsPage connections(&policy);
    // Before the first show the summary holds a general label; showing the page replaces it with
    // the source of the policy.
    EXPECT_EQ(connections.summary().policyLabel, "Local policy");
    desktopwindowtest::showAt(&connections, {600, 500});
    EXPECT_EQ(connections.summary().policyLabel, "Source: starter policy.");
    EXPECT_TRUE(shows(&connections, "Packs 0"));
    EXPECT_TRUE(shows(&connections, "No packs"));
}
