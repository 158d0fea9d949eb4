// The awareness stack: its view state, the card, rows and pills, the content view and the
// controller-bound activity view, with pictures of each state.

#include "AwarenessShots.h"
#include "AwarenessTestSupport.h"
#include "Support/Wait.h"

#include "Overbrow/Awareness/AwarenessActivityView.h"
#include "Overbrow/Awareness/AwarenessApprovalCard.h"
#include "Overbrow/Awareness/AwarenessContentView.h"
#include "Overbrow/Awareness/AwarenessHost.h"
#include "Overbrow/Awareness/AwarenessRows.h"
#include "Overbrow/Awareness/AwarenessViewState.h"
#include "Overbrow/Design/ApprovalCountdownView.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Platform/ReduceMotion.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace awarenesstest;

namespace {

using State = AwarenessViewState;
using Section = AwarenessViewState::Section;
using Compact = AwarenessViewState::Compact;
using Kind = AwarenessHeadline::Kind;

// The same moment as the sample reply's `generatedAt` and the controller rig's clock, so ages come
// out fixed: dec_1, created at 11:55, is five minutes old.
const QDateTime kNow = at("2026-01-06T12:00:00Z");
// A fixed zone keeps expected clock texts independent of the machine's own zone.
const QTimeZone kUTC = QTimeZone::utc();

// Takes the model through a whole read: `begin` hands out the read that `finish` needs to accept
// the result. The held requests are set separately because they do not come from the summary.
AwarenessModel loaded(const AwarenessSummary &s, QList<AwarenessHeldRequest> heldList = {}) {
    AwarenessModel m;
    m.finish(m.begin(), AwarenessResult(s), kNow);
    m.setHeld(std::move(heldList));
    return m;
}

// The only read fails, so this model never had a summary to fall back on.
AwarenessModel offline() {
    AwarenessModel m;
    m.finish(m.begin(), std::unexpected(LedgerViewerError::unreachable), kNow);
    return m;
}

// Counts the sections whose variant holds a `T`. Lines wrapped in `Compact` count as `Compact`,
// not as the type inside.
template <typename T> int count(const State &state) {
    return int(std::count_if(state.sections.begin(), state.sections.end(),
                             [](const Section &s) { return std::holds_alternative<T>(s.value); }));
}

// The fixed `true` marks the data as fresh, which gives the "as of" wording and not "last
// observed".
State make(const AwarenessModel &m, bool expanded, bool hide = false,
           std::optional<QString> lead = std::nullopt) {
    return State::make(m, hide, kNow, true, expanded, kUTC, lead);
}

// The same summary is laid out both ways: expanded puts everything into one list of rows, while
// collapsed shows held requests as cards and at most one compact line.
TEST(AwarenessViewState, ExpandedAndCollapsedBodies) {
    const AwarenessModel full = loaded(parsedSummary());
    const State expanded = make(full, true);
    ASSERT_EQ(expanded.sections.size(), 1);
    EXPECT_TRUE(std::holds_alternative<Section::Rows>(expanded.sections[0].value));
    EXPECT_FALSE(expanded.caption);
    // Compared with the model's own text, so the test checks that the line is passed on and not
    // how it is worded.
    EXPECT_EQ(expanded.honestyLine, full.outcomesHonestyLine());
    EXPECT_TRUE(expanded.showsOpenFooter);
    EXPECT_EQ(expanded.asOfText, "as of 12:00");

    // The summary's needs-you total (1) and no held request: no caption.
    const State collapsed = make(full, false);
    EXPECT_EQ(collapsed.headline.kind, Kind::needsYou);
    EXPECT_EQ(collapsed.statusLabel, "Needs you");
    EXPECT_FALSE(collapsed.caption);
    ASSERT_EQ(collapsed.sections.size(), 1);
    // The row id is the prefix "dec:" followed by the decision's own id, dec_1.
    const auto &line = std::get<Compact>(collapsed.sections[0].value);
    EXPECT_EQ(std::get<Compact::NeedsRow>(line.value).row.id, "dec:dec_1");
    EXPECT_FALSE(collapsed.showsOpenFooter);
    EXPECT_FALSE(collapsed.honestyLine);

    // One held request besides the summary's one: the caption is the headline.
    const State two = make(loaded(parsedSummary(), {held(uuid(1))}), false);
    // One decision plus one held request makes two things waiting. The single line cannot tell
    // that, so the headline's text is repeated as a caption.
    EXPECT_EQ(two.caption, two.headline.text);
    EXPECT_EQ(count<AwarenessHeldRequest>(two), 1);

    // Only held requests: cards and no line.
    const State onlyHeld = make(loaded(quietSummary(kNow), {held(uuid(1))}), false);
    // The summary counts nothing here, so the held request alone raises the headline to needs-you.
    EXPECT_EQ(onlyHeld.headline.kind, Kind::needsYou);
    ASSERT_EQ(onlyHeld.sections.size(), 1);
    EXPECT_TRUE(std::holds_alternative<AwarenessHeldRequest>(onlyHeld.sections[0].value));
    EXPECT_FALSE(onlyHeld.caption);
    // Expanded with an empty summary, the card is still the only section: no empty row list is
    // added beside it.
    const State onlyHeldOpen = make(loaded(quietSummary(kNow), {held(uuid(1))}), true);
    EXPECT_EQ(onlyHeldOpen.sections.size(), 1) << "held requests are never rows";
}

// Covers the states without rows: a failed read, a model that has not read yet, and a quiet
// summary.
TEST(AwarenessViewState, StatusKindsAndMessages) {
    const State down = make(offline(), true);
    EXPECT_EQ(down.statusLabel, "Ledger not running");
    ASSERT_EQ(down.sections.size(), 1);
    // Two variants are nested here: the section holds a `Compact`, and that holds the message.
    // `std::get` throws on any other kind, which also fails the test.
    EXPECT_EQ(std::get<Compact::Message>(std::get<Compact>(down.sections[0].value).value).text,
              "Counts unavailable until it is back");
    // No summary was ever loaded, so there is no time to state.
    EXPECT_FALSE(down.asOfText);

    // A model on which `begin` was never called. It has no sections, yet the footer shows because
    // that depends on being expanded.
    const State checking = make(AwarenessModel(), true);
    EXPECT_EQ(checking.headline.kind, Kind::checking);
    EXPECT_TRUE(checking.sections.isEmpty());
    EXPECT_TRUE(checking.showsOpenFooter);

    const State monitoring = make(loaded(quietSummary(kNow)), false);
    EXPECT_EQ(monitoring.statusLabel, "Monitoring");
    EXPECT_TRUE(monitoring.sections.isEmpty());
}

// The lead id moves a matching decision to the front and leaves the rest in order.
TEST(AwarenessViewState, LeadDecisionMovesOnlyADecision) {
    // The row id and the destination id differ on purpose: the lead is matched against the
    // destination, so "d3" finds row "c".
    auto row = [](QString id, std::optional<AwarenessDestination> d) {
        return AwarenessRow{id, AwarenessRow::Kind::decision, id, "", {}, {}, d};
    };
    const QList<AwarenessRow> rows{row("a", AwarenessDestination::decision("d1")),
                                   row("b", AwarenessDestination::lesson("l1")),
                                   row("c", AwarenessDestination::decision("d3"))};
    auto ids = [](const QList<AwarenessRow> &list) {
        QStringList out;
        for (const auto &r : list)
            out << r.id;
        return out;
    };
    EXPECT_EQ(ids(State::leadDecision("d3", rows)), QStringList({"c", "a", "b"}));
    // "l1" does belong to a row, but to a lesson, so nothing moves. An empty or absent lead
    // changes nothing either.
    EXPECT_EQ(ids(State::leadDecision("l1", rows)), QStringList({"a", "b", "c"}));
    EXPECT_EQ(ids(State::leadDecision("", rows)), QStringList({"a", "b", "c"}));
    EXPECT_EQ(ids(State::leadDecision(std::nullopt, rows)), QStringList({"a", "b", "c"}));
}

// Berlin is one hour ahead of UTC in January, so 08:05 UTC reads 09:05. The evening case, 21:40,
// would show a twelve-hour format.
TEST(AwarenessViewState, AsOfIsTwentyFourHourInTheZone) {
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(State::asOf(at("2026-01-06T08:05:00Z"), true, berlin), "as of 09:05");
    // The same moment when the data is no longer fresh: only the wording changes, not the time.
    EXPECT_EQ(State::asOf(at("2026-01-06T08:05:00Z"), false, berlin),
              "last observed 09:05 · may be out of date");
    EXPECT_EQ(State::asOf(at("2026-01-06T21:40:00Z"), true, kUTC), "as of 21:40");
    EXPECT_EQ(State::asOf(std::nullopt, true, kUTC), std::nullopt);
    // Reducing keeps the largest height: 0 and 120 give 120, then 300 gives 300, and the later 200
    // does not lower it.
    EXPECT_EQ(AwarenessHeightKey::reduce(
                  AwarenessHeightKey::reduce(AwarenessHeightKey::reduce(0, 120), 300), 200),
              300);
}

// Shows which of the two titles leads on the running line, and what privacy removes from it.
TEST(AwarenessViewState, RunningAndResolvedLines) {
    // A summary whose only open work is the active investigation.
    JSONValue reply = summaryReply();
    // Needs-you and blocked work would claim the headline before running work, so both lists and
    // their counts are cleared together.
    setAt(reply, {"needsYou"}, JSONValue(tarnwick::JSONArray{}));
    setAt(reply, {"counts", "needsYou", "total"}, JSONValue(0));
    setAt(reply, {"counts", "needsYou", "decisions"}, JSONValue(0));
    setAt(reply, {"blocked"}, JSONValue(tarnwick::JSONArray{}));
    setAt(reply, {"counts", "blocked"}, JSONValue(0));
    const AwarenessModel running = loaded(parsedSummary(reply));
    const State shown = make(running, false);
    ASSERT_EQ(shown.headline.kind, Kind::running);
    // The current task leads and its investigation stands below it.
    const auto line = std::get<Compact::Running>(std::get<Compact>(shown.sections[0].value).value);
    EXPECT_EQ(line.title, "Bisect the failure");
    EXPECT_EQ(line.subtitle, "Flaky checkout");
    // Privacy empties the subtitle, so the investigation's title is not shown there.
    const auto hidden = std::get<Compact::Running>(
        std::get<Compact>(make(running, false, true).sections[0].value).value);
    EXPECT_EQ(hidden.subtitle, "");

    // "In progress" says nothing about the task, so the two swap: the investigation's title leads
    // and the task's text goes below. The step "0" is the first element of the active list.
    setAt(reply, {"active", "0", "currentTask", "title"}, JSONValue("In progress"));
    const auto plain = std::get<Compact::Running>(
        std::get<Compact>(make(loaded(parsedSummary(reply)), false).sections[0].value).value);
    EXPECT_EQ(plain.title, "Flaky checkout");
    EXPECT_EQ(plain.subtitle, "In progress");
}

// The reason can quote the refused command, so privacy puts a fixed sentence in its place. The
// title and the end time say nothing of the command and stay the same.
TEST(AwarenessViewState, PrivacyKeepsTheNoticeTitle) {
    AwarenessModel m = loaded(quietSummary(kNow));
    m.noteBlockedByPolicy(QString("rm -rf / matched a deny rule"), kNow);
    const State shown = make(m, false);
    const State hidden = make(m, false, true);
    const auto &plain = std::get<AwarenessBlockedNotice>(shown.sections[0].value);
    const auto &privacy = std::get<AwarenessBlockedNotice>(hidden.sections[0].value);
    EXPECT_EQ(privacy.title, plain.title);
    EXPECT_EQ(privacy.until, plain.until);
    EXPECT_EQ(privacy.reason, "The deny reply went out. Nothing was allowed.");
}

TEST(AwarenessApprovalCard, ModelActionsAndArmedLines) {
    using Action = AwarenessApprovalCardModel::Action;
    // Without a command the detail is empty, while privacy mode shows its fixed notice even then,
    // so the card does not tell whether there was a command.
    AwarenessHeldRequest request = held(uuid(1), "Bash", std::nullopt);
    const AwarenessApprovalCardModel plain(request, false);
    EXPECT_EQ(plain.detail, "");
    EXPECT_EQ(plain.actions, (QList<Action>{Action::allowOnce, Action::deny}));
    EXPECT_EQ(plain.primary(), Action::allowOnce);
    EXPECT_FALSE(plain.armedLine());
    const AwarenessApprovalCardModel hidden(request, true);
    EXPECT_EQ(hidden.detail, "Command hidden (privacy mode)");
    // In privacy mode the command cannot be judged on the card, so review comes first and becomes
    // the primary action; allow and deny stay available.
    EXPECT_EQ(hidden.actions,
              (QList<Action>{Action::reviewInTarnwick, Action::allowOnce, Action::deny}));
    EXPECT_EQ(hidden.primary(), Action::reviewInTarnwick);
    EXPECT_NE(plain, hidden);
    EXPECT_EQ(plain, AwarenessApprovalCardModel(request, false));

    // The armed state only changes the line of text; the models above were built from the request
    // before this and keep no line.
    request.armed = AwarenessArmedState::secondApproval;
    EXPECT_EQ(AwarenessApprovalCardModel(request, false).armedLine(),
              "Second approval needed — press Allow once again");
    request.armed = AwarenessArmedState::waitingDistinctReviewer;
    EXPECT_EQ(AwarenessApprovalCardModel(request, false).armedLine(),
              "Waiting for a second reviewer…");

    std::vector<std::pair<QString, bool>> decided;
    std::vector<MainRoute> routed;
    auto onDecide = [&](const QString &id, bool allow) { decided.emplace_back(id, allow); };
    auto onRoute = [&](const MainRoute &route) { routed.push_back(route); };
    // Review only opens the held request in the main window. Nothing is decided, so the request
    // goes on waiting.
    hidden.perform(Action::reviewInTarnwick, onDecide, onRoute);
    EXPECT_TRUE(decided.empty());
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0], MainRoute::heldRequest(uuid(1).toStdString()));
    // Deny arrives at the same callback as allow, with `false` as its flag.
    hidden.perform(Action::deny, onDecide, onRoute);
    EXPECT_EQ(decided, (std::vector<std::pair<QString, bool>>{{uuid(1), false}}));
}

