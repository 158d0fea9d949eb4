// The Agents tab's rows: the activity line, the session row with its clock and controls, the
// flat row, the live and demonstration event cards, and the rows' entrance.

#include "Tabs/AgentsTestSupport.h"

#include "Awareness/AwarenessShots.h"

#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/LedgerViewer/InvestigationsController.h"
#include "Overbrow/Platform/ReduceMotion.h"
#include "Overbrow/Tabs/Agents/AgentActivityLine.h"
#include "Overbrow/Tabs/Agents/AgentSessionRow.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/FlatAgentsRow.h"
#include "Overbrow/Tabs/Agents/HookEventRow.h"
#include "Overbrow/Tabs/Agents/InitialStagger.h"
#include "Overbrow/Tabs/Agents/LinkInvestigationControl.h"
#include "Overbrow/Tabs/Agents/LiveHookRow.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include "Support/Layouts.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace overbrow;
using namespace agentstest;
using State = RegistrySession::State;
using tarnwick::HookEventKind;
using tarnwick::PolicyEffect;

namespace {

QStringList visibleTexts(QWidget *root) {
    QStringList texts;
    for (auto *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root))
            continue;
        if (auto *label = qobject_cast<LookLabel *>(w))
            texts << label->text();
        else if (auto *selectable = qobject_cast<SelectableLabel *>(w))
            texts << selectable->fullText();
        else if (auto *chip = qobject_cast<StateChip *>(w))
            texts << chip->text();
    }
    return texts;
}

RegistrySession sessionOf(const RegistrySessionKey &key, State state, double first = 100,
                          double last = 200) {
    return RegistrySession::make(key, state, at(last), HookEventKind::preToolUse, std::nullopt,
                                 at(first), std::nullopt, std::nullopt, true);
}

