// The Agents tab's wording and small rules: status words, durations, captions, filters, the
// bridge chip's texts, the verdict chips, the limit offer and the live connection state.

#include "Tabs/AgentsTestSupport.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Stores/AgentsFocusConsumer.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/LiveConnectionState.h"
#include "Overbrow/Tabs/Agents/AgentsLimitModel.h"
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"
#include "Overbrow/Tabs/Agents/HookEventRow.h"
#include "Overbrow/Tabs/Agents/VerdictChipModel.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace agentstest;
using State = RegistrySession::State;
using tarnwick::HookEventKind;

namespace {

// These cases pin that a tool's name shows only while a session waits for approval: working and
// finished read the same with Bash given. An absent tool drops the separator but a present, empty
// one keeps it, so the two are different inputs.
TEST(AgentsPageModel, StatusWords) {
    struct Case {
        State state;
        std::optional<QString> tool;
        QString text;
    } cases[] = {
        {State::working, QStringLiteral("Bash"),
         QStringLiteral(u"RUNNING · WORKING IN ITS TERMINAL")},
        {State::waitingApproval, std::nullopt, QStringLiteral("WAITING ON YOU")},
        {State::waitingApproval, QStringLiteral("Bash"), QStringLiteral(u"WAITING ON YOU · Bash")},
        {State::waitingApproval, QString(), QStringLiteral(u"WAITING ON YOU · ")},
        {State::finished, QStringLiteral("Bash"), QStringLiteral(u"DONE · IDLE")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AgentsPageModel::statusText(c.state, c.tool), c.text);
}

// Seconds are cut, not rounded, and hours are the largest unit: 59.9 stays 59s, 7199 is 1h because
// 7199 / 3600 is just under 2, and 90000 is 25h. A start later than now reads 0s.
TEST(AgentsPageModel, DurationsCutTowardZeroAndNeverGoNegative) {
    struct Case {
        double seconds;
        const char *text;
    } cases[] = {{-5, "0s"},    {-0.5, "0s"}, {0.5, "0s"},  {59.9, "59s"},  {60, "1m"},
                 {3599, "59m"}, {3600, "1h"}, {7199, "1h"}, {86400, "24h"}, {90000, "25h"}};
    for (const Case &c : cases)
        EXPECT_EQ(AgentsPageModel::relativeDuration(at(1000), at(1000 + c.seconds)),
                  QString::fromLatin1(c.text))
            << c.seconds;
    // The first time is when the session was last seen and the second is now, so 3 * 3600 seconds
    // apart reads 3h. Both unfinished states share one wording.
    EXPECT_EQ(AgentsPageModel::historicalStatusText(State::finished, at(0), at(3 * 3600)),
              QStringLiteral(u"DONE · 3h ago"));
    for (State state : {State::working, State::waitingApproval})
        EXPECT_EQ(AgentsPageModel::historicalStatusText(state, at(0), at(45)),
                  QStringLiteral(u"LAST SEEN WORKING · 45s ago"));
}

// The tiers keep the order working, waiting, done, and the caption joins them with commas. Zero
// and negative counts drop out alike, so (1, 0, 2) has two parts and (-1, 3, 0) has one.
TEST(AgentsPageModel, CaptionsListOnlyCountsAboveZero) {
    using Tier = AgentsPageModel::CaptionTier;
    EXPECT_EQ(AgentsPageModel::captionTiers(2, 1, 4),
              (std::vector<Tier>{{2, "working"}, {1, "waiting on you"}, {4, "done"}}));
    EXPECT_EQ(AgentsPageModel::captionText(2, 1, 4),
              QStringLiteral("2 working, 1 waiting on you, 4 done"));
    EXPECT_EQ(AgentsPageModel::captionText(1, 0, 2), QStringLiteral("1 working, 2 done"));
    EXPECT_EQ(AgentsPageModel::captionText(0, 0, 0), QString());
    EXPECT_EQ(AgentsPageModel::captionText(-1, 3, 0), QStringLiteral("3 waiting on you"));
}

TEST(AgentsPageModel, FiltersReadOnlyTheirExactRawValues) {
    using AgentsPageModel::AgentFilter;
    // Each listed filter must survive the trip to its raw value and back. The match heeds case,
    // and unknown or empty text gives no filter rather than a default one.
    for (AgentFilter filter : AgentsPageModel::allFilters)
        EXPECT_EQ(AgentsPageModel::agentFilter(AgentsPageModel::rawValue(filter)), filter);
    EXPECT_EQ(AgentsPageModel::agentFilter(u"Working"), std::nullopt);
    EXPECT_EQ(AgentsPageModel::agentFilter(u""), std::nullopt);
    // The filters pair with session states of other names: waiting keeps waitingApproval and done
    // keeps finished.
    EXPECT_TRUE(AgentsPageModel::keeps(AgentFilter::waiting, State::waitingApproval));
    EXPECT_FALSE(AgentsPageModel::keeps(AgentFilter::working, State::waitingApproval));
    EXPECT_TRUE(AgentsPageModel::keeps(AgentFilter::done, State::finished));
    EXPECT_EQ(AgentsPageModel::label(AgentFilter::waiting), QStringLiteral("Waiting on you"));
}

TEST(AgentsPageModel, BridgeChipTextsCountSessions) {
    // Only the count varies here; the reason stays empty. One session takes the singular in both
    // the label and the help, while zero takes the plural in the label.
    const auto bridged = [](int n) {
        return NotchBridgeState{NotchBridgeState::Case::bridged, n, {}};
    };
    EXPECT_EQ(AgentsPageModel::BridgeChip::axLabel(bridged(1)),
              QStringLiteral("Desktop bridge: 1 session bridged"));
    EXPECT_EQ(AgentsPageModel::BridgeChip::axLabel(bridged(0)),
              QStringLiteral("Desktop bridge: 0 sessions bridged"));
    EXPECT_TRUE(
        AgentsPageModel::BridgeChip::help(bridged(1))
            .startsWith(QStringLiteral("1 agent session linked to existing investigations")));
    EXPECT_TRUE(AgentsPageModel::BridgeChip::help(bridged(2))
                    .startsWith(QStringLiteral("2 agent sessions linked to")));
    // The restart map is named where this system keeps it.
    EXPECT_TRUE(AgentsPageModel::BridgeChip::help(bridged(2))
                    .endsWith(QStringLiteral("~/.local/share/TarnwickVantrel/bridge/).")))
        << AgentsPageModel::BridgeChip::help(bridged(2)).toStdString();
    // An unavailable bridge carries its reason into both texts. The default-constructed state used
    // after it is the idle one.
    const NotchBridgeState down{NotchBridgeState::Case::unavailable, 0, "viewer gone"};
    EXPECT_EQ(AgentsPageModel::BridgeChip::axLabel(down),
              QStringLiteral("Desktop bridge unavailable: viewer gone"));
    EXPECT_TRUE(
        AgentsPageModel::BridgeChip::help(down).endsWith(QStringLiteral("Reason: viewer gone")));
    EXPECT_EQ(AgentsPageModel::BridgeChip::axLabel({}),
              QStringLiteral(u"Desktop bridge idle — no sessions bridged yet"));
    EXPECT_TRUE(AgentsPageModel::BridgeChip::help({}).contains(
        QStringLiteral(u"\"Link to investigation…\"")));
}

// A home that already ends in a slash gains no second one, so the root gives /.codex and not
// //.codex. A tilde is kept as it is, not expanded.
TEST(FirstRunModel, MarkerPathsTakeOneSlash) {
    EXPECT_EQ(FirstRunModel::markerPath(HookAgentKind::codex, QStringLiteral("/home/u/")),
              QStringLiteral("/home/u/.codex"));
    EXPECT_EQ(FirstRunModel::markerPath(HookAgentKind::claudeCode, QStringLiteral("~")),
              QStringLiteral("~/.claude"));
    EXPECT_EQ(FirstRunModel::markerPath(HookAgentKind::codex, QStringLiteral("/")),
              QStringLiteral("/.codex"));
}

// One verdict is changed step by step, so each check depends on the fields the earlier steps left;
// moving a step changes the text to expect.
TEST(VerdictChips, ClassEffectAndRefusal) {
    using tarnwick::PolicyEffect;
    using tarnwick::PolicyRisk;
    EXPECT_EQ(VerdictChipModel::classChip(std::nullopt), std::nullopt);
    const auto e = VerdictChipModel::classChip(PolicyRisk::e);
    const auto f = VerdictChipModel::classChip(PolicyRisk::f);
    // Both optionals are dereferenced below, which is undefined when they are empty, so the test
    // has to stop here in that case.
    ASSERT_TRUE(e && f);
    EXPECT_EQ(e->tint, f->tint);
    EXPECT_EQ(f->help,
              QStringLiteral(u"Class f — publish/deploy/spend/merge (the two-person vocabulary)"));
    EXPECT_EQ(VerdictChipModel::classChip(PolicyRisk::d)->tint, Look::stopFill());

    tarnwick::PolicyVerdict verdict;
    verdict.effect = PolicyEffect::ask;
    verdict.ruleID = "r9";
    verdict.reason = "why";
    // An ask gives no effect chip even though a rule and a reason are set; block and allow below
    // each give one.
    EXPECT_EQ(VerdictChipModel::effectChip(verdict), std::nullopt);
    verdict.effect = PolicyEffect::block;
    EXPECT_EQ(VerdictChipModel::effectChip(verdict)->help,
              QStringLiteral(u"a saved block rule governs this request — an allow attempt is "
                             u"refused (the deny reply goes out instead) — rule r9 — reason: why"));
    // Empty means different things for the two fields: a present but empty ruleID still writes the
    // word rule with nothing after it, while an empty reason drops its whole part.
    verdict.ruleID = "";
    verdict.reason = "";
    EXPECT_EQ(VerdictChipModel::effectChip(verdict)->help,
              QStringLiteral(u"a saved block rule governs this request — an allow attempt is "
                             u"refused (the deny reply goes out instead) — rule "));
    // Without a ruleID the rule part goes altogether. The reason is still empty from the step
    // above, so the allow sentence stands alone.
    verdict.ruleID.reset();
    verdict.effect = PolicyEffect::allow;
    EXPECT_EQ(VerdictChipModel::effectChip(verdict)->help,
              QStringLiteral("the saved policy endorses an allow"));

    const QString refused = QStringLiteral(u"a saved block rule refused the allow attempt — the "
                                           u"deny reply went out instead (the receipt reads "
                                           u"blockedByPolicy)");
    // Without a decision there is no chip, whatever the reason says. With one, the reason is
    // appended only when it is not empty.
    EXPECT_EQ(VerdictChipModel::refusalChip(std::nullopt, "x"), std::nullopt);
    EXPECT_EQ(VerdictChipModel::refusalChip(HookApprovalDecision::allowOnce(), "")->help, refused);
    EXPECT_EQ(VerdictChipModel::refusalChip(HookApprovalDecision::allowAlwaysSession(), "no pushes")
                  ->help,
              refused + QStringLiteral(u" — rule reason: no pushes"));
}

// The offer hangs on the newest row that belongs to the session, not on a limit notice somewhere
// in its past. Rows are given oldest first, so one pushed at the back becomes the newest.
TEST(AgentsLimitModel, OnlyTheSessionsLatestRowCounts) {
    const RegistrySessionKey key{"claude-code", 4242, "ttys001"};
    RegistrySession session;
    session.key = key;
    // The notice stands in capitals in the middle of a JSON payload, so the match has to ignore
    // case and the text around it.
    const std::string limitNote = R"({"message":"Claude USAGE LIMIT REACHED until 5pm"})";
    // The stop at 11 is newer than the notice at 10 but has pid 999, so it must not hide the
    // notice of process 4242.
    std::vector<HookFeedEntry> events{
        entry(key, HookEventKind::notification, 10, {}, limitNote),
        entry({"claude-code", 999, "ttys001"}, HookEventKind::stop, 11), // another process
    };
    const auto offer = AgentsLimitModel::offer(session, events);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->kind, HookLimitKind::usageLimit);
    EXPECT_EQ(
        AgentsLimitModel::offerText(*offer),
        QStringLiteral(u"Usage limit reached — continue in another agent, or try again later"));
    EXPECT_TRUE(
        AgentsLimitModel::help(offer->kind)
            .startsWith(QStringLiteral("The agent's own event says its usage limit was hit.")));

    // A prompt at 12 is now the latest row of process 4242, so the notice at 10 no longer counts.
    events.push_back(entry(key, HookEventKind::userPromptSubmit, 12));
    EXPECT_EQ(AgentsLimitModel::offer(session, events), std::nullopt);
    // Rows without pid and terminal belong only to a key without them.
    RegistrySession bare;
    bare.key = {"claude-code", std::nullopt, std::nullopt};
    EXPECT_EQ(AgentsLimitModel::offer(bare, events), std::nullopt);
    // A row whose key also lacks pid and terminal does match, so the same notice brings an offer
    // for the bare session.
    EXPECT_TRUE(AgentsLimitModel::offer(
        bare, {entry(bare.key, HookEventKind::notification, 1, {}, limitNote)}));

    // The text depends on the kind: a quota speaks of the credit balance, not of the usage limit.
    EXPECT_EQ(AgentsLimitModel::retryPrompt(HookLimitKind::usageLimit),
              QStringLiteral(u"You hit your usage limit and I chose “Retry after this turn” — "
                             u"please continue the current task now."));
    EXPECT_TRUE(AgentsLimitModel::retryPrompt(HookLimitKind::quota)
                    .startsWith(QStringLiteral("Your credit balance stopped the run")));
}

// The sink is judged before the hooks: failed, idle and stopped settle the state by themselves,
// even where an agent has its entries. The statuses matter once the sink listens.
TEST(LiveConnection, ResolvesFromTheSinkAndTheHookEntries) {
    HookInstallStatus entries;
    // This status has nothing but entriesPresent set, while the next one sets several other flags
    // and still counts as no agent. One status with entries beside one without is enough for
    // connectedClear.
    entries.entriesPresent = true;
    HookInstallStatus everythingButEntries{
        HookAgentKind::codex, true, false, true, true, true, false, {}};
    struct Case {
        HookSinkState sink;
        std::vector<HookInstallStatus> statuses;
        LiveConnectionState state;
    } cases[] = {
        {HookSinkState::failed("bind"), {entries}, LiveConnectionState::sinkFailed},
        {HookSinkState::idle(), {entries}, LiveConnectionState::sinkOff},
        {HookSinkState::stopped(), {}, LiveConnectionState::sinkOff},
        {HookSinkState::listening("/s"), {}, LiveConnectionState::listeningNoAgent},
        {HookSinkState::listening("/s"),
         {everythingButEntries},
         LiveConnectionState::listeningNoAgent},
        {HookSinkState::listening("/s"),
         {everythingButEntries, entries},
         LiveConnectionState::connectedClear},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LiveConnectionStates::resolve(c.sink, c.statuses), c.state) << c.sink.text;

    // The note ends with the socket's path, so an empty path leaves it at the colon and space. The
    // copy checked next must end with this same note.
    EXPECT_TRUE(HookInstallerCopy::notIncludedNote(QString()).endsWith(
        QStringLiteral("app's hook socket: ")));
    EXPECT_EQ(LiveConnectionStates::listeningNoAgentCopy(false, QStringLiteral("/run/s.sock")),
              QStringLiteral("The hook socket is up, but none of your agents has our hooks "
                             "installed, so nothing can reach it. ") +
                  HookInstallerCopy::notIncludedNote(QStringLiteral("/run/s.sock")));
    EXPECT_EQ(LiveConnectionStates::listeningNoAgentActionLabel(false), std::nullopt);

    // An installer focus opens the installer; a session focus and no focus at all leave it shut.
    EXPECT_FALSE(AgentsFocusConsumer::expandsInstaller(std::nullopt));
    EXPECT_FALSE(AgentsFocusConsumer::expandsInstaller(AgentsFocus::session({"codex", 1, {}})));
    EXPECT_TRUE(AgentsFocusConsumer::expandsInstaller(AgentsFocus::installer()));
}

TEST(HookEventRowSnapshot, StampsAgesAndCarriesNoDecision) {
    struct Case {
        double age;
        const char *stamp;
    } cases[] = {{0.5, "0s"},  {59.9, "59s"}, {60, "1m"},     {3599, "59m"},
                 {3600, "1h"}, {7199, "1h"},  {90000, "25h"}, {-5, "0s"}};
    const RegistrySessionKey key{"codex", 7, std::nullopt};
    // The row is filled like a request that was already allowed, so that comparing the whole
    // snapshot shows what is left out: the outcome must not turn into a decision.
    for (const Case &c : cases) {
        HookFeedEntry row = entry(key, HookEventKind::permissionRequest, 1000.25, "rm -rf x");
        row.toolName = "Bash";
        row.rawName = "PermissionRequest";
        row.outcome = HookEntryOutcome::allowed;
        // The quarter second is in both times and cancels out, so an age of 60 is 1060.25 less
        // 1000.25 and reads 1m.
        const HookEventRowSnapshot snapshot = hookEventRowSnapshot(row, at(1000.25 + c.age));
        EXPECT_EQ(snapshot.stamp, QString::fromLatin1(c.stamp)) << c.age;
        // The stamp was checked on its own, so it is copied into the expected value and this
        // comparison covers the rest, such as the time 1000.25 cut to 1000.
        EXPECT_EQ(snapshot,
                  (HookEventRowSnapshot{1000, snapshot.stamp, "permissionRequest",
                                        QStringLiteral("Bash"), "rm -rf x", DecisionState::none}));
    }
}

} // namespace