// Checks the widget built over the card model: pill order, pill styles, the press and the
// countdown.
TEST(AwarenessApprovalCard, CardPillsAndCountdown) {
    AwarenessHeldRequest request = held(uuid(2));
    // Set from the machine's clock and not from `kNow`, because the card is given no clock of its
    // own.
    request.expiresAt = QDateTime::currentDateTimeUtc().addSecs(90);
    std::vector<std::pair<QString, bool>> decided;
    AwarenessApprovalCard card(
        request, true, [&](const QString &id, bool allow) { decided.emplace_back(id, allow); },
        [](const MainRoute &) {});
    QStringList titles;
    QList<AwarenessPillButton::Style> styles;
    for (AwarenessPillButton *pill : card.pills()) {
        titles << pill->title();
        styles << pill->pillStyle();
    }
    using S = AwarenessPillButton::Style;
    EXPECT_EQ(titles, QStringList({"Review in Tarnwick", "Allow once", "Deny"}));
    // The style follows the action's role: with review as primary, allow once drops to secondary,
    // and deny is destructive.
    EXPECT_EQ(styles, (QList<S>{S::primary, S::secondary, S::destructive}));
    EXPECT_EQ(card.findChildren<ApprovalCountdownView *>().size(), 1);
    // Index 1 is allow once only in privacy mode; without the review pill it would be deny.
    card.pills()[1]->click();
    EXPECT_EQ(decided, (std::vector<std::pair<QString, bool>>{{uuid(2), true}}));
    // A request without an expiry gets no countdown. The empty callbacks are never called, as no
    // pill is pressed.
    AwarenessApprovalCard noExpiry(held(uuid(3)), false, {}, {});
    EXPECT_TRUE(noExpiry.findChildren<ApprovalCountdownView *>().isEmpty());
}

