// The Agents tab's page over a notch store of its own: which page shows for the sink and the
// sessions, the feed source and its stored choice, focus requests, the session detail and the
// return to its row, the header, hand-offs, filters, the first-run card, and pictures of each
// state.

#include "Tabs/AgentsTestSupport.h"

#include "Awareness/AwarenessShots.h"
#include "Support/TempHome.h"

#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Design/TabModePreference.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Platform/ReduceMotion.h"
#include "Overbrow/Stores/LiveConnectionState.h"
#include "Overbrow/Tabs/Agents/AgentActivityLine.h"
#include "Overbrow/Tabs/Agents/AgentSessionRow.h"
#include "Overbrow/Tabs/Agents/AgentsHandoff.h"
#include "Overbrow/Tabs/Agents/AgentsHeader.h"
#include "Overbrow/Tabs/Agents/AgentsLiveStates.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/AgentsSessionLists.h"
#include "Overbrow/Tabs/Agents/FlatAgentsRow.h"
#include "Overbrow/Tabs/Agents/HookInstallerPanel.h"
#include "Overbrow/Tabs/Agents/LimitOfferCard.h"
#include "Overbrow/Tabs/Agents/LiveAskBarSection.h"
#include "Overbrow/Tabs/Agents/LiveHookRow.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include <QFile>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace agentstest;
using tarnwick::JSONValue;
namespace fs = std::filesystem;

namespace {

// Two sessions that differ in agent, process and terminal. Several tests change just the pid of
// one of them to get a key that must not match.
const RegistrySessionKey kClaude{"claude-code", 4102, "ttys002"};
const RegistrySessionKey kCodex{"codex", 4103, "ttys003"};

// The page in a scroll area, as the panel holds it.
struct Shown {
    // Held by reference, so a test has to declare its rig before the Shown that uses it.
    PageRig &rig;
    QScrollArea area;
    AgentsView *view;
    explicit Shown(PageRig &r) : rig(r), view(new AgentsView(r.stores())) {
        area.setWidgetResizable(true);
        // The scroll area takes ownership of the view here, so nothing else deletes it. setWidget
        // also turns on the widget's background fill, which is why the fill is switched off after
        // this call and not before.
        area.setWidget(view);
        // The panel shows the page on its own ground, not on a filled scroll area.
        view->setAutoFillBackground(false);
        area.resize(560, 900);
        area.show();
        settle();
    }
    // settle runs on both sides of the refresh, so that work already queued and work the refresh
    // sets off are both done when the checks read the page.
    void refresh() {
        settle();
        view->refreshNow();
        settle();
    }
    // Gathers the words of the visible labels, chips and buttons, so that a test can look for a
    // text without knowing which widget shows it. It refreshes the page first, so widgets fetched
    // before the call may have been replaced after it.
    QStringList texts() {
        refresh();
        QStringList shown;
        for (QWidget *w : view->findChildren<QWidget *>()) {
            // isVisibleTo asks whether the widget would show if the view did, so parts of a hidden
            // page are skipped without regard to the window's own state.
            if (!w->isVisibleTo(view))
                continue;
            // The casts are tried in turn and the first that fits gives the text, so a widget adds
            // one entry at most even if it would fit a later cast too.
            if (auto *l = qobject_cast<LookLabel *>(w))
                shown << l->text();
            else if (auto *s = qobject_cast<SelectableLabel *>(w))
                shown << s->fullText();
            else if (auto *c = qobject_cast<StateChip *>(w))
                shown << c->text();
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                shown << b->text();
        }
        return shown;
    }
    void shot(const QString &name) {
        refresh();
        agentstest::saveShot(view, name);
    }
};

// Takes one page from no sink to a listening one to live sessions. Each step builds on the one
// before, and the refresh after a change is what the checks rely on.
TEST(AgentsPage, ThePageFollowsTheSinkAndTheSessions) {
    PageRig rig;
    Shown page(rig);
    EXPECT_EQ(page.view->snapshot().livePage, AgentsLivePage::sinkOff);
    EXPECT_TRUE(page.texts().contains(QStringLiteral("Connect your agents")));
    page.shot(QStringLiteral("agents-page-sink-off"));

    ASSERT_TRUE(rig.listen());
    page.refresh();
    EXPECT_EQ(page.view->snapshot().livePage, AgentsLivePage::listeningNoAgent);
    EXPECT_TRUE(page.texts().contains(QStringLiteral(u"Listening — no agent connected yet")));
    page.shot(QStringLiteral("agents-page-listening-no-agent"));

    // The prompt leaves the first session working and the stop leaves the second finished. Their
    // keys differ, so they make two rows.
    rig.event(kClaude, "UserPromptSubmit");
    rig.event(kCodex, "Stop");
    page.refresh();
    EXPECT_EQ(page.view->snapshot().livePage, AgentsLivePage::sessions);
    const QStringList texts = page.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("SESSIONS")));
    EXPECT_TRUE(texts.contains(QStringLiteral("EVENTS")));
    EXPECT_EQ(page.view->sessionRows()->rows().size(), 2);
    page.shot(QStringLiteral("agents-page-live"));
}

} // namespace

