#include "Overbrow/Assistant/AssistantConfigStore.h"
#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Desktop/AwarenessSettingsRows.h"
#include "Overbrow/Desktop/AwayDigest.h"
#include "Overbrow/Desktop/BriefingDigestModel.h"
#include "Overbrow/Desktop/DesktopHistory.h"
#include "Overbrow/Desktop/FirstRunGate.h"
#include "Overbrow/Desktop/GapPageRecords.h"
#include "Overbrow/Desktop/InboxAttentionModel.h"
#include "Overbrow/Desktop/OnboardingFlow.h"
#include "Overbrow/Desktop/ProviderStatusModel.h"
#include "Overbrow/Desktop/SessionsPageModel.h"
#include "Overbrow/Desktop/SettingsSection.h"
#include "Overbrow/Desktop/TeamPolicyLabel.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Stores/HistoryStore.h"

#include "Assistant/AssistantTestSupport.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace overbrow;
using State = RegistrySession::State;
using tarnwick::HookEventKind;

namespace {

IntakeTime at(int seconds) {
    return IntakeTime(std::chrono::seconds(1'750'000'000 + seconds));
}

RegistrySession session(const std::string &agent, std::optional<std::uint32_t> pid,
                        std::optional<std::string> tty, State state, int last = 0,
                        std::optional<std::string> title = std::nullopt) {
    return RegistrySession::make({agent, pid, std::move(tty)}, state, at(last),
                                 HookEventKind::preToolUse, std::nullopt, std::nullopt,
                                 std::move(title), std::nullopt, true);
}

QStringList headlines(const std::vector<BriefingDigestModel::Line> &lines) {
    QStringList out;
    for (const auto &line : lines)
        out << line.id + QStringLiteral("=") + line.headline +
                   (line.detail.isEmpty() ? QString() : QStringLiteral(" / ") + line.detail);
    return out;
}

} // namespace

TEST(BriefingDigestModel, SummaryLines) {
    const auto a = session("claude-code", 1, "t1", State::finished);
    const auto b = session("codex", 2, "t2", State::working);
    struct Case {
        const char *name;
        std::vector<RegistrySession> sessions;
        std::vector<std::string> outcomes;
        std::int64_t pending, queued;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}, 0, 0, {}},
        {"one session", {a}, {}, 0, 0, {"ran=1 agent session ran", "finished=1 finished"}},
        {"same key twice counts once",
         {a, session("claude-code", 1, "t1", State::working)},
         {},
         0,
         0,
         {"ran=1 agent session ran", "finished=1 finished / 1 still running"}},
        {"three finished, two working",
         {a, session("a", 3, {}, State::finished), session("a", 4, {}, State::finished), b,
          session("b", 5, {}, State::working)},
         {},
         0,
         0,
         {"ran=5 agent sessions ran", "finished=3 finished / 2 still running"}},
        {"only working", {b}, {}, 0, 0, {"ran=1 agent session ran", "running=1 still running"}},
        {"only waiting",
         {session("a", 9, {}, State::waitingApproval)},
         {},
         0,
         0,
         {"ran=1 agent session ran"}},
        {"allowed kinds count, others never",
         {},
         {"allowed", "allowedAlways(session)", "expired", "hookGone", "appQuit", "Denied", "x"},
         0,
         0,
         {"decisions=Decisions: 2 allowed / receipts in the local ledger"}},
        {"denied only",
         {},
         {"denied"},
         0,
         0,
         {"decisions=Decisions: 1 denied / receipts in the local ledger"}},
        {"one held, one queued",
         {},
         {},
         1,
         1,
         {"waiting=1 approval waiting on you", "queued=1 follow-up queued"}},
        {"plurals",
         {},
         {"allowed", "denied"},
         2,
         3,
         {"decisions=Decisions: 1 allowed, 1 denied / receipts in the local ledger",
          "waiting=2 approvals waiting on you", "queued=3 follow-ups queued"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            headlines(BriefingDigestModel::summarize(c.sessions, c.outcomes, c.pending, c.queued)),
            c.expected)
            << c.name;
}

TEST(AwayDigest, BucketsAndLines) {
    struct Case {
        State state;
        std::vector<std::string> outcomes;
        AwayBucket bucket;
        const char *line;
    };
    const Case cases[] = {
        {State::waitingApproval, {"denied"}, AwayBucket::needsYou, "Needs you"},
        {State::finished, {"denied"}, AwayBucket::wentWrong, "Went wrong"},
        {State::working, {}, AwayBucket::finished, "Still running"},
        {State::finished, {"appQuit"}, AwayBucket::finished, "Finished"},
        {State::finished, {"allowed", "expired"}, AwayBucket::wentWrong, "Went wrong"},
        {State::working, {"blockedByPolicy"}, AwayBucket::wentWrong, "Went wrong"},
        {State::finished, {"Denied", "hookgone"}, AwayBucket::finished, "Finished"},
        {State::working, {"hookGone"}, AwayBucket::wentWrong, "Went wrong"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AwayDigest::bucket(c.state, c.outcomes), c.bucket);
        EXPECT_EQ(AwayDigest::subtitle(c.state, AwayDigest::bucket(c.state, c.outcomes)),
                  QString::fromLatin1(c.line));
    }
}

TEST(AwayDigest, OutcomeCodesComeFromTheTimelineInOrder) {
    testsupport::TempDir dir;
    HistoryStore history(dir.path() / "history");
    history.load(7, at(100));
    const RegistrySessionKey key{"claude-code", 7, "t7"};
    const auto entry = [&](int s, std::optional<HistoryOutcome> outcome,
                           const std::string &agent = "claude-code") {
        history.record(HistoryEntry::make(QUuid::createUuid(), at(s), agent, 7, "t7", std::nullopt,
                                          HookEventKind::permissionRequest, "Bash", "ls", outcome,
                                          std::nullopt, std::nullopt, std::nullopt));
    };
    entry(1, HistoryOutcome::of(HistoryOutcome::Kind::allowed));
    entry(2, std::nullopt);
    entry(3, HistoryOutcome::unmodeled("blockedByPolicy"));
    entry(4, HistoryOutcome::of(HistoryOutcome::Kind::allowed));
    entry(5, HistoryOutcome::of(HistoryOutcome::Kind::denied), "codex");
    const ReceiptsStore receipts{dir.path() / "missing.jsonl"};
    EXPECT_EQ(AwayHistoryCodes::codes(key, history, receipts),
              (std::vector<std::string>{"allowed", "blockedByPolicy", "allowed"}));
}

TEST(TeamPolicyLabel, NamesTheSourceAndAnyFileError) {
    LocalPolicyStore::Loaded loaded;
    loaded.source = LocalPolicyStore::Source::starter;
    EXPECT_EQ(TeamPolicyLabel::lines(loaded),
              (QStringList{"Source: starter policy.",
                           "Local policy.json or the starter policy. Not a team policy."}));
    loaded.source = LocalPolicyStore::Source::file;
    loaded.fileError = "";
    EXPECT_EQ(TeamPolicyLabel::lines(loaded).size(), 2);
    EXPECT_EQ(TeamPolicyLabel::lines(loaded).front(), "Source: policy.json on this computer.");
    loaded.source = LocalPolicyStore::Source::starter;
    loaded.fileError = "policy.json failed validation \u2014 showing the starter policy instead: x";
    EXPECT_EQ(TeamPolicyLabel::lines(loaded).last(), QString::fromStdString(*loaded.fileError));
}

TEST(InboxAttentionModel, RowsInTheirOrder) {
    using Row = InboxAttentionModel::Row;
    HookPendingRequest held;
    held.agent = "claude-code";
    held.toolName = "Bash";
    held.summary = "git push";
    HookPendingRequest noTool;
    noTool.agent = "codex";
    noTool.summary = "edit";
    const auto rows = InboxAttentionModel::rows({held, noTool}, {"claude-code: ttys1"},
                                                {{"codex", "carry on"}}, "the hook sink is off");
    EXPECT_EQ(rows, (std::vector<Row>{Row::heldApproval("claude-code", "Bash", "git push"),
                                      Row::heldApproval("codex", std::nullopt, "edit"),
                                      Row::sinkDown("the hook sink is off"),
                                      Row::waitingSession("claude-code: ttys1"),
                                      Row::queuedFollowUp("codex", "carry on"),
                                      Row::securityDecisions()}));
    EXPECT_EQ(InboxAttentionModel::rows({}, {}, {}, std::nullopt),
              (std::vector<Row>{Row::securityDecisions()}));

    EXPECT_EQ(InboxAttentionModel::sinkDownReason(HookSinkState::listening("/s")), std::nullopt);
    EXPECT_EQ(InboxAttentionModel::sinkDownReason(HookSinkState::failed("bind: in use")),
              QStringLiteral("bind: in use"));
    EXPECT_EQ(InboxAttentionModel::sinkDownReason(HookSinkState::idle()),
              QStringLiteral("the hook sink is off"));
    EXPECT_EQ(InboxAttentionModel::sinkDownReason(HookSinkState::stopped()),
              QStringLiteral("the hook sink is off"));
}

TEST(SessionsPageModel, LiveRowsReadTheirStatePastRowsTheirAge) {
    const IntakeTime now = at(10'000);
    const std::vector<HistoryStore::HistorySession> history{
        {session("claude-code", 1, "t1", State::working, 9'990), true},
        {session("codex", 2, std::nullopt, State::waitingApproval, 100), true},
        {session("codex", std::nullopt, "t3", State::finished, 3'000), true},
        {session("pi", 4, "t4", State::working, 9'999), false},
        {session("pi", 5, "t5", State::finished, 10'000 - 7'200), false},
    };
    QStringList lines, rowIDs;
    for (const auto &row : SessionsPageModel::rows(history, now)) {
        lines << row.statusLine;
        rowIDs << row.id();
    }
    EXPECT_EQ(lines, (QStringList{QStringLiteral(u"RUNNING · WORKING IN ITS TERMINAL"),
                                  QStringLiteral(u"WAITING ON YOU"), QStringLiteral(u"DONE · IDLE"),
                                  QStringLiteral(u"LAST SEEN WORKING · 1s ago"),
                                  QStringLiteral(u"DONE · 2h ago")}));
    EXPECT_EQ(rowIDs,
              (QStringList{"claude-code|1|t1", "codex|2|-", "codex|-|t3", "pi|4|t4", "pi|5|t5"}));
}

TEST(SettingsSections, GroupsAndCatalogue) {
    QStringList titles;
    for (SettingsSectionGroup group : SettingsSectionGroups::allCases) {
        titles << SettingsSectionGroups::id(group).toUpper();
        for (SettingsSection section : SettingsSectionGroups::sections(group))
            titles << SettingsSections::id(section);
    }
    EXPECT_EQ(titles,
              (QStringList{"GENERAL", "This Mac", "Sidebar", "While I was gone",
                           "Text the assistant", "Notifications", "ACCOUNT AND ASSISTANT",
                           "Assistant", "Account", "Plan", "Assistant mode", "Voice", "Policy",
                           "Privacy", "SUPPORT", "Setup", "About", "Help and support"}));
    EXPECT_EQ(SettingsSections::fromRawValue(QStringLiteral("This Mac")), SettingsSection::thisMac);
    EXPECT_EQ(SettingsSections::fromRawValue(QStringLiteral("this mac")), std::nullopt);
    EXPECT_EQ(SettingsSections::fromRawValue(QStringLiteral("This Mac ")), std::nullopt);
    EXPECT_EQ(SettingsSections::specAnchor(SettingsSection::voice),
              QStringLiteral(u"§6.1 (Voice)"));
    EXPECT_EQ(SettingsSections::specAnchor(SettingsSection::textAssistant),
              QStringLiteral(u"§6.1 (text-messaging section)"));

    const auto rowsOf = [](SettingsSection section) {
        QStringList out;
        for (const SettingsPaneRow &row : SettingsPaneCatalog::rows(section))
            out << row.id + (row.isWired() ? QStringLiteral(":real") : QStringLiteral(":no"));
        return out;
    };
    EXPECT_EQ(rowsOf(SettingsSection::thisMac),
              (QStringList{"permissions:real", "hook-sink:real", "login-item:real",
                           "usage-counts:no", "crash-reports:no"}));
    EXPECT_EQ(rowsOf(SettingsSection::about), (QStringList{"version:real", "updates:no"}));
    EXPECT_EQ(rowsOf(SettingsSection::setup), (QStringList{"onboarding:real", "import:no"}));
    EXPECT_EQ(rowsOf(SettingsSection::privacy),
              (QStringList{"privacy-catalog:real", "privacy-matrix:no"}));
    EXPECT_EQ(rowsOf(SettingsSection::policy), (QStringList{"policy-file:real", "policy-team:no"}));
    EXPECT_EQ(rowsOf(SettingsSection::assistant), (QStringList{"Assistant:no"}));
    const SettingsPaneRow sidebar = SettingsPaneCatalog::rows(SettingsSection::sidebar).front();
    EXPECT_EQ(sidebar.title, "Sidebar");
    EXPECT_EQ(sidebar.detail, "Which destinations stay in the sidebar. Not built in this shell.");
}

TEST(OnboardingFlow, StepsModelAndCards) {
    OnboardingModel model;
    EXPECT_TRUE(model.isFirstStep());
    QStringList seen;
    for (int i = 0; i < 9; ++i) {
        seen << OnboardingSteps::progress(model.step) + QStringLiteral(" ") +
                    OnboardingSteps::title(model.step);
        model.advance();
    }
    EXPECT_EQ(seen, (QStringList{"1 of 8 Meet Tarnwick", "2 of 8 What the shell may see",
                                 "3 of 8 Screen recording, explained", "4 of 8 Connect your agents",
                                 "5 of 8 Approvals, rehearsed", "6 of 8 Global hotkeys",
                                 "7 of 8 Packs", "8 of 8 You're set", "8 of 8 You're set"}));
    EXPECT_TRUE(model.isLastStep());
    for (int i = 0; i < 9; ++i)
        model.goBack();
    EXPECT_EQ(model.step, OnboardingStep::meet);
    EXPECT_EQ(OnboardingModel::stepBefore(OnboardingStep::meet), std::nullopt);
    EXPECT_EQ(OnboardingModel::stepAfter(OnboardingStep::done), std::nullopt);
    EXPECT_EQ(OnboardingSteps::fromRawValue(QStringLiteral("hotkeys")), OnboardingStep::hotkeys);
    EXPECT_EQ(OnboardingSteps::fromRawValue(QStringLiteral("Hotkeys")), std::nullopt);

    using A = OnboardingCardAction;
    struct Case {
        OnboardingStep step;
        bool installer;
        A action;
        std::optional<QString> label;
    };
    const Case cases[] = {
        {OnboardingStep::meet, true, A::none, std::nullopt},
        {OnboardingStep::see, false, A::none, std::nullopt},
        {OnboardingStep::agents, true, A::connectAgents,
         QStringLiteral(u"Open the Agents tab — hook installer")},
        {OnboardingStep::agents, false, A::none,
         QStringLiteral("Hook installer not included in this build")},
        {OnboardingStep::approve, false, A::none,
         QStringLiteral("Rehearse an approval (not built)")},
        {OnboardingStep::hotkeys, false, A::showHotkeys, std::nullopt},
        {OnboardingStep::packs, true, A::none, QStringLiteral("Browse packs (not built)")},
        {OnboardingStep::done, false, A::finishAndOpenMainWindow,
         QStringLiteral("Open the main window")},
    };
    for (const Case &c : cases) {
        const OnboardingCard card = OnboardingCard::card(c.step, c.installer);
        EXPECT_EQ(card.action, c.action) << OnboardingSteps::id(c.step).toStdString();
        EXPECT_EQ(card.actionLabel, c.label) << OnboardingSteps::id(c.step).toStdString();
        EXPECT_EQ(card.isActionable(), c.action != A::none);
    }
    // Without the installer the agents step names the full socket path, nothing after it; with
    // it, the step speaks of the installer.
    EXPECT_TRUE(OnboardingSteps::bodyForAgents(false, QStringLiteral("/home/u/s.sock"))
                    .endsWith(QStringLiteral("app's hook socket: /home/u/s.sock")));
    EXPECT_EQ(OnboardingSteps::body(OnboardingStep::agents, QStringLiteral("/home/u/s.sock")),
              OnboardingSteps::bodyForAgents(true, QString()));
    QStringList held;
    for (const auto &row : OnboardingPermissionRows::rows())
        held << row.id + (row.holdsIt ? QStringLiteral("+") : QStringLiteral("-"));
    EXPECT_EQ(held,
              (QStringList{"screen-", "accessibility-", "microphone-", "files+", "network+"}));
    EXPECT_EQ(OnboardingPermissionRows::networkValue(), OnboardingPermissionRows::rows()[4].value);
}

TEST(FirstRunGate, ClaimsOnce) {
    testsupport::TempDir dir;
    UserDefaults defaults(QString::fromStdString((dir.path() / "d.json").string()));
    EXPECT_TRUE(FirstRunGate::shouldAutoPresent(defaults));
    EXPECT_FALSE(defaults.contains(FirstRunGate::presentedDefaultsKey));
    EXPECT_TRUE(FirstRunGate::claimAutoPresentation(defaults));
    EXPECT_FALSE(FirstRunGate::claimAutoPresentation(defaults));
    EXPECT_FALSE(FirstRunGate::shouldAutoPresent(defaults));
    EXPECT_EQ(defaults.boolValue(FirstRunGate::presentedDefaultsKey), true);
}

TEST(AwarenessCheckChoices, PresetsAndAStoredValueOutsideThem) {
    const auto labels = [](int stored) {
        QStringList out;
        for (const auto &choice : AwarenessCheckChoices::options(stored))
            out << choice.label;
        return out;
    };
    const QStringList presets{"Off", "1 minute", "5 minutes", "15 minutes", "1 hour"};
    EXPECT_EQ(labels(0), presets);
    EXPECT_EQ(labels(60), presets);
    EXPECT_EQ(labels(30), presets + QStringList{"30 minutes"});
    EXPECT_EQ(labels(1440), presets + QStringList{"1440 minutes"});
    EXPECT_EQ(AwarenessCheckChoices::label(2), "2 minutes");
}

TEST(ProviderStatusModel, ReadsPresenceAndReadinessNeverTheKey) {
    testsupport::TempDir dir;
    UserDefaults defaults(QString::fromStdString((dir.path() / "d.json").string()));
    AssistantConfigStore config(defaults);
    assistanttest::FakeKeys keys;
    keys.put(AssistantProviderID::anthropic, QStringLiteral("sk-ant-secret"));
    const int readsBefore = keys.secrets->reads;
    const auto statuses =
        ProviderStatusModel::statuses(AssistantProviderCatalog::all(), config, *keys.store);
    ASSERT_EQ(statuses.size(), std::size_t(AssistantProviderCatalog::all().size()));
    EXPECT_EQ(keys.secrets->reads, readsBefore); // presence only
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        const auto &status = statuses[i];
        const AssistantProvider &provider = AssistantProviderCatalog::all()[qsizetype(i)];
        EXPECT_EQ(status.providerID, provider.id);
        EXPECT_EQ(status.displayName, provider.displayName);
        const bool anthropic = provider.id == AssistantProviderID::anthropic;
        EXPECT_EQ(status.keyPresent, anthropic);
        EXPECT_EQ(ProviderStatusModel::keyLine(status),
                  anthropic
                      ? QStringLiteral("API key: stored in this computer's keyring (value never "
                                       "displayed).")
                      : QStringLiteral("API key: not set."));
        EXPECT_FALSE(ProviderStatusModel::keyLine(status).contains(QStringLiteral("secret")));
        if (provider.requiresUserBaseURL)
            EXPECT_EQ(status.readiness.kind, AssistantReadiness::Kind::missingBaseURL);
        else if (!anthropic)
            EXPECT_EQ(status.readiness.kind, AssistantReadiness::Kind::missingKey);
        else
            EXPECT_TRUE(status.isReady());
    }
}

TEST(InboxBoard, AddsTrimmedTitlesAndHidesSnoozedOnes) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);
    std::vector<InboxItem> items = InboxBoard::add(QStringLiteral(" \n\t"), {});
    EXPECT_TRUE(items.empty());
    items = InboxBoard::add(QStringLiteral("  ship it \n"), items);
    items = InboxBoard::add(QStringLiteral("ship it"), items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "ship it");
    EXPECT_NE(items[0].id, items[1].id);
    items[0].snooze(now);
    items[1].snooze(now.addSecs(1));
    const auto shown = InboxBoard::visible(items, now);
    ASSERT_EQ(shown.size(), 1u); // a snooze that ends now shows
    EXPECT_EQ(shown[0].id, items[0].id);
    EXPECT_EQ(ModelSlot(QStringLiteral("Chat")).reason, "No model provider is configured");
}

TEST(DesktopHistory, LoadsWhenNeverLoadedOrOnANewDay) {
    testsupport::TempDir dir;
    HistoryStore history(dir.path() / "history");
    const IntakeTime today = at(0);
    EXPECT_TRUE(DesktopHistory::needsLoad(history, today));
    EXPECT_TRUE(DesktopHistory::ensureLoaded(history, today));
    EXPECT_FALSE(DesktopHistory::ensureLoaded(history, today + std::chrono::seconds(1)));
    EXPECT_EQ(history.loadedDays().size(), 7u);
    const IntakeTime tomorrow = today + std::chrono::hours(24);
    EXPECT_TRUE(DesktopHistory::needsLoad(history, tomorrow));
    EXPECT_TRUE(DesktopHistory::ensureLoaded(history, tomorrow));
    EXPECT_EQ(*std::ranges::max_element(history.loadedDays()), HistoryStore::dayString(tomorrow));
}