// Kind decides a row's symbol and affordance, while its destination alone decides whether a press
// leads anywhere.
TEST(AwarenessRows, RoutesAffordancesAndPresses) {
    using K = AwarenessRow::Kind;
    using A = AwarenessRowAffordance;
    struct Case {
        K kind;
        A affordance;
        const char *symbol;
    };
    const Case cases[] = {
        {K::pendingRequest, A::none, "terminal"},
        {K::decision, A::reviewPill, "exclamationmark.triangle"},
        {K::lesson, A::reviewPill, "lightbulb"},
        {K::blocked, A::chevron, "exclamationmark.octagon"},
        {K::active, A::chevron, "circle.dotted"},
        {K::outcome, A::chevron, "checkmark.circle.fill"},
        {K::cleanScans, A::none, "checkmark.shield"},
    };
    for (const Case &c : cases) {
        // No destination is set, so the route is empty for each kind, even those that show a pill
        // or chevron.
        const AwarenessRow row{"r", c.kind, "title", "", {}, {}, {}};
        EXPECT_EQ(AwarenessRowActions::affordance(row), c.affordance);
        EXPECT_EQ(AwarenessRowView::symbol(c.kind), c.symbol);
        EXPECT_EQ(AwarenessRowActions::route(row), std::nullopt);
    }
    std::vector<MainRoute> routed;
    AwarenessRowView decision(
        {"d", K::decision, "Pin it", "Billing", "5m", {}, AwarenessDestination::decision("dec_9")},
        [&](const MainRoute &r) { routed.push_back(r); });
    EXPECT_TRUE(decision.isPressable());
    // Tab reaches the row, but a mouse press does not move the focus to it.
    EXPECT_EQ(decision.focusPolicy(), Qt::TabFocus);
    // The view is not in a layout, so it must be given a size before the simulated click, which
    // lands at its centre.
    decision.resize(340, decision.heightForWidth(340));
    QTest::mouseClick(&decision, Qt::LeftButton);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0], MainRoute::decision("dec_9"));

    AwarenessRowView active({"a", K::active, "Flaky", "", {}, {}, {}},
                            [&](const MainRoute &r) { routed.push_back(r); });
    active.resize(340, active.heightForWidth(340));
    QTest::mouseClick(&active, Qt::LeftButton);
    EXPECT_EQ(routed.size(), 1u) << "a row without a destination ignores presses";
    EXPECT_EQ(active.focusPolicy(), Qt::NoFocus);
    // Clean scans show no affordance, yet a destination still gives them a route.
    EXPECT_EQ(
        AwarenessRowActions::route(
            {"i", K::cleanScans, "", "", {}, {}, AwarenessDestination::investigation("inv_1")}),
        MainRoute::investigation("inv_1"));

    // A long title takes two lines at most.
    const AwarenessRow longRow{"l", K::blocked, QString(200, 'w'), "", {}, {}, {}};
    AwarenessRowView shortView({"s", K::blocked, "short", "", {}, {}, {}}, {});
    AwarenessRowView longView(longRow, {});
    EXPECT_GT(longView.heightForWidth(340), shortView.heightForWidth(340));
    // 200 letters without a space far exceed two lines at a width of 200, so this checks both the
    // breaking and the limit.
    EXPECT_EQ(longView.findChild<LookLabel *>()->visibleLines(200).size(), 2);
}