namespace {

using AgentsPageModel::AgentFilter;
using AgentsPageModel::FeedSource;
using State = RegistrySession::State;
using tarnwick::HookEventKind;

// Sets just the flag that the choice of page depends on; the other fields keep their defaults.
HookInstallStatus withEntries(bool present) {
    HookInstallStatus status;
    status.entriesPresent = present;
    return status;
}

// The page is worked out from plain values, without a socket or a window. A sink that failed or
// stopped wins over sessions, and sessions win over missing hooks. With no session, one agent that
// has its entries turns listeningNoAgent into needsYou.
TEST(AgentsSnapshot, TheLivePageFollowsTheSinkTheSessionsAndTheHooks) {
    const std::vector<HookFeedEntry> none;
    const std::vector<HookFeedEntry> one{entry(kClaude, HookEventKind::preToolUse, 10)};
    const std::vector<HookPendingRequest> held;
    struct Case {
        const char *name;
        HookSinkState sink;
        // A reference to one of the vectors above, which therefore have to be declared before the
        // table and outlive it.
        const std::vector<HookFeedEntry> &events;
        std::vector<HookInstallStatus> statuses;
        AgentsLivePage page;
    } cases[] = {
        {"failed, with sessions",
         HookSinkState::failed("bind: in use"),
         one,
         {},
         AgentsLivePage::sinkDown},
        {"idle", HookSinkState::idle(), none, {withEntries(true)}, AgentsLivePage::sinkOff},
        {"stopped", HookSinkState::stopped(), one, {}, AgentsLivePage::sinkOff},
        {"listening, nobody hooked up",
         HookSinkState::listening("/s"),
         none,
         {withEntries(false), withEntries(false)},
         AgentsLivePage::listeningNoAgent},
        {"listening, an agent hooked up",
         HookSinkState::listening("/s"),
         none,
         {withEntries(false), withEntries(true)},
         AgentsLivePage::needsYou},
        {"listening with a session, nobody hooked up",
         HookSinkState::listening("/s"),
         one,
         {},
         AgentsLivePage::sessions},
    };
    for (const Case &c : cases) {
        // The braces fill the input by position: events, held requests, sink, approval records,
        // hook statuses, source, filter, and a last part left empty. A new field in between would
        // shift the rest.
        const auto snapshot = AgentsTabSnapshot::make(
            {c.events, held, c.sink, {}, c.statuses, FeedSource::live, AgentFilter::all, {}});
        EXPECT_EQ(snapshot.livePage, c.page) << c.name;
    }
}

// Three sessions, each with its own mark: kClaude is held by a request, bare hit a limit and
// kCodex finished. The events are given oldest first and the rows come newest first, so the rows
// run in the reverse order of the list.
TEST(AgentsSnapshot, RowsCarryTheirHeldRecordOfferSeparatorAndEntrance) {
    const RegistrySessionKey bare{"pi", std::nullopt, std::nullopt};
    const std::string limit = R"({"message":"You've hit your rate limit"})";
    const std::vector<HookFeedEntry> events{
        entry(kCodex, HookEventKind::stop, 10),
        entry(bare, HookEventKind::notification, 20, {}, limit),
        entry(kClaude, HookEventKind::userPromptSubmit, 30),
    };
    // Agent, pid and terminal tie the request to its session, and the shared id ties it to its
    // record.
    HookPendingRequest request;
    request.id = QUuid::createUuid();
    request.agent = kClaude.agent;
    request.pid = kClaude.pid;
    request.tty = kClaude.tty;
    ApprovalRecord record;
    record.id = request.id;
    record.request = request;
    // A record of another process of the same agent is not the session's.
    ApprovalRecord other = record;
    // Only the id and the pid differ from the right record, and this one is passed first, so
    // taking the first record of the same agent would fail the test.
    other.id = QUuid::createUuid();
    other.request.pid = 1;
    // Everything but the filter is the same in each call, so a difference between two results
    // comes from the filter alone.
    const auto make = [&](AgentFilter filter) {
        return AgentsTabSnapshot::make({events,
                                        {request},
                                        HookSinkState::listening("/s"),
                                        {other, record},
                                        {},
                                        FeedSource::live,
                                        filter,
                                        {}});
    };
    const AgentsTabSnapshot all = make(AgentFilter::all);
    ASSERT_EQ(all.rows.size(), 3u);
    // Latest activity first: claude (waiting on its held request), pi, codex.
    EXPECT_EQ(all.rows[0].session.key, kClaude);
    EXPECT_EQ(all.rows[0].session.state, State::waitingApproval);
    EXPECT_EQ(all.rows[0].held->id, record.id);
    EXPECT_TRUE(all.rows[0].pending);
    EXPECT_FALSE(all.rows[0].offer);
    EXPECT_EQ(all.rows[1].offer->kind, HookLimitKind::rateLimit);
    // pending covers both a held request and a limit offer, so the first two rows have it and the
    // finished one does not.
    EXPECT_TRUE(all.rows[1].pending);
    EXPECT_FALSE(all.rows[2].pending);
    // A separator stands below a row that has another after it: three rows give true, true, false,
    // and the single row of the filtered list gives false.
    EXPECT_EQ((std::vector<bool>{all.rows[0].showsSeparator, all.rows[1].showsSeparator,
                                 all.rows[2].showsSeparator}),
              (std::vector<bool>{true, true, false}));
    // The session with the limit notice still counts as working, so each of the three states
    // occurs once and each count is 1.
    EXPECT_EQ(all.summaryStates,
              (std::vector<State>{State::waitingApproval, State::working, State::finished}));
    EXPECT_EQ(all.working, 1);
    EXPECT_EQ(all.waiting, 1);
    EXPECT_EQ(all.finished, 1);

    // A filter keeps the counts and the entrance position in the whole list.
    const AgentsTabSnapshot done = make(AgentFilter::done);
    ASSERT_EQ(done.rows.size(), 1u);
    EXPECT_EQ(done.rows[0].session.key, kCodex);
    // The finished session is third in the whole list, so its index stays 2 although it is the
    // only row shown.
    EXPECT_EQ(done.rows[0].staggerIndex, 2);
    EXPECT_FALSE(done.rows[0].showsSeparator);
    EXPECT_EQ(done.summaryStates.size(), 3u);
    // The size is tested first, so that rows[0] is read only when there is a row.
    EXPECT_TRUE(make(AgentFilter::working).rows.size() == 1 &&
                make(AgentFilter::working).rows[0].session.key == bare);

    // The demonstration feed counts its fixture: running green, the other done.
    const auto demo = AgentsTabSnapshot::make({events,
                                               {request},
                                               HookSinkState::listening("/s"),
                                               {record},
                                               {},
                                               FeedSource::demo,
                                               AgentFilter::all,
                                               {}});
    // The live events and the held request are passed in again but have no effect: the two states
    // come from the fixture, not from the three sessions, and there are no live rows.
    EXPECT_EQ(demo.summaryStates, (std::vector<State>{State::working, State::finished}));
    EXPECT_TRUE(demo.rows.empty());
}

TEST(AgentsHandoff, TheCandidateIsTheFirstFinishedOrLimitHitSession) {
    // Only the key and the state vary. The times are all zero and the kind is stop even for a
    // working session, so the state and the events of a case decide its outcome.
    const auto session = [](const RegistrySessionKey &key, State state) {
        return RegistrySession::make(key, state, at(0), HookEventKind::stop, std::nullopt, at(0),
                                     std::nullopt, std::nullopt, true);
    };
    const RegistrySessionKey third{"pi", 9, "ttys9"};
    // A full context counts as a limit, while the word context alone does not. Where one session
    // finished and another hit a limit, the finished one stands first in the list and is taken.
    // The last case matches in agent and terminal but has pid 1, so its limit belongs to another
    // session.
    struct Case {
        const char *name;
        std::vector<RegistrySession> sessions;
        std::vector<HookFeedEntry> events;
        std::optional<RegistrySessionKey> candidate;
    } cases[] = {
        {"no sessions", {}, {}, std::nullopt},
        {"working, then finished",
         {session(kClaude, State::working), session(kCodex, State::finished)},
         {entry(kClaude, HookEventKind::preToolUse, 1, "ls")},
         kCodex},
        {"a full context",
         {session(kClaude, State::working)},
         {entry(kClaude, HookEventKind::notification, 1, "Context window is FULL")},
         kClaude},
        {"context alone is no limit",
         {session(kClaude, State::working)},
         {entry(kClaude, HookEventKind::notification, 1, "context loaded")},
         std::nullopt},
        {"an earlier finished session wins over a later usage limit",
         {session(kCodex, State::finished), session(third, State::working)},
         {entry(third, HookEventKind::notification, 1, "usage limit reached")},
         kCodex},
        {"another process's limit is not the session's",
         {session(kClaude, State::waitingApproval)},
         {entry({"claude-code", 1, "ttys002"}, HookEventKind::notification, 1, "rate limit")},
         std::nullopt},
    };
    for (const Case &c : cases) {
        const auto found = AgentsHandoff::candidate(c.sessions, c.events);
        // What was found is reduced to its key, so finding nothing and finding the wrong session
        // are caught by one comparison.
        EXPECT_EQ(found ? std::optional(found->key) : std::nullopt, c.candidate) << c.name;
    }
}

// One view goes through a hand-off that is refused, two that go through, and another refusal. A
// refusal sets lastError and leaves no tab request; success leaves a request for the handoff tab.
TEST(AgentsPage, HandingOffAsksForTheHandoffTabOrSaysWhyNot) {
    PageRig rig;
    AgentsView view(rig.stores());
    view.requestHandoffCompose();
    EXPECT_EQ(rig.handoffs.lastError(),
              std::optional(QStringLiteral("No finished or limit-hit session to hand off yet")));
    EXPECT_EQ(rig.store.pendingTabRequest(), std::nullopt);

    // This session is still working and shows no limit, so the finished one after it is the one
    // composed.
    rig.event(kClaude, "UserPromptSubmit");
    rig.event(kCodex, "Stop");
    view.requestHandoffCompose();
    ASSERT_TRUE(rig.compose.pendingRequest());
    EXPECT_EQ(rig.compose.pendingRequest()->session.key, kCodex);
    EXPECT_EQ(rig.store.pendingTabRequest(), std::optional(NotchTab::handoff));
    EXPECT_EQ(rig.handoffs.lastError(), std::nullopt) << "a hand-off that went through clears it";

    // A card's hand-off works for a working session too, and asks the notch to open.
    int opened = 0;
    rig.store.registerNotchOpenHandler([&] { ++opened; });
    // Takes the tab request that the hand-off above left, so that a later check sees only what the
    // next call makes. The same is done again before the refused one.
    rig.store.takeNotchTabRequest();
    // The sessions come newest first, so back is the working one whose event came first, and front
    // is the finished one.
    view.openHandoffTab(rig.feed().registrySessionsNow().back());
    EXPECT_EQ(rig.compose.pendingRequest()->session.key, kClaude);
    EXPECT_EQ(opened, 1);
    // A session whose rows left the ring has nothing to hand off.
    RegistrySession gone = rig.feed().registrySessionsNow().front();
    // Agent and terminal still match, but with another pid the key fits no row in the feed. The
    // refusal leaves the count of openings at 1.
    gone.key.pid = 1;
    rig.store.takeNotchTabRequest();
    view.openHandoffTab(gone);
    EXPECT_EQ(rig.handoffs.lastError(),
              std::optional(QStringLiteral("No events recorded for that session yet")));
    EXPECT_EQ(rig.store.pendingTabRequest(), std::nullopt);
    EXPECT_EQ(opened, 1);
}

// The stored choice is read once, when the page first appears, and only the exact word demo
// selects the sample data. The capitalised word acts like none and stays stored as it was, so
// restoring does not write.
TEST(AgentsPage, TheFeedSourceIsRestoredOnceAndStored) {
    const QString key = QStringLiteral("tarnwick.shell.agents.mode");
    struct Case {
        std::optional<QString> stored;
        FeedSource source;
        std::optional<QString> after;
    } cases[] = {
        {std::nullopt, FeedSource::live, std::nullopt},
        {QStringLiteral("Demo"), FeedSource::live, QStringLiteral("Demo")},
        {QStringLiteral("demo"), FeedSource::demo, QStringLiteral("demo")},
    };
    for (const Case &c : cases) {
        PageRig rig;
        if (c.stored)
            rig.defaults.setString(key, *c.stored);
        // Starts from a tab that is neither result, so that both outcomes show as a change: the
        // sample source replaces it with agents, and the live one clears it.
        rig.store.setDemoVisibleTab(NotchTab::policy);
        // Declared outside the inner block because the handler refers to it for as long as the
        // page lives.
        int changes = 0;
        {
            Shown page(rig);
            // Connected once the page has appeared, so the count covers the second appearance and
            // what follows it.
            QObject::connect(page.view, &AgentsView::sourceChanged, [&] { ++changes; });
            EXPECT_EQ(page.view->source(), c.source) << c.stored.value_or("none").toStdString();
            EXPECT_EQ(rig.defaults.stringValue(key), c.after);
            EXPECT_EQ(rig.store.demoVisibleTab(), c.source == FeedSource::demo
                                                      ? std::optional(NotchTab::agents)
                                                      : std::nullopt);
            // A second appearance reads nothing again.
            page.area.hide();
            // The word is now stored in every case, so a second read when the page shows again
            // would turn the live cases to the sample source.
            rig.defaults.setString(key, QStringLiteral("demo"));
            page.area.show();
            settle();
            EXPECT_EQ(page.view->source(), c.source);
            EXPECT_TRUE(page.view->restoredSource());
        }
        EXPECT_EQ(changes, 0);
    }

    PageRig rig;
    Shown page(rig);
    // Choosing a source stores it and swaps the page together with its ask bar, and with the
    // sample source the header's source switch is visible.
    page.view->setSource(FeedSource::demo);
    EXPECT_EQ(rig.defaults.stringValue(key), std::optional(QStringLiteral("demo")));
    EXPECT_NE(page.view->demoPage(), nullptr);
    EXPECT_TRUE(page.view->header()->feedSourceGroup()->isVisibleTo(page.view));
    EXPECT_NE(page.view->demoAskBar(), nullptr);
    page.shot(QStringLiteral("agents-page-demo"));
    // Choosing the same source again reports no change.
    int changes = 0;
    // Connected after the switch to the sample source, so only the repeated choice could be
    // counted.
    QObject::connect(page.view, &AgentsView::sourceChanged, [&] { ++changes; });
    page.view->setSource(FeedSource::demo);
    EXPECT_EQ(changes, 0);
    // An explicit choice of live is written down, whereas a restore that ended on live left an
    // absent value absent.
    page.view->setSource(FeedSource::live);
    EXPECT_EQ(rig.store.demoVisibleTab(), std::nullopt);
    EXPECT_EQ(rig.defaults.stringValue(key), std::optional(QStringLiteral("live")));
    EXPECT_NE(page.view->liveAskBar(), nullptr);
}

// Consumed means cleared from the store. That happens to an installer focus both when the page
// appears and while it is shown; a session focus stays where it is.
TEST(AgentsPage, OnlyAnInstallerFocusIsConsumed) {
    PageRig rig;
    rig.event(kClaude, "UserPromptSubmit");
    // Requested before the page exists, so its first appearance has to pick the request up. The
    // second installer request below comes while the page is already there.
    rig.store.requestAgentsFocus(AgentsFocus::installer());
    Shown page(rig);
    EXPECT_EQ(rig.store.agentsTabFocus(), std::nullopt) << "consumed on appearance";
    EXPECT_TRUE(page.view->installerExpanded());
    EXPECT_EQ(page.view->allAgentStatuses().size(), 2u);

    rig.store.requestAgentsFocus(AgentsFocus::session(kClaude));
    // The test opens the detail itself, as the focus does not. It has to be open so that the
    // installer focus below has something to close.
    rig.store.openSessionDetail(kClaude);
    settle();
    EXPECT_EQ(rig.store.agentsTabFocus(), std::optional(AgentsFocus::session(kClaude)));
    EXPECT_EQ(rig.store.sessionDetail(), std::optional(kClaude));

    rig.store.requestAgentsFocus(AgentsFocus::installer());
    settle();
    EXPECT_EQ(rig.store.agentsTabFocus(), std::nullopt);
    EXPECT_EQ(rig.store.sessionDetail(), std::nullopt) << "the detail closes";
}

TEST(AgentsPage, ASessionDetailShowsAloneAndAnUnknownKeyClearsItself) {
    PageRig rig;
    ASSERT_TRUE(rig.listen());
    rig.event(kClaude, "UserPromptSubmit");
    rig.event(kCodex, "UserPromptSubmit");
    Shown page(rig);
    page.refresh();
    ASSERT_EQ(page.view->sessionRows()->rows().size(), 2);
    // A tap on a row records it and opens its detail.
    page.view->sessionRows()->row(kClaude)->row()->tap();
    EXPECT_EQ(rig.store.sessionDetail(), std::optional(kClaude));
    // The anchor is the tapped row's picker key, kept so that the page can scroll back to that row
    // when the detail closes.
    EXPECT_EQ(page.view->returnAnchor(),
              std::optional(QString::fromStdString(kClaude.pickerKey())));
    page.refresh();
    EXPECT_FALSE(page.view->header()->isVisibleTo(page.view));
    EXPECT_NE(page.view->focusedPage(), nullptr);
    EXPECT_EQ(page.view->liveAskBar(), nullptr) << "the bar gives way to the focused page";

    rig.store.closeSessionDetail();
    // Checked before any refresh, because the anchor is cleared as the detail closes and not when
    // the page is next updated.
    EXPECT_EQ(page.view->returnAnchor(), std::nullopt) << "cleared before the scroll";
    page.refresh();
    EXPECT_TRUE(page.view->header()->isVisibleTo(page.view));
    EXPECT_NE(page.view->liveAskBar(), nullptr);

    // Nothing was recorded for this key, so the page closes the detail by itself. That need not
    // happen within the call, hence the wait.
    rig.store.openSessionDetail({"grok", 77, "ttys77"});
    EXPECT_TRUE(intaketest::waitUntil([&] { return !rig.store.sessionDetail(); }));
}

// The filter is chosen on the page without sessions and has to carry over to the session list that
// takes its place.
TEST(AgentsPage, AFilterChosenWithoutSessionsStaysWhenTheyArrive) {
    PageRig rig;
    ASSERT_TRUE(rig.listen());
    Shown page(rig);
    ASSERT_EQ(page.view->snapshot().livePage, AgentsLivePage::listeningNoAgent);
    page.view->listeningNoAgentState()->filterRow()->pill(AgentFilter::done)->click();
    EXPECT_EQ(page.view->filter(), AgentFilter::done);
    // This session is working, so the done filter hides it: the page changes to the session list,
    // but with no rows and a line that says so.
    rig.event(kClaude, "UserPromptSubmit");
    page.refresh();
    ASSERT_EQ(page.view->snapshot().livePage, AgentsLivePage::sessions);
    EXPECT_TRUE(page.view->sessionRows()->rows().isEmpty());
    EXPECT_TRUE(page.texts().contains(QStringLiteral("No sessions match this filter.")));
    // The pills stay to undo a filter that hides every live session.
    ASSERT_TRUE(page.view->sessionRows()->filterRow()->isVisibleTo(page.view));
    EXPECT_TRUE(page.view->sessionRows()->filterRow()->pill(AgentFilter::done)->isChecked());
    // The header still counts every session.
    EXPECT_EQ(page.view->header()->summaryCaption()->accessibleName(),
              QStringLiteral("1 agents: 1 working"));
    rig.event(kCodex, "Stop");
    page.refresh();
    EXPECT_EQ(page.view->sessionRows()->rows().size(), 1);
    // The filter is still done, but now one row matches, so the pills are not needed to get out of
    // an empty list and are hidden.
    EXPECT_FALSE(page.view->sessionRows()->filterRow()->isVisibleTo(page.view));
    // Neither session waits, so this empties the list and brings the pills back. Pressing the one
    // for all then shows both rows.
    page.view->setFilter(AgentFilter::waiting);
    page.refresh();
    page.view->sessionRows()->filterRow()->pill(AgentFilter::all)->click();
    EXPECT_EQ(page.view->filter(), AgentFilter::all);
    EXPECT_EQ(page.view->sessionRows()->rows().size(), 2);
}

// Follows one header from an idle sink through the sample source and the error lines to a
// listening sink, so the later parts rely on the state that the earlier ones leave.
TEST(AgentsPage, TheHeaderSaysWhatTheStoresHold) {
    PageRig rig;
    Shown page(rig);
    AgentsHeader *header = page.view->header();
    // With no sessions there is no caption to add, so the name ends right after the colon and
    // space.
    EXPECT_EQ(header->summaryCaption()->accessibleName(), QStringLiteral("0 agents: "));
    EXPECT_FALSE(header->dots()->isVisibleTo(page.view));
    // The sink does not listen: its chip, dimmed, with the counts and the note; it starts
    // nothing when pressed.
    ASSERT_TRUE(header->sinkChip()->isVisibleTo(page.view));
    EXPECT_FALSE(header->sinkChip()->isEnabled());
    EXPECT_EQ(header->sinkChip()->dotColor(), Look::textTertiary());
    const QString help = header->sinkChip()->toolTip();
    EXPECT_TRUE(help.contains(QStringLiteral(u"0 connections · 0 events · 0 pending approvals · 0 "
                                             u"parse errors")));
    EXPECT_TRUE(help.contains(QStringLiteral(u"off — nothing is being collected")));
    // A disabled button ignores click, so the sink stays idle and its flag stays off.
    header->sinkChip()->click();
    EXPECT_FALSE(rig.store.sinkEnabled());
    EXPECT_EQ(rig.feed().listeningState(), HookSinkState::idle());
    // The menu has no parent that would delete it, so the pointer owns it. It is made anew further
    // down because the sink's entry is worded for the state at that time.
    std::unique_ptr<QMenu> menu(header->makeContextMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Preview with sample data"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Start the hook sink"));
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    // The entry changes the page's own source, which is then set back so that the rest of the test
    // looks at the live header.
    menu->actions()[0]->trigger();
    EXPECT_EQ(page.view->source(), FeedSource::demo);
    page.view->setSource(FeedSource::live);