TEST(AgentActivityLine, SplitsAtTheFirstDot) {
    using Parts = AgentActivityLine::Parts;
    struct Case {
        QString text;
        Parts parts;
    } cases[] = {
        {QStringLiteral("WAITING ON YOU"), {QStringLiteral("WAITING ON YOU"), std::nullopt}},
        {QStringLiteral(u"DONE · IDLE"), {QStringLiteral("DONE"), QStringLiteral("IDLE")}},
        {QStringLiteral(u"WAITING ON YOU · "), {QStringLiteral("WAITING ON YOU"), std::nullopt}},
        {QStringLiteral(u"A\t· b · c"), {QStringLiteral("A"), QStringLiteral(u"b · c")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AgentActivityLine::split(c.text), c.parts) << c.text.toStdString();
    EXPECT_EQ(AgentActivityLine::headColor(State::working), TarnwickSurfaces::statusGreen());
    EXPECT_EQ(AgentActivityLine::headColor(State::finished), Look::textSecondary());
    AgentActivityLine line(QStringLiteral(u"WAITING ON YOU · bash"), State::waitingApproval);
    EXPECT_EQ(line.accessibleName(), QStringLiteral(u"WAITING ON YOU · BASH"));
    EXPECT_TRUE(line.toolTip().startsWith(QStringLiteral("A PermissionRequest from this session")));
}

TEST(AgentSessionRow, StatusClockAndControlsFollowTheSession) {
    Desk desk;
    desk.givePolicy(PolicyEffect::ask);
    const RegistrySessionKey key{"claude-code", 4242, "ttys001"};
    const ApprovalRecord record = desk.hold("git status");
    int opened = 0;
    AgentSessionRow row(sessionOf(key, State::waitingApproval, 100, 150), record, desk.center,
                        std::nullopt, [&] { ++opened; });
    row.setClock([] { return at(100 + 3700); });
    EXPECT_EQ(row.statusText(), QStringLiteral(u"WAITING ON YOU · Bash"));
    EXPECT_EQ(row.clock()->text(), QStringLiteral("1h"));
    EXPECT_TRUE(row.clock()->toolTip().endsWith(QStringLiteral("latest event was 1h ago.")));
    ASSERT_NE(row.controls(), nullptr);
    row.chevron()->click();
    EXPECT_EQ(opened, 1);

    // A typed reason stays while the record is the same one.
    row.controls()->setDenyReason(QStringLiteral("wait"));
    ApprovalRecord armed = *desk.center.record(record.id);
    armed.awaitingAllowAlwaysConfirm = true;
    row.setPending(armed);
    ASSERT_NE(row.controls(), nullptr);
    EXPECT_EQ(row.controls()->denyReason(), QStringLiteral("wait"));

    // The override wins, the colour still follows the state.
    row.setStatusOverride(QStringLiteral(u"DONE · 3h ago"));
    EXPECT_EQ(row.activityLine()->text(), QStringLiteral(u"DONE · 3h ago"));
    EXPECT_EQ(row.activityLine()->state(), State::waitingApproval);

    ApprovalRecord settled = armed;
    settled.state = ApprovalState::decided(HookApprovalDecision::allowOnce());
    row.setPending(settled);
    EXPECT_EQ(row.controls(), nullptr) << "a record that left pending shows no controls";

    // A session that starts in the future has existed for 0s.
    row.setSession(sessionOf(key, State::working, 100 + 4000, 100 + 4000));
    EXPECT_EQ(row.clock()->text(), QStringLiteral("0s"));
}

TEST(FlatAgentsRow, OpensFromAClickOrReturnOnlyWithAnAction) {
    int taps = 0;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *row = new FlatAgentsRow(
        new LookLabel(QStringLiteral("codex: ttys9"), Look::sans(12), Look::textPrimary()), true,
        true);
    auto *demo = new FlatAgentsRow(
        new LookLabel(QStringLiteral("demo"), Look::sans(12), Look::textPrimary()), false, false);
    column->addWidget(row);
    column->addWidget(demo);
    row->setTapAction([&] { ++taps; }, QStringLiteral("codex: ttys9"));
    ASSERT_TRUE(showActive(&window, {320, 160}));
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(taps, 1);
    row->setFocus(Qt::TabFocusReason);
    press(&window, Qt::Key_Return);
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(row->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(demo->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(demo, Qt::LeftButton);
    EXPECT_EQ(taps, 2);
}

TEST(FlatAgentsRow, APendingRowsTextsStartClearOfItsBar) {
    Desk desk;
    desk.givePolicy(PolicyEffect::ask);
    const ApprovalRecord record = desk.hold("git push");
    auto *session =
        new AgentSessionRow(sessionOf({"claude-code", 4242, "ttys003"}, State::waitingApproval),
                            record, desk.center, std::nullopt, {});
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *row = new FlatAgentsRow(session, false, true);
    column->addWidget(row);
    ASSERT_TRUE(showActive(&window, {560, 400}));
    ASSERT_NE(session->controls(), nullptr);
    ASSERT_TRUE(visibleTexts(session).contains(QStringLiteral("Bash(git push)")));

    const auto leftmostText = [&] {
        int left = std::numeric_limits<int>::max();
        for (auto *w : row->findChildren<QWidget *>())
            if (w->isVisibleTo(row) &&
                (qobject_cast<LookLabel *>(w) || qobject_cast<SelectableLabel *>(w)))
                left = std::min(left, w->mapTo(row, QPoint(0, 0)).x());
        return left;
    };
    // The bar is 2.5 wide; the session rule and the key hint have no fill to hide it under.
    EXPECT_GE(leftmostText(), 4);
    row->setPending(false);
    settle();
    EXPECT_EQ(session->mapTo(row, QPoint(0, 0)).x(), 0) << "without the bar the row is full width";
}

// A request held while the list is on screen, in a scrolled page as the panel has it: the
// row grows to hold its controls without pushing into the row below, and takes back its
// former height once the request is decided.
TEST(FlatAgentsRow, AWaitingRowGrowsForItsControlsAndGivesTheRoomBack) {
    Desk desk;
    desk.givePolicy(PolicyEffect::ask);
    const RegistrySessionKey key{"claude-code", 4242, "ttys003"};
    auto *session = new AgentSessionRow(sessionOf(key, State::working), std::nullopt, desk.center,
                                        std::nullopt, {});
    auto *row = new FlatAgentsRow(session, true, false);
    auto *below =
        new FlatAgentsRow(new AgentSessionRow(sessionOf({"codex", 4243, "ttys004"}, State::working),
                                              std::nullopt, desk.center, std::nullopt, {}),
                          false, false);
    QScrollArea area;
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 12);
    column->addWidget(row);
    column->addWidget(below);
    column->addStretch(1);
    area.setWidget(page);
    ASSERT_TRUE(showActive(&area, {550, 600}));
    testsupport::settleLayouts(&area);
    const int idle = row->height();

    const ApprovalRecord record = desk.hold("git push", {"claude-code", 4242, "ttys003"});
    session->setPending(record);
    row->setPending(true);
    testsupport::settleLayouts(&area);
    ASSERT_NE(session->controls(), nullptr);
    EXPECT_GT(row->height(), idle + 100);
    EXPECT_EQ(testsupport::layoutFaults(row), QStringList());
    EXPECT_GE(below->y(), row->geometry().bottom());

    ASSERT_TRUE(desk.center.decide(record.id, HookApprovalDecision::allowOnce()));
    ASSERT_TRUE(desk.settled(record.id));
    session->setPending(desk.center.record(record.id));
    row->setPending(false);
    testsupport::settleLayouts(&area);
    EXPECT_EQ(session->controls(), nullptr);
    EXPECT_EQ(row->height(), idle);
    EXPECT_EQ(testsupport::layoutFaults(row), QStringList());
}

TEST(FlatAgentsRow, AClickOnItsSelectableTitleOpensItADragSelects) {
    int taps = 0;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *title = new SelectableLabel(QStringLiteral("claude-code: ttys002 in the big repository"),
                                      Look::sans(14.5, QFont::Medium), Look::textPrimary());
    auto *row = new FlatAgentsRow(title, false, false);
    row->setTapAction([&] { ++taps; }, title->fullText());
    column->addWidget(row);
    ASSERT_TRUE(showActive(&window, {420, 80}));
    const QPoint mid(20, title->height() / 2);
    QTest::mouseClick(title, Qt::LeftButton, {}, mid);
    settle();
    EXPECT_EQ(taps, 1) << "a click on the title opens the row";

    QTest::mousePress(title, Qt::LeftButton, {}, mid);
    QMouseEvent move(QEvent::MouseMove, QPointF(mid + QPoint(120, 0)),
                     title->mapToGlobal(QPointF(mid + QPoint(120, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(title, &move);
    QTest::mouseRelease(title, Qt::LeftButton, {}, mid + QPoint(120, 0));
    settle();
    EXPECT_TRUE(title->hasSelectedText());
    EXPECT_EQ(taps, 1) << "a drag selects and opens nothing";
}

TEST(LiveHookRow, SourceLineBadgeAndLimitChip) {
    const RegistrySessionKey key{"claude-code", 4242, "ttys003"};
    HookFeedEntry row = entry(key, HookEventKind::preToolUse, 10, "git status");
    row.permissionMode =
        tarnwick::HookPermissionMode(tarnwick::HookPermissionMode::Kind::acceptEdits);
    EXPECT_EQ(LiveHookRow::sourceLine(row),
              QStringLiteral(u"claude-code · pid 4242 · tty ttys003 · mode accept edits"));
    row.permissionMode = tarnwick::HookPermissionMode::other("yolo");
    EXPECT_TRUE(LiveHookRow::sourceLine(row).endsWith(QStringLiteral(u"· mode unknown")));
    const HookFeedEntry bare =
        entry({"codex", std::nullopt, std::nullopt}, HookEventKind::other, 1);
    EXPECT_EQ(LiveHookRow::sourceLine(bare), QStringLiteral(u"codex · pid — · tty — · mode —"));
    EXPECT_EQ(LiveHookRow::badgeText(bare), QStringLiteral("Other"));
    HookFeedEntry named = bare;
    named.rawName = "BeforeToolThing";
    EXPECT_EQ(LiveHookRow::badgeText(named), QStringLiteral("BeforeToolThing"));
    EXPECT_EQ(LiveHookRow::badgeTint(HookEventKind::stopFailure), Look::stopFill());
    EXPECT_EQ(LiveHookRow::badgeTint(HookEventKind::permissionRequest), Look::waitFill());

    const std::string limit = R"({"message":"USAGE LIMIT REACHED — resets at 5"})";
    EXPECT_EQ(LiveHookRow::limitPhrase(entry(key, HookEventKind::notification, 1, {}, limit)),
              QStringLiteral("usage limit reached"));
    EXPECT_EQ(LiveHookRow::limitPhrase(entry(key, HookEventKind::postToolUse, 1, {}, limit)),
              std::nullopt);
}

TEST(LiveHookRow, ShowsThePayloadRedactedAndCutToThreeLines) {
    Desk desk;
    const std::string secret = "sk-ant-api03-" + std::string(40, 'A');
    std::string payload = R"({"tool_input":{"command":"curl -H 'x-api-key: )" + secret +
                          R"('"},"pad":")" + std::string(600, 'x') + "\"}";
    HookFeedEntry row = entry({"claude-code", 1, "t"}, HookEventKind::postToolUse, 1, {}, payload);
    LiveHookRow card(row, desk.center);
    card.resize(360, card.heightForWidth(360) > 0 ? card.heightForWidth(360) : 300);
    card.show();
    settle();
    EXPECT_FALSE(card.payload()->text().contains(QString::fromStdString(secret)));
    EXPECT_TRUE(card.payload()->text().contains(QStringLiteral("[redacted]")));
    EXPECT_TRUE(card.payload()->isCut());
    EXPECT_FALSE(visibleTexts(&card).contains(LiveHookRow::outcomeUnavailable()))
        << "no decision area for a PostToolUse row";
    EXPECT_FALSE(visibleTexts(&card).contains(QString())) << "no empty summary line";
}

TEST(LiveHookRow, TheDecisionAreaFollowsTheRecordAndTheFeed) {
    Desk desk;
    desk.givePolicy(PolicyEffect::ask);
    const ApprovalRecord record = desk.hold("git status");
    const HookFeedEntry *held = nullptr;
    for (const HookFeedEntry &e : desk.running.feed->events())
        if (e.id == record.id)
            held = &e;
    ASSERT_NE(held, nullptr);
    LiveHookRow card(*held, desk.center);
    ASSERT_NE(card.controls(), nullptr);
    card.controls()->approveButton()->click();
    EXPECT_EQ(desk.reply(0), std::optional(allowReply()));
    ASSERT_TRUE(desk.settled(record.id));
    settle();
    EXPECT_EQ(card.controls(), nullptr);
    EXPECT_TRUE(visibleTexts(&card).contains(QStringLiteral("allowed")));
    EXPECT_TRUE(visibleTexts(&card).contains(QStringLiteral("reply written, connection closed")));

    // Once the feed marks the row, its outcome and time win over the record.
    HookFeedEntry marked = *held;
    marked.outcome = HookEntryOutcome::expired;
    marked.outcomeAt.reset();
    card.setEntry(marked);
    const QStringList texts = visibleTexts(&card);
    EXPECT_TRUE(texts.contains(QStringLiteral("expired")));
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(),
                             [](const QString &t) { return t.startsWith(QStringLiteral("at ")); }));

    // A request that ended before the centre watched.
    HookFeedEntry unknown = *held;
    unknown.id = QUuid::createUuid();
    unknown.outcome.reset();
    LiveHookRow orphan(unknown, desk.center);
    EXPECT_TRUE(visibleTexts(&orphan).contains(LiveHookRow::outcomeUnavailable()));
    EXPECT_EQ(orphan.controls(), nullptr);
}

TEST(LiveHookRow, ACardGivenAnotherEntryReadsAsOneMadeForIt) {
    Desk desk;
    desk.givePolicy(PolicyEffect::ask);
    const ApprovalRecord record = desk.hold("git status");
    std::optional<HookFeedEntry> held;
    for (const HookFeedEntry &e : desk.running.feed->events())
        if (e.id == record.id)
            held = e;
    ASSERT_TRUE(held);
    const RegistrySessionKey key{"claude-code", 4242, "ttys003"};
    HookFeedEntry tool = entry(key, HookEventKind::preToolUse, 10, "cargo test");
    tool.toolName = "Bash";
    const HookFeedEntry limit =
        entry(key, HookEventKind::notification, 11, {},
              R"({"message":"usage limit reached","pad":")" + std::string(500, 'x') + "\"}");
    HookFeedEntry denied = entry(key, HookEventKind::permissionRequest, 12, "rm -rf build");
    denied.outcome = HookEntryOutcome::denied;
    denied.outcomeAt = at(13);
    const HookFeedEntry bare =
        entry({"codex", std::nullopt, std::nullopt}, HookEventKind::other, 14);
    const std::vector<HookFeedEntry> entries{tool, limit, *held, denied, bare};

    const auto shown = [](LiveHookRow &card) {
        card.resize(420, card.heightForWidth(420));
        card.show();
        settle();
        QStringList texts = visibleTexts(&card);
        for (auto *chip : card.findChildren<StateChip *>())
            if (chip->isVisibleTo(&card) && !chip->toolTip().isEmpty())
                texts << chip->toolTip();
        texts << card.payload()->text();
        texts.sort();
        return texts;
    };
    for (const HookFeedEntry &from : entries)
        for (const HookFeedEntry &to : entries) {
            if (from.id == to.id)
                continue;
            LiveHookRow card(from, desk.center);
            shown(card);
            card.setEntry(to);
            LiveHookRow made(to, desk.center);
            const std::string pair = LiveHookRow::badgeText(from).toStdString() + " to " +
                                     LiveHookRow::badgeText(to).toStdString();
            EXPECT_EQ(shown(card), shown(made)) << pair;
            EXPECT_EQ(card.controls() != nullptr, made.controls() != nullptr) << pair;
            EXPECT_EQ(card.heightForWidth(420), made.heightForWidth(420)) << pair;
        }
}

TEST(LiveHookRow, ResolvedLinesByOutcome) {
    EXPECT_EQ(LiveHookRow::resolved(HookEntryOutcome::allowedAlwaysSession).word,
              QStringLiteral("allowed (session)"));
    EXPECT_EQ(LiveHookRow::resolved(HookEntryOutcome::hookGone).word, QStringLiteral("gone"));
    EXPECT_EQ(LiveHookRow::resolved(HookEntryOutcome::appQuit).tint, Look::textTertiary());
    ApprovalRecord record;
    record.state = ApprovalState::decided(HookApprovalDecision::deny("because"));
    EXPECT_EQ(LiveHookRow::outcomeOf(record), HookEntryOutcome::denied);
    record.state = ApprovalState::pending();
    EXPECT_EQ(LiveHookRow::outcomeOf(record), std::nullopt);
}

TEST(HookEventRow, ShowsTheDemoDecisionWithoutControls) {
    for (const DemoHookEvent &event : DemoData::events()) {
        HookEventRow row(event);
        const QStringList texts = visibleTexts(&row);
        EXPECT_TRUE(texts.contains(label(event.decision))) << event.id;
        EXPECT_EQ(row.findChildren<PendingApprovalControls *>().size(), 0);
        EXPECT_EQ(row.payload()->text(), event.summary);
    }
    EXPECT_EQ(HookEventRow::decisionTint(DecisionState::pending), Look::waitFill());
    EXPECT_EQ(HookEventRow::decisionTint(DecisionState::none), Look::textTertiary());
}

TEST(InitialStagger, DelaysByIndexAndShowsAtOnceWithoutMotion) {
    ReduceMotion::setEnabled(false);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *animated = new QWidget;
    auto *still = new QWidget;
    column->addWidget(animated);
    column->addWidget(still);
    auto *entrance = InitialStagger::apply(animated, 3, true);
    auto *plain = InitialStagger::apply(still, 0, false);
    EXPECT_EQ(entrance->delayMs(), 210);
    window.show();
    EXPECT_TRUE(entrance->shown());
    EXPECT_TRUE(entrance->isRunning());
    EXPECT_NE(animated->graphicsEffect(), nullptr);
    EXPECT_TRUE(plain->shown());
    EXPECT_EQ(still->graphicsEffect(), nullptr);
    EXPECT_TRUE(intaketest::waitUntil([&] { return animated->graphicsEffect() == nullptr; }));

    ReduceMotion::setEnabled(true);
    auto *reduced = new QWidget;
    column->addWidget(reduced);
    auto *calm = InitialStagger::apply(reduced, 5, true);
    reduced->show();
    EXPECT_TRUE(calm->shown());
    EXPECT_FALSE(calm->isRunning());
    EXPECT_EQ(reduced->graphicsEffect(), nullptr);
    ReduceMotion::setEnabled(false);
}

} // namespace

namespace {

// A viewer that answers every read with two investigations, counting the reads.
std::shared_ptr<InvestigationsController> countingViewer(int &reads) {
    LedgerViewerTransport transport =
        [&reads](LedgerViewerRequest) -> QCoro::Task<LedgerTransportResult> {
        ++reads;
        co_return LedgerHTTPResponse{
            200,
            QByteArrayLiteral(
                R"({"ok":true,"result":{"investigations":[)"
                R"({"id":"inv_1","title":"Flaky login","status":"open","summary":"",)"
                R"("createdAt":"2026-01-05T09:00:00Z","updatedAt":"2026-01-06T10:30:00Z"},)"
                R"({"id":"inv_2","title":"Slow build","status":"open","summary":"",)"
                R"("createdAt":"2026-01-05T09:00:00Z","updatedAt":"2026-01-06T10:30:00Z"}]}})")};
    };
    return InvestigationsController::make(
        LedgerViewerClient(QStringLiteral("http://127.0.0.1:9"), transport,
                           [] { return std::optional(QStringLiteral("t")); }));
}

TEST(LinkInvestigationControl, OpensReadsOnceAndFailsWithoutABridge) {
    PageRig rig;
    int reads = 0;
    RegistrySession session =
        RegistrySession::make({"codex", 7, "ttys7"}, State::working, at(1), HookEventKind::stop,
                              std::nullopt, at(1), std::nullopt, std::nullopt, true);
    LinkInvestigationControl control(session, rig.store, {}, [&] { return countingViewer(reads); });
    // No desktop bridge in this store, as in every store of this build: every attempt would
    // fail, so the control does not show.
    EXPECT_TRUE(control.isHidden());

    control.expand();
    EXPECT_TRUE(control.expanded());
    ASSERT_TRUE(intaketest::waitUntil([&] {
        return std::holds_alternative<InvestigationsModel::ListLoaded>(
            control.picker()->model().list);
    }));
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(control.chooseMenu()->isHidden());
    ASSERT_EQ(control.chooseMenu()->menu()->actions().size(), 2);
    EXPECT_EQ(control.chooseMenu()->menu()->actions()[0]->text(),
              QStringLiteral(u"Flaky login — inv_1"));
    control.chooseMenu()->menu()->actions()[1]->trigger();
    EXPECT_EQ(control.investigationId(), QStringLiteral("inv_2"));
    EXPECT_FALSE(control.busy());
    EXPECT_FALSE(control.failed());

    // Closing and opening again reads nothing more.
    control.cancel();
    EXPECT_FALSE(control.expanded());
    control.expand();
    EXPECT_EQ(reads, 1);

    // A blank id links nothing.
    control.setInvestigationId(QStringLiteral("  \t "));
    EXPECT_FALSE(control.linkButton()->isEnabled());
    control.link();
    EXPECT_FALSE(control.busy());
    EXPECT_FALSE(control.failed());

    control.setInvestigationId(QStringLiteral(" inv_2 "));
    EXPECT_TRUE(control.linkButton()->isEnabled());
    control.link();
    ASSERT_TRUE(intaketest::waitUntil([&] { return !control.busy(); }));
    EXPECT_TRUE(control.failed());
    EXPECT_TRUE(control.expanded());
}

// Where each widget of the column sits, in key order; empty when one overlaps the one before
// it, leaves a gap other than the spacing, or has another height than it asks for.
QStringList stacked(KeyedColumn &column, int spacing) {
    QStringList order;
    int next = 0;
    for (QWidget *w : column.widgets()) {
        const QRect at(w->mapTo(&column, QPoint(0, 0)), w->size());
        if (at.top() != next || at.height() != w->heightForWidth(column.width()))
            return {};
        next = at.bottom() + 1 + spacing;
        order << w->objectName();
    }
    return order;
}

TEST(SelectableLabel, ACutInTheMiddleKeepsBothEndsAndOneEllipsis) {
    const QString reason =
        QStringLiteral("socket path too long for a UNIX socket (151 bytes): /tmp/overbrow-test-"
                       "kVcRIU/") +
        QString(300, QLatin1Char('s')) + QStringLiteral(".sock");
    SelectableLabel label(reason, DataText::dataFont(11), Look::stopFill(), 3);
    label.setElideMode(Qt::ElideMiddle);
    label.show();
    for (const int width : {520, 400, 260}) {
        label.resize(width, label.heightForWidth(width));
        settle();
        const QString shown = label.text();
        EXPECT_LE(shown.split(QLatin1Char('\n')).size(), 3) << width;
        EXPECT_EQ(shown.count(QChar(0x2026)), 1) << width << " " << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("socket path too long"))) << width;
        EXPECT_TRUE(shown.endsWith(QStringLiteral("ss.sock")))
            << width << " " << shown.toStdString();
    }
    label.setFullText(QStringLiteral("address in use"));
    settle();
    EXPECT_EQ(label.text(), QStringLiteral("address in use"));
}

TEST(KeyedColumn, KeepsAWidgetPerKeyInOrderHoweverTheKeysChange) {
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *column = new KeyedColumn(4);
    layout->addWidget(column);
    layout->addStretch(1);
    host.resize(300, 600);
    host.show();
    int made = 0;
    const auto sync = [&](const QStringList &keys) {
        column->sync(keys, [&](int i) {
            ++made;
            auto *label = new LookLabel(keys[i], Look::sans(11), Look::textPrimary());
            label->setMaximumLines(0);
            label->setObjectName(keys[i]);
            return label;
        });
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return stacked(*column, 4);
    };
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("k%1").arg(i);
    QStringList reversed(many.crbegin(), many.crend());
    // New keys in front and old ones gone at the end, as a ring's events come and go; a new
    // order; and back to a few.
    const QList<QStringList> steps{
        {"a", "b"},
        many,
        QStringList{"n1", "n2"} + many.mid(0, 37),
        QStringList{"n0", "n1", "n2"} + many.mid(0, 20) + QStringList{"mid"} + many.mid(20, 17),
        reversed,
        {"k3", "k1"},
    };
    for (const QStringList &keys : steps) {
        EXPECT_EQ(sync(keys), keys) << keys.join(' ').toStdString();
        EXPECT_EQ(column->findChildren<LookLabel *>().size(), keys.size())
            << "no widget is left over";
    }

    // A key given twice is two widgets, kept across syncs, and none is lost.
    made = 0;
    for (int round = 0; round < 3; ++round) {
        sync({"dup", "dup", "x"});
        EXPECT_EQ(column->widgets().size(), 3);
        EXPECT_EQ(column->findChildren<LookLabel *>().size(), 3);
        for (QWidget *w : column->widgets())
            EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(made, 3) << "the same keys keep their widgets";
}

TEST(KeyedColumn, HandsTheWidgetOfAKeyThatWentToANewOne) {
    for (const bool runs : {true, false}) {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *column = new KeyedColumn(4);
        column->setHoldsRuns(runs);
        layout->addWidget(column);
        layout->addStretch(1);
        host.resize(300, 600);
        host.show();
        int made = 0;
        int reused = 0;
        bool refuse = false;
        const auto sync = [&](const QStringList &keys) {
            column->sync(
                keys,
                [&](int i) {
                    ++made;
                    auto *label = new LookLabel(keys[i], Look::sans(11), Look::textPrimary());
                    label->setObjectName(keys[i]);
                    return label;
                },
                {},
                [&](QWidget *w, int i) {
                    if (refuse)
                        return false;
                    ++reused;
                    static_cast<LookLabel *>(w)->setText(keys[i]);
                    w->setObjectName(keys[i]);
                    return true;
                });
            settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QStringList texts;
            for (QWidget *w : column->widgets())
                texts << static_cast<LookLabel *>(w)->text();
            EXPECT_EQ(texts, keys) << "each widget shows its own key";
            return stacked(*column, 4);
        };
        // A ring of 40 moving on by one, then by three; then a new key with none to hand over.
        QStringList keys;
        for (int i = 0; i < 40; ++i)
            keys.prepend(QStringLiteral("k%1").arg(i));
        EXPECT_EQ(sync(keys), keys);
        for (int step = 0; step < 20; ++step) {
            const int n = 40 + step * 3;
            keys = QStringList{QStringLiteral("k%1").arg(n)} + keys.mid(0, 39);
            if (step % 2)
                keys = QStringList{QStringLiteral("k%1").arg(n + 1),
                                   QStringLiteral("k%1").arg(n + 2)} +
                       keys.mid(0, 38);
            EXPECT_EQ(sync(keys), keys) << runs << " " << step;
            EXPECT_EQ(column->findChildren<LookLabel *>().size(), 40) << "no widget is left over";
        }
        EXPECT_EQ(made, 40) << runs << ": every new key took the widget of one that went";
        EXPECT_EQ(reused, 40);
        refuse = true;
        keys = QStringList{QStringLiteral("fresh")} + keys.mid(0, 39);
        EXPECT_EQ(sync(keys), keys);
        EXPECT_EQ(made, 41) << "a widget that is not handed over goes, and one is made";
        EXPECT_EQ(column->findChildren<LookLabel *>().size(), 40);
    }
}

} // namespace