// The content view with recorded callbacks.
struct ContentRig {
    int toggles = 0, refreshes = 0, opens = 0;
    std::vector<bool> privacy;
    std::vector<double> heights;
    // Declared last so that it is destroyed first, while the counters and lists its callbacks
    // write to still exist.
    std::unique_ptr<AwarenessContentView> view;

    // The callbacks hold a pointer to this rig, so a rig has to stay where it was built and cannot
    // be moved.
    explicit ContentRig(AwarenessContentView::Inputs inputs) {
        AwarenessContentView::Callbacks c;
        c.onToggleExpanded = [this] { ++toggles; };
        c.onRefresh = [this] { ++refreshes; };
        c.onOpenTarnwick = [this] { ++opens; };
        c.onSetHideDetails = [this](bool on) { privacy.push_back(on); };
        c.onMeasuredHeight = [this](double h) { heights.push_back(h); };
        view = std::make_unique<AwarenessContentView>(std::move(inputs), std::move(c));
    }
};

// Time and freshness are fixed, so two calls with equal arguments give inputs that the view can
// treat as unchanged.
AwarenessContentView::Inputs inputs(AwarenessModel model, bool expanded, bool hide = false) {
    AwarenessContentView::Inputs in;
    in.model = std::move(model);
    in.now = kNow;
    in.isFresh = true;
    in.isExpanded = expanded;
    in.hideDetails = hide;
    return in;
}