    EXPECT_EQ(header->bridgeChip()->label(), QStringLiteral("Bridge idle"));
    EXPECT_EQ(header->bridgeChip()->accessibleName(),
              QStringLiteral(u"Desktop bridge idle — no sessions bridged yet"));
    EXPECT_FALSE(header->bridgeChip()->isEnabled());
    EXPECT_EQ(header->hooksPill()->label(), QStringLiteral("Hooks off"));

    // The error lines in their order, and the handoff error over the armoured packet.
    rig.handoffs.setLastArmored(QStringLiteral("-----BEGIN-----"));
    rig.handoffs.setLastError(QStringLiteral("compose failed"));
    // i runs up to and including the cap, which queues one follow-up more than fits; the queue
    // then reports the one it cancelled.
    for (std::size_t i = 0; i <= PromptQueue::pendingCap; ++i)
        rig.queue.queue("codex", "follow-up " + std::to_string(i));
    ASSERT_TRUE(rig.queue.lastError()) << "the cap reports the cancelled follow-up";
    page.refresh();
    // The queue's error stands before the hand-off's, although it was set later.
    EXPECT_EQ(header->errorLines(), (QStringList{QString::fromStdString(*rig.queue.lastError()),
                                                 QStringLiteral("compose failed")}));
    // While the hand-off error shows, the line about the copied packet is held back. The packet is
    // still stored, so clearing the error brings the line out.
    EXPECT_FALSE(
        page.texts().contains(QStringLiteral("Unsigned local packet copied on this computer.")));
    rig.handoffs.setLastError(std::nullopt);
    EXPECT_TRUE(
        page.texts().contains(QStringLiteral("Unsigned local packet copied on this computer.")));