TEST(AwarenessContentView, PaddingExpandButtonMenuAndFooter) {
    ContentRig quiet(inputs(loaded(quietSummary(kNow)), false));
    // Collapsed and quiet there is no body below the headline, hence no gap; expanded, the gap is
    // 4.
    EXPECT_EQ(quiet.view->bodyTopPadding(), 0);
    auto *expand = quiet.view->findChild<QAbstractButton *>();
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(expand->toolTip(), "Expand");
    expand->click();
    EXPECT_EQ(quiet.toggles, 1);
    EXPECT_TRUE(quiet.view->findChildren<QShortcut *>().isEmpty()) << "no footer, no Ctrl+T";

    ContentRig open(inputs(loaded(quietSummary(kNow)), true));
    EXPECT_EQ(open.view->bodyTopPadding(), 4);
    EXPECT_EQ(open.view->findChild<QAbstractButton *>()->toolTip(), "Collapse");
    ASSERT_EQ(open.view->findChildren<QShortcut *>().size(), 1);
    // Emits the shortcut's signal directly, so the test needs neither an active window nor a key
    // event.
    open.view->findChildren<QShortcut *>()[0]->activated();
    EXPECT_EQ(open.opens, 1);

    // The tests pick menu entries by position, so this order matters to them: 0 is Refresh and 1
    // is Privacy mode.
    QMenu *menu = open.view->menu();
    QStringList items;
    for (QAction *a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("—") : a->text());
    EXPECT_EQ(items, QStringList({"Refresh", "Privacy mode", "—", "Open Tarnwick"}));
    menu->actions()[1]->trigger();
    EXPECT_EQ(open.privacy, std::vector<bool>{true});
    // A checkable action flips itself when triggered. The view only reports the wish, and the
    // check mark follows the inputs it is given.
    EXPECT_FALSE(menu->actions()[1]->isChecked()) << "the owner passes the new switch";
    menu->actions()[0]->trigger();
    EXPECT_EQ(open.refreshes, 1);
}