    // Listening: the chip goes, the menu offers to stop.
    ASSERT_TRUE(rig.listen());
    page.refresh();
    EXPECT_FALSE(header->sinkChip()->isVisibleTo(page.view));
    menu.reset(header->makeContextMenu(nullptr));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Stop the hook sink"));
    // A failed sink: the red dot and the reason.
    rig.feed().stopSink();
    // The failed state goes straight to the static helper; the rig's own sink is merely stopped.
    EXPECT_EQ(AgentsHeader::sinkColor(HookSinkState::failed("x")), Look::stopFill());
    EXPECT_EQ(AgentsHeader::usageHelp(FeedSource::demo),
              QStringLiteral("Sample data. Usage is not measured for this session."));
}

TEST(AgentsPage, TheJournalNoteFollowsThePick) {
    PageRig rig;
    Shown page(rig);
    std::optional<std::filesystem::path> answer;
    // The dialog is replaced by a function that answers at once with what the variable holds, so
    // each step sets answer and then asks for a pick.
    page.view->setJournalPicker(
        [&](QWidget *, std::function<void(std::optional<std::filesystem::path>)> done) {
            done(answer);
        });
    // The name comes from the part of the file name before the dash, and the title from the first
    // line that is not blank, without its leading spaces. The line after it is left out.
    const auto file = rig.dir.write("gemini-journal.md", "\n  Fix the flaky login test\nmore\n");
    answer = file;
    page.view->pickJournalTitle();
    EXPECT_EQ(page.view->journalNote(),
              std::optional(QStringLiteral("gemini: Fix the flaky login test")));
    EXPECT_TRUE(page.texts().contains(QStringLiteral("gemini: Fix the flaky login test")));
    answer.reset();
    page.view->pickJournalTitle();
    EXPECT_EQ(page.view->journalNote(),
              std::optional(QStringLiteral("gemini: Fix the flaky login test")))
        << "a cancelled pick leaves the note";
    // A pick that yields no title replaces the earlier note, unlike a cancelled one, which leaves
    // it alone.
    answer = rig.dir.path(); // a folder is no journal
    page.view->pickJournalTitle();
    EXPECT_EQ(page.view->journalNote(), std::optional(QStringLiteral("No journal title.")));
}

TEST(FirstRun, DetectionCommandAndTheLoginSwitch) {
    PageRig rig;
    Shown page(rig);
    FirstRunCard *card = page.view->firstRunState();
    ASSERT_TRUE(card->isVisibleTo(page.view));
    // The running test's own temporary home, so detection depends on what the test puts there and
    // not on the machine.
    const QString home = testsupport::currentHome().qpath();
    EXPECT_FALSE(FirstRunCard::detected(HookAgentKind::claudeCode, home));
    // Any entry counts, a plain file too.
    QFile marker(home + QStringLiteral("/.codex"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(FirstRunCard::detected(HookAgentKind::codex, home));
    // The marker was made after the card first looked, so the card is refreshed to look again. One
    // agent is then found and the other is not, which gives both words.
    card->refresh();
    const QStringList texts = page.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("installed")));
    EXPECT_TRUE(texts.contains(QStringLiteral("not detected")));

    // Choosing a row aims the installer; the same row again changes nothing.
    int reads = 0;
    QObject::connect(&page.view->installer(), &HookInstallerModel::agentKindChanged,
                     [&] { ++reads; });
    card->detectionRow(HookAgentKind::codex)->click();
    card->detectionRow(HookAgentKind::codex)->click();
    EXPECT_EQ(page.view->installer().agentKind(), HookAgentKind::codex);
    EXPECT_EQ(reads, 1);

    // A shell expands the tilde only outside quotes, so it stays in front of them while the rest
    // is quoted for its space. A single quote inside the path closes the string, adds an escaped
    // quote and opens the string again.
    struct Case {
        QString shortPath;
        QString tail;
    } cases[] = {
        {QStringLiteral("~/.local/share/Tarn Vantrel/agents/hook.sock"),
         QStringLiteral("nc -U ~/'.local/share/Tarn Vantrel/agents/hook.sock'")},
        {QStringLiteral("/run/it's/hook.sock"), QStringLiteral("nc -U '/run/it'\\''s/hook.sock'")},
    };
    for (const Case &c : cases) {
        const QString command = FirstRunCard::manualCommand(c.shortPath);
        EXPECT_TRUE(command.endsWith(c.tail)) << command.toStdString();
        // The part before the socket is the same for both paths: printf sends one JSON line, set
        // in single quotes so that its double quotes arrive unchanged.
        EXPECT_TRUE(command.startsWith(QStringLiteral(
            "printf "
            "'{\"pid\":1,\"tty\":\"\",\"agent\":\"claude-code\",\"event\":{\"hook_event_name\":"
            "\"Notification\"}}\\n' | ")));
    }

    // This build is not an installed application: registering is refused, the error shows,
    // and the switch stays off.
    card->loginSwitch()->click();
    // The click by itself would check the switch, so a refused registration has to turn it off
    // again. Nothing is stored either: the flag stays absent, not false.
    EXPECT_FALSE(rig.store.loginItemEnabled());
    EXPECT_FALSE(card->loginSwitch()->isChecked());
    ASSERT_TRUE(page.view->loginItemError());
    EXPECT_TRUE(page.view->loginItemError()->startsWith(QStringLiteral(u"Run at login failed — ")));
    EXPECT_TRUE(card->loginError()->isVisibleTo(page.view));
    EXPECT_EQ(rig.defaults.boolValue(AppStore::loginItemEnabledDefaultsKey), std::nullopt);
}

TEST(FirstRun, AnInstalledApplicationRegistersAtLogin) {
    // The argument makes the rig count as an installed application, which is what lets the
    // registration through here.
    PageRig rig(true);
    Shown page(rig);
    FirstRunCard *card = page.view->firstRunState();
    card->loginSwitch()->click();
    EXPECT_TRUE(rig.store.loginItemEnabled());
    EXPECT_TRUE(card->loginSwitch()->isChecked());
    EXPECT_EQ(page.view->loginItemError(), std::nullopt);
    // Being registered means that a file exists at entryPath; switching off removes it again.
    EXPECT_TRUE(QFile::exists(rig.loginItem.entryPath()));
    card->loginSwitch()->click();
    EXPECT_FALSE(rig.store.loginItemEnabled());
    EXPECT_FALSE(QFile::exists(rig.loginItem.entryPath()));
}

// The sink controls are not enabled in this rig, so the buttons for the off and the failed state
// are both disabled and a click must leave the sink as it is.
TEST(AgentsPage, TheSinkStatesStartNothing) {
    PageRig rig;
    Shown page(rig);
    ASSERT_EQ(page.view->snapshot().livePage, AgentsLivePage::sinkOff);
    EXPECT_FALSE(page.view->sinkOffState()->startButton()->isEnabled());
    EXPECT_TRUE(page.texts().contains(HookSinkCopy::notStartedNote()));
    page.view->sinkOffState()->startButton()->click();
    EXPECT_EQ(rig.feed().listeningState(), HookSinkState::idle());

    // A socket path longer than a socket address holds cannot be bound: the sink fails, and
    // the page shows the reason as data.
    PageRig blocked(false, std::string(120, 's') + ".sock");
    // Started on the feed directly, since the page's own controls cannot start it in this rig.
    blocked.feed().startSink();
    ASSERT_TRUE(intaketest::waitUntil(
        [&] { return blocked.feed().listeningState().kind == HookSinkState::Kind::failed; }));
    Shown down(blocked);
    EXPECT_EQ(down.view->snapshot().livePage, AgentsLivePage::sinkDown);
    // The page passes the sink's reason on unchanged, so the expected text is read from the feed
    // instead of being written out, as it may differ between systems.
    EXPECT_EQ(down.view->sinkDownState()->reason()->fullText(),
              QString::fromStdString(blocked.feed().listeningState().text));
    EXPECT_FALSE(down.view->sinkDownState()->retryButton()->isEnabled());
    EXPECT_TRUE(down.view->header()->sinkChip()->toolTip().contains(QStringLiteral("FAILED: ")));
    EXPECT_EQ(down.view->header()->sinkChip()->dotColor(), Look::stopFill());
    down.shot(QStringLiteral("agents-page-sink-failed"));
}