// Replaces the active list with `n` items and keeps the sample's decision, blocked and resolved
// entries, so the list shows more than `n` rows.
AwarenessModel withRows(int n) {
    JSONValue reply = summaryReply();
    tarnwick::JSONArray active;
    for (int i = 0; i < n; ++i) {
        JSONValue item = ledgertest::json(R"({"investigationId": "inv_x", "title": "Row",
            "status": "open", "updatedAt": "2026-01-06T11:00:00Z"})");
        // Each item gets its own id, inv_0, inv_1 and so on, which keeps the rows distinct when
        // the view matches them after drawing again.
        setAt(item, {"investigationId"}, JSONValue("inv_" + std::to_string(i)));
        active.push_back(item);
    }
    setAt(reply, {"active"}, JSONValue(active));
    setAt(reply, {"counts", "active"}, JSONValue(n));
    return loaded(parsedSummary(reply));
}

// A fade belongs to a change of state, not to expanding or collapsing the same state.
TEST(AwarenessContentView, AChangeOfStateEasesInUnlessMotionIsReduced) {
    ContentRig rig(inputs(loaded(quietSummary(kNow)), false));
    rig.view->setInputs(inputs(loaded(quietSummary(kNow)), true));
    EXPECT_FALSE(rig.view->isFading()) << "the same state";
    rig.view->setInputs(inputs(loaded(parsedSummary()), true));
    EXPECT_TRUE(rig.view->isFading());
    // The first fade has to end before the next check, or a fade left over from it would be taken
    // for a new one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !rig.view->isFading(); }));
    // This switch is global to the process, so it is turned off again at the end for the tests
    // that follow.
    ReduceMotion::setEnabled(true);
    rig.view->setInputs(inputs(offline(), true));
    EXPECT_FALSE(rig.view->isFading());
    ReduceMotion::setEnabled(false);
}

TEST(AwarenessContentView, RowListScrollsOnlyPastItsHeight) {
    bool sawUnscrolled = false, sawScrolled = false;
    // Runs from a list that fits to one that does not, without fixing the number of rows at which
    // scrolling starts, since that depends on font and row heights.
    for (int n = 1; n <= 14; ++n) {
        ContentRig rig(inputs(withRows(n), true));
        const auto lists = rig.view->findChildren<QScrollArea *>();
        EXPECT_EQ(rig.view->rowsScroll(), !lists.isEmpty());
        if (rig.view->rowsScroll()) {
            sawScrolled = true;
            // Once it scrolls, the list is held at 420 while its content is taller; below that no
            // scroll area is made at all.
            EXPECT_EQ(lists[0]->height(), 420);
            EXPECT_GT(lists[0]->widget()->sizeHint().height(), 420);
        } else {
            sawUnscrolled = true;
        }
    }
    // Without these two checks the loop would also pass if the list always scrolled or never did.
    EXPECT_TRUE(sawUnscrolled);
    EXPECT_TRUE(sawScrolled);
}

// New inputs can replace the whole list widget, so the scroll position has to be carried over from
// the old one.
TEST(AwarenessContentView, TheRowListKeepsItsPlaceWhenDrawnAgain) {
    ContentRig rig(inputs(withRows(14), true));
    rig.view->show();
    // The list on show (one drawn over stays hidden until it is deleted).
    auto list = [&]() -> QScrollArea * {
        for (QScrollArea *area : rig.view->findChildren<QScrollArea *>())
            if (!area->isHidden())
                return area;
        return nullptr;
    };
    ASSERT_NE(list(), nullptr);
    // The scroll range is known only after layout has run, so setting a position earlier would be
    // clamped to 0.
    ASSERT_TRUE(testsupport::waitUntil([&] { return list()->verticalScrollBar()->maximum() > 0; }));
    list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->maximum());
    const int bottom = list()->verticalScrollBar()->value();
    // With a bottom of 0 the comparison further down would prove nothing.
    ASSERT_GT(bottom, 0);

    // An hour later every age reads differently, so the list is drawn again.
    QScrollArea *before = list();
    AwarenessContentView::Inputs later = inputs(withRows(14), true);
    later.now = kNow.addSecs(3600);
    rig.view->setInputs(later);
    QCoreApplication::processEvents();
    ASSERT_NE(list(), before) << "the rows were drawn again";
    EXPECT_EQ(list()->verticalScrollBar()->value(), bottom);

    // Collapsed and expanded again, it opens at the top.
    rig.view->setInputs(inputs(withRows(14), false));
    // Collapsing removes the list, so there is no position to carry over when it is built anew.
    rig.view->setInputs(inputs(withRows(14), true));
    QCoreApplication::processEvents();
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->verticalScrollBar()->value(), 0);
}

// Drawing again deletes the focused widget, so the view must find its successor and focus that
// one.
TEST(AwarenessContentView, TheFocusedControlKeepsTheFocusWhenDrawnAgain) {
    ContentRig rig(inputs(withRows(3), true));
    rig.view->show();
    rig.view->activateWindow();
    // Qt reports a focus widget only in an active window, so the test cannot go on before
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.view.get()));
    QCoreApplication::processEvents();
    // The rows on show that a press leads somewhere from (the ones Tab reaches).
    auto reachable = [&] {
        QList<AwarenessRowView *> rows;
        for (AwarenessRowView *row : rig.view->findChildren<AwarenessRowView *>())
            if (row->isVisibleTo(rig.view.get()) && row->focusPolicy() != Qt::NoFocus)
                rows << row;
        return rows;
    };
    ASSERT_GE(reachable().size(), 2);
    // The second row is used because focus falling back to the first would then show up as a
    // failure.
    reachable()[1]->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), reachable()[1]);
    // The id is copied now, as the row itself is gone when it is compared.
    const QString id = reachable()[1]->row().id;

    // An hour later every age reads differently and the rows are drawn again.
    QPointer<AwarenessRowView> before = reachable()[1];
    AwarenessContentView::Inputs later = inputs(withRows(3), true);
    later.now = kNow.addSecs(3600);
    rig.view->setInputs(later);
    // Carries out the pending deletions at once, so the guarded pointer turns null if the old row
    // was really replaced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(before.isNull()) << "the rows were drawn again";
    auto *focused = qobject_cast<AwarenessRowView *>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr) << "the focus went with the old row";
    EXPECT_EQ(focused->row().id, id);
    EXPECT_TRUE(focused->isVisibleTo(rig.view.get()));

    // The same for the footer's open button.
    QCoreApplication::processEvents();
    auto footer = [&]() -> QAbstractButton * {
        // Found by its accessible name, as the footer button has no type of its own here. The
        // visibility check skips a replaced button that still awaits deletion.
        for (auto *button : rig.view->findChildren<QAbstractButton *>())
            if (button->accessibleName() == QStringLiteral(u"Open in Tarnwick ↗") &&
                button->isVisibleTo(rig.view.get()))
                return button;
        return nullptr;
    };
    ASSERT_NE(footer(), nullptr);
    QAbstractButton *old = footer();
    old->setFocus(Qt::TabFocusReason);
    // Two hours after `kNow`, one more than the last inputs, so the ages change once more and
    // force another redraw.
    later.now = kNow.addSecs(7200);
    rig.view->setInputs(later);
    ASSERT_NE(footer(), old);
    EXPECT_EQ(QApplication::focusWidget(), footer());
}

TEST(AwarenessContentView, ReportsItsHeightWhenItChanges) {
    ContentRig rig(inputs(loaded(quietSummary(kNow)), false));
    rig.view->show();
    // The height is reported through the event loop, so the test waits for the first report before
    // reading it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !rig.heights.empty(); }));
    const double collapsed = rig.heights.back();
    rig.view->setInputs(inputs(loaded(parsedSummary()), true));
    ASSERT_TRUE(testsupport::waitUntil([&] { return rig.heights.back() > collapsed; }));
    const auto reports = rig.heights.size();
    rig.view->setInputs(inputs(loaded(parsedSummary()), true));
    // Gives a late report the chance to arrive before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.heights.size(), reports) << "an unchanged height is not reported again";
}