TEST(AgentsPage, LiveSinkControlsStartStopAndRetryTheSocket) {
    PageRig rig;
    // A regular file where the socket goes: the first start fails, and Retry after the file
    // went listens.
    const auto blocker = rig.dir.write("hook.sock", "not a socket");
    // Makes the start and stop controls work. Without this call they stay disabled, as the test
    // before shows.
    rig.store.enableSinkControls(rig.defaults);
    ASSERT_TRUE(rig.store.sinkControlsLive());
    rig.store.startSink();
    ASSERT_EQ(rig.feed().listeningState().kind, HookSinkState::Kind::failed);
    Shown page(rig);
    ASSERT_EQ(page.view->snapshot().livePage, AgentsLivePage::sinkDown);
    QAbstractButton *retry = page.view->sinkDownState()->retryButton();
    EXPECT_TRUE(retry->isEnabled());
    EXPECT_FALSE(page.texts().contains(HookSinkCopy::notStartedNote()));
    EXPECT_FALSE(
        page.view->header()->sinkChip()->toolTip().contains(HookSinkCopy::notStartedNote()));
    std::filesystem::remove(blocker);
    retry->click();
    // Read straight after the click without a wait, so the start has to be complete when the click
    // returns.
    ASSERT_TRUE(rig.feed().isSinkOn());
    page.refresh();
    EXPECT_FALSE(page.view->header()->sinkChip()->isVisibleTo(page.view));

    // The menu stops the sink and starts it again; the chip and the card start it.
    AgentsHeader *header = page.view->header();
    // Makes a new menu at each call, because its second item reads start or stop by the sink's
    // state. The text is kept before the trigger, which changes that state.
    const auto menuItem = [&] {
        std::unique_ptr<QMenu> menu(header->makeContextMenu(nullptr));
        QAction *item = menu->actions().at(1);
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        const QString text = item->text();
        item->trigger();
        return text;
    };
    EXPECT_EQ(menuItem(), QStringLiteral("Stop the hook sink"));
    EXPECT_EQ(rig.feed().listeningState(), HookSinkState::stopped());
    // Stopping takes the socket's file away too, so the next start finds the path free.
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "hook.sock"));
    EXPECT_EQ(menuItem(), QStringLiteral("Start the hook sink"));
    EXPECT_TRUE(rig.feed().isSinkOn());
    // The sink is stopped before each control is tried, so that it has something to start. The
    // refresh then brings back the chip and the page with the start button.
    rig.store.stopSink();
    page.refresh();
    ASSERT_EQ(page.view->snapshot().livePage, AgentsLivePage::sinkOff);
    ASSERT_TRUE(header->sinkChip()->isEnabled());
    header->sinkChip()->click();
    EXPECT_TRUE(rig.feed().isSinkOn());
    rig.store.stopSink();
    page.refresh();
    ASSERT_TRUE(page.view->sinkOffState()->startButton()->isEnabled());
    page.view->sinkOffState()->startButton()->click();
    EXPECT_TRUE(rig.feed().isSinkOn());
    // None of them changes what the next launch does.
    EXPECT_TRUE(rig.store.sinkEnabled());
    // Absent is not the same as false: starting and stopping stored nothing, and sinkEnabled reads
    // true because an absent flag means on once the controls are enabled.
    EXPECT_EQ(rig.defaults.boolValue(AppStore::sinkEnabledDefaultsKey), std::nullopt);
}

TEST(AgentsPage, TheLiveSinkFlagIsKeptForTheNextLaunch) {
    // Absent the flag is on; a stored false is read as false.
    for (const std::optional<bool> stored : {std::optional<bool>(), std::optional(false)}) {
        PageRig rig;
        if (stored)
            rig.defaults.setBool(AppStore::sinkEnabledDefaultsKey, *stored);
        // Set up before the controls are enabled, so that it catches the one signal this sends.
        QSignalSpy changed(&rig.store, &AppStore::sinkControlsLiveChanged);
        rig.store.enableSinkControls(rig.defaults);
        EXPECT_EQ(changed.count(), 1);
        // value_or gives true for the run with nothing stored and false for the other, which are
        // the two readings to expect.
        EXPECT_EQ(rig.store.sinkEnabled(), stored.value_or(true));
        // Writing the flag starts and stops the socket and keeps the value.
        rig.store.setSinkEnabled(true);
        EXPECT_TRUE(rig.feed().isSinkOn());
        // setSinkEnabled writes the flag to the defaults in both directions, whereas startSink and
        // stopSink leave it alone.
        EXPECT_EQ(rig.defaults.boolValue(AppStore::sinkEnabledDefaultsKey), true);
        rig.store.setSinkEnabled(false);
        EXPECT_EQ(rig.feed().listeningState(), HookSinkState::stopped());
        EXPECT_EQ(rig.defaults.boolValue(AppStore::sinkEnabledDefaultsKey), false);
        EXPECT_FALSE(rig.store.sinkEnabled());
    }
}

TEST(AgentsPage, NeedsYouListsThePersistedSessionsOrSaysAllIsClear) {
    PageRig rig;
    // One event with our command is enough for the agent to count as hooked up, so the first known
    // name is used.
    const std::string event = HookAgentKinds::eventNames(HookAgentKind::claudeCode).front();
    // Written before the page is made, so that its first look finds the entry. The command has to
    // name the script path of the store's own installer, followed by the agent.
    rig.dir.write(
        "home/.claude/settings.json",
        JSONValue::object(
            {{"hooks", JSONValue::object(
                           {{event, JSONValue::array({JSONValue::object(
                                        {{"command", "'" + rig.store.hookInstaller().scriptPath() +
                                                         "' claude-code"}})})}})}})
            .canonical());
    ASSERT_TRUE(rig.listen());
    Shown page(rig);
    ASSERT_EQ(page.view->snapshot().livePage, AgentsLivePage::needsYou);
    EXPECT_TRUE(page.texts().contains(QStringLiteral("Nobody is waiting on you")));
    EXPECT_TRUE(page.view->header()->hooksPill()->label() == QStringLiteral("Hooks on"));
    page.shot(QStringLiteral("agents-page-needs-you"));

    // A session of an earlier day that the ring no longer holds.
    HookFeedEntry earlier = entry(kCodex, tarnwick::HookEventKind::stop, 0);
    // The row's age is measured against the real clock, so the timestamp that entry gave is
    // replaced by one three hours back, which reads 3h.
    earlier.timestamp = std::chrono::system_clock::now() - std::chrono::hours(3);
    // Goes straight into the history and not through the feed, so the ring stays without the
    // session and the page lists it as an earlier one.
    rig.history.absorb({earlier});
    page.refresh();
    ASSERT_EQ(page.view->snapshot().recentSessions.size(), 1u);
    const QStringList texts = page.texts();
    EXPECT_FALSE(texts.contains(QStringLiteral("Nobody is waiting on you")));
    EXPECT_TRUE(texts.contains(QStringLiteral(u"RECENT SESSIONS — PERSISTED")));
    const auto rows = page.view->needsYouState()->recentList()->rows();
    ASSERT_EQ(rows.size(), 1);
    // The cast is not checked at run time, so a row that held another kind of widget would make
    // the next line undefined rather than fail.
    auto *row = static_cast<AgentSessionRow *>(rows[0]->content());
    EXPECT_EQ(row->activityLine()->text(), QStringLiteral(u"DONE · 3h ago"));
    EXPECT_FALSE(rows[0]->showsSeparator());
    // Tapping it opens its detail; the page finds it in the history.
    rows[0]->tap();
    EXPECT_EQ(rig.store.sessionDetail(), std::optional(kCodex));
    page.refresh();
    EXPECT_NE(page.view->focusedPage(), nullptr);
    rig.store.closeSessionDetail();

    // Once the ring holds the session again, it is no longer listed as persisted.
    rig.event(kCodex, "UserPromptSubmit");
    // The history still holds the session, but its key is now in the ring as well, so the list of
    // recent ones has to leave it out.
    page.refresh();
    EXPECT_EQ(page.view->snapshot().livePage, AgentsLivePage::sessions);
    EXPECT_TRUE(page.view->snapshot().recentSessions.empty());
}

} // namespace