// Follows one view from being shown to being hidden, with its controller, settings and fetcher all
// real or faked through the rig.
TEST(AwarenessActivityView, TicksFollowTheClockAndPrivacyIsWrittenBack) {
    ControllerRig rig;
    FakeDecider decider;
    // Set before the controller is made, so the request is already waiting when the view is built.
    rig.approvals->now = {held(uuid(1))};
    auto host = std::make_shared<AwarenessHost>(
        rig.make(), AwarenessSettings(rig.defaults),
        [&]() -> AwarenessDeciding & { return decider; }, [](const MainRoute &) {});
    std::unique_ptr<AwarenessActivityView> view(host->makeActivityView({}, {}));
    QDateTime clock = kNow;
    // The view reads this local variable through the reference, so each assignment below moves its
    // time without waiting.
    view->setClock([&] { return clock; });
    // Counted just before showing, so reads the controller made earlier do not matter.
    const auto reads = rig.fetcher->calls.size();
    view->show();
    EXPECT_TRUE(view->isTicking());
    EXPECT_EQ(rig.fetcher->calls.size(), reads + 1) << "shown: one refresh";
    for (int i = 1; i <= 3; ++i) {
        clock = kNow.addSecs(30 * i);
        // Ticked by hand at 30, 60 and 90 seconds; each tick must pass the current clock on to the
        // content.
        view->tick();
        EXPECT_EQ(view->content()->inputs().now, clock);
    }
    EXPECT_FALSE(view->isExpanded());
    view->content()->findChild<QAbstractButton *>()->click();
    EXPECT_TRUE(view->isExpanded());
    view->content()->menu()->actions()[0]->trigger(); // Refresh
    EXPECT_TRUE(view->isExpanded()) << "a refresh keeps the expanded state";

    view->content()->menu()->actions()[1]->trigger(); // Privacy mode on
    EXPECT_TRUE(view->hideDetails());
    // A new settings object over the same defaults sees the switch, so it was stored and not just
    // kept in the view.
    EXPECT_TRUE(AwarenessSettings(rig.defaults).hideDetails());
    EXPECT_TRUE(view->content()->inputs().hideDetails);
    // A second view starts with the stored privacy switch, but collapsed: the expanded state
    // belongs to a single view.
    std::unique_ptr<AwarenessActivityView> again(host->makeActivityView({}, {}));
    EXPECT_TRUE(again->hideDetails());
    EXPECT_FALSE(again->isExpanded());
    view->hide();
    EXPECT_FALSE(view->isTicking());
}

// Has no expectations; it only draws each state for a look by eye.
TEST(AwarenessContentView, Shots) {
    struct Shot {
        const char *name;
        AwarenessContentView::Inputs in;
    };
    AwarenessHeldRequest request = held(uuid(1), "Bash", QString("rm -rf build && make"));
    // Relative to the machine's clock, as in the card test, so the countdown in the picture still
    // has time left.
    request.expiresAt = QDateTime::currentDateTimeUtc().addSecs(95);
    request.armed = AwarenessArmedState::secondApproval;
    AwarenessModel blocked = loaded(quietSummary(kNow));
    blocked.noteBlockedByPolicy(QString("curl | sh matched a deny rule"), kNow);
    const Shot shots[] = {
        {"awareness-stack-loaded", inputs(loaded(parsedSummary()), true)},
        {"awareness-stack-collapsed", inputs(loaded(parsedSummary()), false)},
        {"awareness-stack-failed", inputs(offline(), true)},
        {"awareness-stack-held", inputs(loaded(parsedSummary(), {request, held(uuid(2))}), false)},
        {"awareness-stack-privacy", inputs(loaded(parsedSummary(), {request}), true, true)},
        {"awareness-stack-refused", inputs(blocked, false)},
    };
    for (const Shot &shot : shots) {
        ContentRig rig(shot.in);
        // The view is never shown, so nothing else would give it the size its content asks for.
        rig.view->resize(rig.view->sizeHint());
        awarenesstest::saveShot(rig.view.get(), shot.name);
    }
}

} // namespace