namespace {

TEST(AgentsPage, ClosingADetailScrollsBackToItsRowOnce) {
    PageRig rig;
    ASSERT_TRUE(rig.listen());
    // Twelve rows do not fit in a height of 300, so the page has to scroll. Each has its own pid
    // and terminal, and the one made first ends up last in the list.
    for (std::uint32_t i = 0; i < 12; ++i)
        rig.event({"codex", 5000 + i, "ttys" + std::to_string(i)}, "UserPromptSubmit");
    Shown page(rig);
    page.area.resize(560, 300);
    page.refresh();
    const RegistrySessionKey last{"codex", 5000, "ttys0"}; // the oldest: at the bottom
    // Fetched before the detail opens and used after it closes, so the row's widget has to live
    // through the detail.
    AgentsLiveRow *row = page.view->sessionRows()->row(last);
    ASSERT_NE(row, nullptr);
    row->row()->tap();
    page.refresh();
    // Puts the page at its top, so that a value above 0 afterwards can come only from the scroll
    // back.
    page.area.verticalScrollBar()->setValue(0);
    rig.store.closeSessionDetail();
    EXPECT_TRUE(intaketest::waitUntil([&] { return page.area.verticalScrollBar()->value() > 0; }));
    // The row's rectangle in the viewport's own coordinates. intersects accepts a row that is
    // partly in view.
    const QRect shown(row->mapTo(page.area.viewport(), QPoint(0, 0)), row->size());
    EXPECT_TRUE(page.area.viewport()->rect().intersects(shown)) << "the row is back in view";

    // A detail opened elsewhere has no row to come back to.
    page.area.verticalScrollBar()->setValue(0);
    // Opened through the store and not by a tap, so no anchor is set and closing leaves the bar at
    // 0.
    rig.store.openSessionDetail(last);
    page.refresh();
    rig.store.closeSessionDetail();
    page.refresh();
    EXPECT_EQ(page.area.verticalScrollBar()->value(), 0);
}

} // namespace

namespace {

// Counts the resizes of the widgets it watches.
struct Resizes : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Resize)
            ++count;
        // False lets the event go on to the widget. True would swallow the resize and so change
        // the layout that is being measured.
        return false;
    }
};

TEST(AgentsPage, ANewFrameMovesTheEventCardsAndResizesNone) {
    // A static setting that outlasts the test, hence the switch back at its end.
    ReduceMotion::setEnabled(true);
    PageRig rig;
    ASSERT_TRUE(rig.listen());
    // Three sessions take turns, and the command carries 300 to 540 filler letters (300 + i % 7 *
    // 40), so the cards do not all hold the same amount of text.
    const auto frame = [&](int i) {
        rig.event(
            {"codex", std::uint32_t(5000 + i % 3), "ttys" + std::to_string(i % 3)}, "PreToolUse",
            JSONValue::object(
                {{"tool_name", "Bash"},
                 {"tool_input",
                  JSONValue::object({{"command", "make test " + std::to_string(i) + " " +
                                                     std::string(300 + i % 7 * 40, 'x')}})}}));
    };
    // Fills the ring exactly, so that each later frame pushes the oldest event out.
    for (int i = 0; i < int(HookFeed::capacity); ++i)
        frame(i);
    Shown page(rig);
    page.refresh();
    KeyedColumn *cards = page.view->eventsSection()->cards();
    ASSERT_EQ(cards->widgets().size(), qsizetype(HookFeed::capacity));
    Resizes resizes;
    // The filter goes on the cards and everything inside them only after the first layout, so the
    // count starts at zero with the page at rest.
    for (QWidget *card : cards->widgets()) {
        card->installEventFilter(&resizes);
        for (QWidget *inside : card->findChildren<QWidget *>())
            inside->installEventFilter(&resizes);
    }
    for (int i = 0; i < 3; ++i) {
        frame(int(HookFeed::capacity) + i);
        page.refresh();
        // Widgets given to deleteLater stay children of the page until this event is delivered,
        // and would be counted among the cards below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(resizes.count, 0) << "the cards that stayed were not laid out again";
    // Newest first, each as tall as it asks to be, one under the other; the ring's oldest left.
    const auto &events = rig.feed().events();
    ASSERT_EQ(page.view->findChildren<LiveHookRow *>().size(), qsizetype(events.size()));
    int next = 0;
    for (qsizetype i = 0; i < cards->widgets().size(); ++i) {
        auto *card = static_cast<LiveHookRow *>(cards->widgets()[i]);
        // Events run oldest first and cards newest first: with n events card i shows number n - 1
        // - i, so card 0 shows the last one.
        EXPECT_EQ(card->entry().id, events[events.size() - 1 - std::size_t(i)].id);
        const QRect at(card->mapTo(cards, QPoint(0, 0)), card->size());
        EXPECT_EQ(at.top(), next) << i;
        EXPECT_EQ(at.height(), card->heightForWidth(cards->width())) << i;
        // QRect's bottom is the last row inside it, so 1 is added to reach the edge and 8 for the
        // gap: a card at 0 that is 100 tall has its bottom at 99, and the next starts at 108.
        next = at.bottom() + 1 + 8;
    }
    ReduceMotion::setEnabled(false);
}

TEST(AgentsPage, ANewFrameIntoAFullRingMakesNoCard) {
    ReduceMotion::setEnabled(true);
    PageRig rig;
    ASSERT_TRUE(rig.listen());
    // Each fifth frame is a PostToolUse, so a reused card may also have to take an event of
    // another kind than it showed before.
    const auto frame = [&](int i) {
        rig.event(
            {"codex", std::uint32_t(5000 + i % 3), "ttys" + std::to_string(i % 3)},
            i % 5 ? "PreToolUse" : "PostToolUse",
            JSONValue::object(
                {{"tool_name", "Bash"},
                 {"tool_input", JSONValue::object({{"command", "make " + std::to_string(i)}})}}));
    };
    for (int i = 0; i < int(HookFeed::capacity); ++i)
        frame(i);
    Shown page(rig);
    page.refresh();
    KeyedColumn *cards = page.view->eventsSection()->cards();
    // Gives the cards as a set of addresses once pending deletions are done. Two equal sets mean
    // that the same widgets are still in use, whatever events they show.
    const auto held = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<LiveHookRow *> all = page.view->findChildren<LiveHookRow *>();
        return QSet<LiveHookRow *>(all.cbegin(), all.cend());
    };
    const QSet<LiveHookRow *> before = held();
    ASSERT_EQ(before.size(), qsizetype(HookFeed::capacity));
    for (int i = 0; i < 3; ++i) {
        frame(int(HookFeed::capacity) + i);
        page.refresh();
        EXPECT_EQ(held(), before) << "the card of the event that left shows the new one";
        const auto &events = rig.feed().events();
        // Keeping the widgets is not enough: each card must also have been given its new event,
        // newest first.
        for (qsizetype c = 0; c < cards->widgets().size(); ++c)
            ASSERT_EQ(static_cast<LiveHookRow *>(cards->widgets()[c])->entry().id,
                      events[events.size() - 1 - std::size_t(c)].id)
                << c;
    }

    // A card the user is in is not taken from under them: it goes, and a card is made.
    ASSERT_TRUE(showActive(&page.area, {560, 900}));
    // The last card shows the oldest event, which is the one the next frame pushes out.
    auto *oldest = static_cast<LiveHookRow *>(cards->widgets().back());
    oldest->payload()->setFocus();
    // A widget gets focus only in an active window. Without it the card would be reused like the
    // others, so the test stops here.
    ASSERT_TRUE(oldest->payload()->hasFocus());
    frame(int(HookFeed::capacity) + 3);
    page.refresh();
    const QSet<LiveHookRow *> after = held();
    // The card may be deleted by now; contains compares the address and does not follow the
    // pointer.
    EXPECT_FALSE(after.contains(oldest));
    // One card went and one was made, so the number stays at the capacity.
    EXPECT_EQ(after.size(), qsizetype(HookFeed::capacity));
    EXPECT_EQ(static_cast<LiveHookRow *>(cards->widgets().front())->entry().id,
              rig.feed().events().back().id);
    ReduceMotion::setEnabled(false);
}

TEST(AgentsPage, SessionsThePickerKeyWritesAlikeKeepARowEach) {
    PageRig rig;
    ASSERT_TRUE(rig.listen());
    // A terminal named with a dash and a missing terminal give the same picker key although the
    // session keys differ, so rows told apart by the picker key alone would be taken for one.
    const RegistrySessionKey dash{"claude-code", 7, "-"};
    const RegistrySessionKey none{"claude-code", 7, std::nullopt};
    ASSERT_EQ(dash.pickerKey(), none.pickerKey());
    Shown page(rig);
    // Rounds 0 and 2 send the session without a terminal, 1 and 3 the one with the dash, so each
    // round brings the other row to the top and tests that both are kept.
    for (int round = 0; round < 4; ++round) {
        rig.event(round % 2 ? dash : none, "UserPromptSubmit");
        page.refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const auto rows = page.view->sessionRows()->rows();
    ASSERT_EQ(rows.size(), 2);
    // findChildren also sees rows that are no longer in the list, so one left behind in the page
    // would show up in this count.
    EXPECT_EQ(page.view->findChildren<AgentsLiveRow *>().size(), 2) << "no row is left over";
    QStringList titles;
    for (AgentsLiveRow *row : rows)
        titles << QString::fromStdString(row->model().session.title());
    // Sorted because the rows' order follows their latest activity, which is not what is checked
    // here.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"claude-code: -", "claude-code: pid 7"}));
    EXPECT_EQ(page.view->sessionRows()->row(dash)->model().session.key, dash);
    EXPECT_EQ(page.view->sessionRows()->row(none)->model().session.key, none);
}

} // namespace

// The installer where the tab offers it: the first-run card's controls follow the chosen
// agent; once the sink listens, "Open the hook installer" and the hooks pill show the
// installer above the page. What a press did shows where it was pressed, and only there.
TEST(AgentsPage, TheInstallerInstallsAndRemovesWherePressed) {
    PageRig rig;
    Shown page(rig);
    // A small script that reads its input and drops it serves as the hook program. The installer
    // is pointed at it before the first install.
    const fs::path program = rig.dir.write("bin/overbrow-hook", "#!/bin/sh\ncat >/dev/null\n");
    fs::permissions(program, fs::perms::owner_all);
    page.view->installer().setHookProgram(program.string());
    // The checks ask the store's own installer for the status, so they test the entries themselves
    // and not just what the page says about them.
    const NotchHookInstaller &hooks = rig.store.hookInstaller();

    ASSERT_EQ(page.view->snapshot().livePage, AgentsLivePage::sinkOff);
    // Two panels work on the same installer: this one sits in the first-run card and the next one
    // above the page. An outcome shows in the panel that was pressed, so the two are checked
    // apart.
    HookInstallerPanel *card = page.view->firstRunState()->installerPanel();
    HookInstallerPanel *above = page.view->installerPanel();
    EXPECT_FALSE(page.view->installerCard()->isVisibleTo(page.view));
    // The card offers buttons for the chosen agent alone, so after this click the other agent has
    // none there.
    page.view->firstRunState()->detectionRow(HookAgentKind::codex)->click();
    ASSERT_NE(card->installButton(HookAgentKind::codex), nullptr);
    EXPECT_EQ(card->installButton(HookAgentKind::claudeCode), nullptr);
    EXPECT_EQ(card->installButton(HookAgentKind::codex)->accessibleName(),
              QStringLiteral("Install hooks for Codex"));
    card->installButton(HookAgentKind::codex)->click();
    page.refresh();
    EXPECT_TRUE(hooks.readStatus(HookAgentKind::codex).entriesPresent);
    EXPECT_TRUE(card->outcome()->isVisibleTo(page.view));
    EXPECT_TRUE(
        card->outcome()->fullText().startsWith(QStringLiteral("Installed the hooks for Codex.")))
        << card->outcome()->fullText().toStdString();
    EXPECT_EQ(page.view->header()->hooksPill()->label(), QStringLiteral("Hooks on"));
    EXPECT_TRUE(page.texts().contains(QStringLiteral(u"Waiting for your first event…")));
    // Removed again so that no agent has entries when the sink starts to listen; with one the page
    // would be needsYou and not listeningNoAgent.
    card->removeButton(HookAgentKind::codex)->click();
    page.refresh();
    EXPECT_FALSE(hooks.readStatus(HookAgentKind::codex).entriesPresent);
    EXPECT_EQ(page.view->header()->hooksPill()->label(), QStringLiteral("Hooks off"));

    // Listening, no agent connected: the card's action opens the installer above the page.
    ASSERT_TRUE(rig.listen());
    page.refresh();
    ASSERT_EQ(page.view->snapshot().livePage, AgentsLivePage::listeningNoAgent);
    QAbstractButton *open = page.view->listeningNoAgentState()->openInstallerButton();
    ASSERT_TRUE(open->isVisibleTo(page.view));
    EXPECT_EQ(open->text(), QStringLiteral("Open the hook installer"));
    EXPECT_TRUE(page.texts().contains(LiveConnectionStates::listeningNoAgentDescription()));
    open->click();
    page.refresh();
    ASSERT_TRUE(page.view->installerCard()->isVisibleTo(page.view));
    EXPECT_FALSE(above->outcome()->isVisibleTo(page.view)); // pressed in the card, not here

    // A settings file that is not an object is refused, and says so under the rows pressed.
    rig.dir.write("home/.claude/settings.json", "[]\n");
    // This panel has a button for this agent although the card was last set to the other one, so
    // it is not bound to the card's choice.
    above->installButton(HookAgentKind::claudeCode)->click();
    page.refresh();
    ASSERT_TRUE(above->outcome()->isVisibleTo(page.view));
    EXPECT_TRUE(
        above->outcome()->fullText().contains(QStringLiteral("does not hold a JSON object")));
    EXPECT_EQ(above->outcome()->color(), Look::stopFill());
    // A refused install must leave the file byte for byte as it was.
    EXPECT_EQ(testsupport::readFile(rig.dir.path() / "home/.claude/settings.json"), "[]\n");

    // An object with a setting of its own is accepted where the array was refused, and the
    // outcome's colour goes from the stop colour back to the plain one.
    rig.dir.write("home/.claude/settings.json", "{\"model\": \"opus\"}\n");
    above->installButton(HookAgentKind::claudeCode)->click();
    page.refresh();
    EXPECT_TRUE(hooks.readStatus(HookAgentKind::claudeCode).entriesPresent);
    EXPECT_EQ(page.view->header()->hooksPill()->label(), QStringLiteral("Hooks on"));
    EXPECT_EQ(above->outcome()->color(), Look::textSecondary());
    page.shot(QStringLiteral("agents-page-installer"));

    // The hooks pill hides the installer again, and shows it.
    QAbstractButton *pill = page.view->header()->hooksPill();
    EXPECT_TRUE(pill->isEnabled());
    // The installer is open at this point, so the first press hides it and the second brings it
    // back.
    pill->click();
    page.refresh();
    EXPECT_FALSE(page.view->installerCard()->isVisibleTo(page.view));
    pill->click();
    page.refresh();
    EXPECT_TRUE(page.view->installerCard()->isVisibleTo(page.view));
}
