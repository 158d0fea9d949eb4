// The focused session page: its header, anchored row and segment bar; the review segment with
// a held request decided through its controls; steering with the shared queue; and the replay
// with its playhead, rows, track, lap and decisions.

#include "Replay/ReplayTestSupport.h"
#include "Tabs/AgentsTestSupport.h"

#include "Support/Wait.h"

#include "Overbrow/Awareness/Orb.h"
#include "Overbrow/Awareness/OrbView.h"
#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/ProviderMark.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Tabs/Agents/AgentActivityLine.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"
#include "Overbrow/Tabs/Focused/FocusedSessionView.h"
#include "Overbrow/Tabs/Focused/LapCard.h"
#include "Overbrow/Tabs/Focused/ReplayRowView.h"
#include "Overbrow/Tabs/Focused/ReplaySegment.h"
#include "Overbrow/Tabs/Focused/ReplayTrack.h"
#include "Overbrow/Tabs/Focused/ReviewSegment.h"
#include "Overbrow/Tabs/Focused/SteeringSegment.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace replaytest;
using Segment = FocusedSessionModel::Segment;
using State = RegistrySession::State;
using tarnwick::HookEventKind;

namespace {

// These tests drive a FocusedSessionView through a Page fixture that owns the approval centre,
// prompt queue, history store and clock the view works with. Data reaches the view from the centre
// and queue as they change, from the store on reloadRows(), or from a host's showSession(); one
// test feeds the replay segment directly through setContent(). Control goes through real buttons,
// clicks and keys, or through calls such as tickReplay() that stand for a timer shot. Replay
// checks rest on revealed(), the count of rows played so far, which the counter, row states and
// track reflect. Checks on visibility, focus or clicks at a position need the page shown first.
const RegistrySessionKey claudeKey{"claude-code", 4242, "ttys001"};

// A page over a desk (sink, centre, queue) and a history store of its own.
struct Page {
    // Members are built in declaration order, so desk, history, backs and now exist before view,
    // whose constructor is given the centre, the queue and the store. They also outlive it, as
    // destruction runs the other way. Moving view above them would hand it objects that are not
    // yet constructed.
    explicit Page(RegistrySession session = replaytest::session(codexKey, State::working, 1000),
                  std::optional<ApprovalRecord> pending = std::nullopt,
                  std::vector<HistoryEntry> entries = {},
                  std::vector<DecisionRecord> decisions = {})
        : view(
              std::move(session), std::move(pending), desk.center, desk.queue, std::move(entries),
              std::move(decisions), [this] { ++backs; }, &history.store) {
        // Reduced motion does not remove the movement the tests look for: a segment change still
        // has its transition, and a stepped row still reports that it is fading.
        view.setReduceMotion(true);
        // The clock reads now at each call, so a change to the member would be seen by the view.
        // This lambda and the back callback both capture this, so a Page has to stay at one
        // address while its view lives.
        view.setClock([this] { return at(now); });
    }
    agentstest::Desk desk;
    History history;
    int backs = 0;
    // 1000 is the time most sessions here were last seen and 3 * 3600 is 10800 seconds, so such a
    // session reads as 3h old.
    double now = 1000 + 3 * 3600;
    FocusedSessionView view;

    ReplaySegment &replay() { return *view.replaySegment(); }
    // With no counter label the result is an empty string, so a comparison with "0 of 5" fails as
    // an ordinary expectation and no null pointer is followed.
    QString counter() { return replay().counter() ? replay().counter()->text() : QString(); }
    // Turns the rows into one comparable list: 2 for the current row, 1 for a played one, 0 for
    // one still to come. Current is asked first, so a row that is both reads as 2. With three of
    // five rows revealed the list is {1, 1, 2, 0, 0}.
    std::vector<int> played() {
        std::vector<int> rows;
        for (ReplayRowView *row : replay().rowViews())
            rows.push_back(row->isCurrent() ? 2 : row->isPlayed() ? 1 : 0);
        return rows;
    }
};

} // namespace

// Each case goes through two static functions: statusLine() is not given the held request, while
// activityText() is and adds its tool name. The two texts therefore differ just in the cases that
// carry the Bash record.
TEST(FocusedSessionPage, StatusAndActivityFollowLivenessAndState) {
    const std::optional<ApprovalRecord> none;
    ApprovalRecord bash;
    bash.request.toolName = "Bash";
    const IntakeTime now = at(1000 + 3 * 3600);
    // A live session is described in the present and a session no longer live as last seen. The
    // age follows only the working and finished wordings of the latter; a session last seen
    // waiting shows none.
    struct Case {
        bool live;
        State state;
        std::optional<ApprovalRecord> pending;
        QString status;
        QColor color;
        QString activity;
    } cases[] = {
        {true, State::working, none, QStringLiteral(u"RUNNING · WORKING IN ITS TERMINAL"),
         TarnwickSurfaces::statusGreen(), QStringLiteral(u"RUNNING · WORKING IN ITS TERMINAL")},
        {true, State::waitingApproval, bash, QStringLiteral("WAITING ON YOU"), Look::waitFill(),
         QStringLiteral(u"WAITING ON YOU · Bash")},
        {true, State::finished, none, QStringLiteral(u"DONE · IDLE"), Look::textSecondary(),
         QStringLiteral(u"DONE · IDLE")},
        {false, State::working, none, QStringLiteral(u"LAST SEEN WORKING · 3h ago"),
         TarnwickSurfaces::statusGreen(), QStringLiteral(u"LAST SEEN WORKING · 3h ago")},
        {false, State::waitingApproval, none, QStringLiteral("LAST SEEN WAITING ON YOU"),
         Look::waitFill(), QStringLiteral("LAST SEEN WAITING ON YOU")},
        {false, State::waitingApproval, bash, QStringLiteral("LAST SEEN WAITING ON YOU"),
         Look::waitFill(), QStringLiteral(u"LAST SEEN WAITING ON YOU · Bash")},
        {false, State::finished, none, QStringLiteral(u"DONE · 3h ago"), Look::textSecondary(),
         QStringLiteral(u"DONE · 3h ago")},
    };
    // Each session is stamped 1000 and now is 10800 seconds later, which gives the "3h ago" in the
    // expected texts.
    for (const Case &c : cases) {
        const RegistrySession s = session(codexKey, c.state, 1000, c.live);
        EXPECT_EQ(FocusedSessionView::statusLine(s, now),
                  (FocusedSessionView::StatusLine{c.status, c.color}))
            << c.status.toStdString();
        EXPECT_EQ(FocusedSessionView::activityText(s, c.pending, now), c.activity);
    }

    // The page shows them, the status in capitals; the orb's mood follows the state.
    Page page(session(codexKey, State::finished, 1000, false));
    EXPECT_EQ(page.view.statusLabel()->text(), QStringLiteral(u"DONE · 3h ago"));
    EXPECT_EQ(page.view.statusLabel()->accessibleName(), QStringLiteral(u"DONE · 3h ago"));
    EXPECT_EQ(page.view.orb()->mood(), OrbMood::idle);
    EXPECT_EQ(page.view.elapsedLabel()->text(), QStringLiteral("3h"));
    // No approval record is passed here, so the alert mood comes from the session's state alone.
    Page waiting(session(codexKey, State::waitingApproval, 1000));
    EXPECT_EQ(waiting.view.orb()->mood(), OrbMood::alert);
    // The click has to reach the callback given to the constructor, which counts it in backs.
    waiting.view.backButton()->click();
    EXPECT_EQ(waiting.backs, 1);
    EXPECT_EQ(waiting.view.backButton()->accessibleName(), QStringLiteral("Back"));
}

TEST(FocusedSessionPage, SegmentsChangeOnlyThroughTheBarWithTheirTransition) {
    Page page;
    EXPECT_EQ(page.view.segment(), Segment::review);
    EXPECT_EQ(page.view.segmentButton(Segment::review)->toolTip(),
              QStringLiteral("Nothing is held for a decision on this session right now"));
    EXPECT_TRUE(page.view.segmentButton(Segment::review)->isChecked());

    // isVisible() is true only when the ancestors are shown too, and QApplication::focusWidget()
    // is null unless a window of the application is active. The checks below need both.
    ASSERT_TRUE(agentstest::showActive(&page.view, {560, 520}));
    page.view.segmentButton(Segment::steering)->click();
    EXPECT_EQ(page.view.segment(), Segment::steering);
    ASSERT_NE(page.view.segmentTransition(), nullptr);
    // The length depends on the segment that is entered: 420 in total for steering here, 520 for
    // replay further down.
    EXPECT_EQ(page.view.segmentTransition()->totalDuration(), 420);
    EXPECT_TRUE(page.view.steeringSegment()->isVisible());
    EXPECT_FALSE(page.view.reviewSegment()->isVisible());
    // The editor takes the keyboard focus once the body is on screen, without a click.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return QApplication::focusWidget() == page.view.steeringSegment()->editor(); }));

    page.view.steeringSegment()->setDraft(QStringLiteral("keep me"));
    page.view.segmentButton(Segment::replay)->click();
    ASSERT_NE(page.view.segmentTransition(), nullptr);
    EXPECT_EQ(page.view.segmentTransition()->totalDuration(), 520);
    // This click follows at once, with no wait for the replay transition to end. Going back in the
    // middle of a change must still leave the draft whole and exactly the steering button checked.
    page.view.segmentButton(Segment::steering)->click();
    EXPECT_EQ(page.view.steeringSegment()->draft(), QStringLiteral("keep me"));
    EXPECT_TRUE(page.view.segmentButton(Segment::steering)->isChecked());
    EXPECT_FALSE(page.view.segmentButton(Segment::replay)->isChecked());
}

// The chip is tied to pending follow-ups pinned to this very session, so the test gives the
// session an id, "s-1", and compares an unpinned entry with a pinned one.
TEST(FocusedSessionPage, QueuedChipFollowsPendingFollowUpsPinnedToTheSession) {
    Page page(session(codexKey, State::working, 1000, true, "s-1"));
    // The page must be on screen, as isVisible() would otherwise be false for the chip whatever
    // the queue holds.
    page.view.resize(560, 400);
    page.view.show();
    EXPECT_FALSE(page.view.queuedChip()->isVisible());

    // Queued for the agent with no session key: not this session's.
    page.desk.queue.queue("codex", "anyone");
    EXPECT_FALSE(page.view.queuedChip()->isVisible());
    // The pin names the session's agent, id, process and terminal. The entry is kept because its
    // id is needed for the cancel below.
    const auto mine =
        page.desk.queue.queue("codex", "mine", SessionKey{"codex", "s-1", 4102, "ttys002"});
    ASSERT_TRUE(mine);
    // No events are processed between the queue call and these checks, so the page has to follow
    // the queue's change within the call itself; the same holds for the cancel.
    EXPECT_TRUE(page.view.queuedForThisSession());
    EXPECT_TRUE(page.view.queuedChip()->isVisible());
    EXPECT_EQ(page.view.queuedChip()->text(), QStringLiteral("Queued for this session"));
    page.desk.queue.cancel(mine->id);
    EXPECT_FALSE(page.view.queuedChip()->isVisible());
}

// Follows one request from the held state through approval: the card appears, the full text opens
// on demand, Approve sends the reply, and the card goes away.
TEST(FocusedSessionPage, ReviewDecidesTheHeldRequestThroughItsControls) {
    Page page(session(claudeKey, State::waitingApproval, 1000));
    // The ask policy has to be in place before hold(), since the test needs a request that stays
    // pending for a person to decide.
    page.desk.givePolicy(tarnwick::PolicyEffect::ask);
    const ApprovalRecord record = page.desk.hold("git push origin main");
    ASSERT_TRUE(record.isPending());

    // The centre's new held request reaches the page as a host building it again would.
    ReviewSegment *review = page.view.reviewSegment();
    // The page was built without a record and showSession() is not called, so the card can be here
    // only through the page's link to the centre.
    ASSERT_TRUE(review->showsActionCard());
    EXPECT_EQ(page.view.segmentButton(Segment::review)->toolTip(),
              QStringLiteral(u"The held operation — the exact tool/command/scope, the policy "
                             u"chips, and the three actions"));
    EXPECT_EQ(page.view.activityLine()->text(), QStringLiteral(u"WAITING ON YOU · Bash"));
    ASSERT_NE(review->fullOperationToggle(), nullptr);
    // This page is never shown, so isVisible() would be false both before and after the click.
    // isVisibleTo(review) asks whether the block would show if the segment did, which tells the
    // two states apart.
    EXPECT_FALSE(review->fullOperationBlock()->isVisibleTo(review));
    review->fullOperationToggle()->click();
    EXPECT_TRUE(review->fullOperationBlock()->isVisibleTo(review));
    EXPECT_EQ(review->fullOperationBlock()->label(),
              QStringLiteral(u"FULL OPERATION — DATA (rendered verbatim, never acted on)"));
    // The block must hold exactly the record's sanitized text, with nothing shortened or reworded,
    // as its label promises.
    EXPECT_EQ(qobject_cast<DataText *>(review->fullOperationBlock()->data())->text(),
              QString::fromStdString(*record.sanitizedOperationText()));

    // The controls exist only while the card does, so the pointer is fetched and checked here and
    // not held across the decision.
    ASSERT_NE(review->controls(), nullptr);
    review->controls()->approveButton()->click();
    // The reply and the settled record are checked straight after the click, while the card may
    // leave a little later, which is why only the card is waited for.
    EXPECT_EQ(page.desk.reply(0), std::optional(agentstest::allowReply()));
    ASSERT_TRUE(page.desk.settled(record.id));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !review->showsActionCard(); }));
    EXPECT_EQ(review->controls(), nullptr);
    // The decided record still describes the held operation in the bar's help.
    EXPECT_TRUE(page.view.segmentButton(Segment::review)
                    ->toolTip()
                    .startsWith(QStringLiteral(u"The held operation")));
}

TEST(FocusedSessionPage, ReviewWordsOfTheOperationAndTheIdleStatement) {
    // The window text rounds to the nearest second, so 299.6 reads as 300. The help text below
    // drops the fraction, so the same 299.6 reads as 299.
    EXPECT_EQ(ReviewSegment::windowText(300), QStringLiteral("300s window"));
    EXPECT_EQ(ReviewSegment::windowText(299.6), QStringLiteral("300s window"));
    EXPECT_EQ(ReviewSegment::windowHelp(299.6),
              QStringLiteral(u"The hook waits ~299 s by default — no reply lands if this expires"));
    HookPendingRequest bare;
    // With only the agent set, the pid and the tty each show a dash, so the scope line keeps its
    // three parts whatever the request lacks.
    bare.agent = "codex";
    EXPECT_EQ(ReviewSegment::scopeLine(bare),
              QStringLiteral(u"scope: agent codex · pid — · tty —"));
    bare.pid = 7;
    bare.tty = "ttys3";
    EXPECT_EQ(ReviewSegment::scopeLine(bare),
              QStringLiteral(u"scope: agent codex · pid 7 · tty ttys3"));

    // 120 seconds after the sessions' time of 1000, which gives the "2m ago" of the two cases that
    // are not live.
    const IntakeTime now = at(1000 + 120);
    // None of these has a request to decide. A live session marked as waiting is therefore
    // described as working, with the promise of a card, while a session that is not live is
    // described by its last state and age.
    const std::pair<RegistrySession, QString> idle[] = {
        {session(codexKey, State::finished, 1000),
         QStringLiteral("The session is idle (its "
                        "latest hook event was terminal).")},
        {session(codexKey, State::waitingApproval, 1000),
         QStringLiteral(u"The session is working — a decision card appears here the moment its "
                        u"hook holds a PermissionRequest.")},
        {session(codexKey, State::finished, 1000, false),
         QStringLiteral(u"The session's last observed state was done · 2m ago.")},
        {session(codexKey, State::waitingApproval, 1000, false),
         QStringLiteral(u"The session's last observed state was waiting on you · 2m ago.")},
    };
    for (const auto &[s, text] : idle)
        EXPECT_EQ(ReviewSegment::honestIdleCopy(s, now), text);

    // A request without a tool, a summary or a tool input.
    Page page;
    // The record carries only an agent, a time limit and a payload with the event's name, so each
    // text of the card that needs more has to fall back.
    ApprovalRecord record;
    record.id = QUuid::createUuid();
    record.request.agent = "codex";
    record.request.waitTimeout = 300;
    record.request.payloadJSON = R"({"hook_event_name":"PermissionRequest"})";
    // Hands the record over as a host would, with the session unchanged and both lists empty.
    page.view.showSession(page.view.session(), record, {}, {});
    ReviewSegment *review = page.view.reviewSegment();
    ASSERT_TRUE(review->showsActionCard());
    // There is no operation text to open, so the card must offer no toggle at all, not one that
    // opens an empty block.
    EXPECT_EQ(review->fullOperationToggle(), nullptr);
    // The texts are gathered first so that a failure prints what the card did show. "operation"
    // stands in for the missing tool name.
    QStringList texts;
    for (auto *label : review->findChildren<LookLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("operation"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("300s window")));
    // The missing summary is looked for by accessible name across the plain QLabel children; one
    // match is enough, as |= keeps an earlier hit.
    bool noSummary = false;
    for (auto *label : review->findChildren<QLabel *>())
        noSummary |= label->accessibleName() == QStringLiteral("(the request carries no summary)");
    EXPECT_TRUE(noSummary);
}

// Covers the editor's whole contract: a blank draft cannot be sent, an accepted one is trimmed,
// pinned and cleared, and a refused one stays where it was.
TEST(FocusedSessionPage, SteeringQueuesPinnedFollowUpsAndKeepsARefusedDraft) {
    Page page(session(codexKey, State::working, 1000));
    SteeringSegment *steering = page.view.steeringSegment();
    // Spaces, tabs and line breaks alone count as an empty draft, so the button stays disabled.
    steering->setDraft(QStringLiteral(" \n\t "));
    EXPECT_FALSE(steering->queueButton()->isEnabled());

    steering->setDraft(QStringLiteral("  run the tests  \n"));
    ASSERT_TRUE(steering->queueButton()->isEnabled());
    steering->queueButton()->click();
    ASSERT_EQ(page.desk.queue.entries().size(), 1u);
    // Copied out of the queue, so the checks below do not depend on the entry keeping its place
    // there.
    const PromptQueue::Entry first = page.desk.queue.entries().front();
    EXPECT_EQ(first.prompt, "run the tests");
    // This session has no id, so the pin holds nullopt for it and names the session by process and
    // terminal.
    EXPECT_EQ(first.session, (SessionKey{"codex", std::nullopt, 4102, "ttys002"}));
    EXPECT_EQ(steering->draft(), QString());
    steering->setDraft(QStringLiteral("then commit"));
    // Calls directly what the button led to above, and the row it makes must look the same.
    steering->queueSteering();

    // Newest first, both pending with a Cancel button; one queued from elsewhere is listed too.
    page.desk.queue.queue("codex", "from the bar", SessionKey{"codex", "s-7", 4102, "ttys002"});
    // Makes one string of each row: prompt, then chip text, then button title. The rows are
    // fetched anew on each call, so it can be used again after the list changes. A row that loses
    // its button also loses that part, as the cancelled one shows.
    auto rowTexts = [&] {
        QStringList texts;
        for (QWidget *row : steering->rows()) {
            QStringList parts;
            for (auto *label : row->findChildren<SelectableLabel *>())
                parts << label->fullText();
            for (auto *chip : row->findChildren<StateChip *>())
                parts << chip->text();
            for (auto *button : row->findChildren<PillButton *>())
                parts << button->title();
            texts << parts.join('|');
        }
        return texts;
    };
    EXPECT_EQ(rowTexts(),
              (QStringList{QStringLiteral(u"from the bar|pending — sends on Stop|Cancel"),
                           QStringLiteral(u"then commit|pending — sends on Stop|Cancel"),
                           QStringLiteral(u"run the tests|pending — sends on Stop|Cancel")}));
    // The newest row is first, so index 2 is the oldest entry, "run the tests". Its only pill
    // button is Cancel.
    steering->rows().at(2)->findChild<PillButton *>()->click();
    // Lets posted events run so that the list can settle before the rows are read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(rowTexts().at(2), QStringLiteral("run the tests|cancelled"));

    // At the cap the queue cancels its oldest pending follow-up and says so: the error shows.
    EXPECT_TRUE(steering->errorLine()->isHidden());
    // The filler goes to another agent, which shows that the cap counts pending entries over the
    // whole queue. The loop relies on each call below the cap adding one pending entry, and would
    // not end otherwise.
    while (page.desk.queue.pendingCount() < PromptQueue::pendingCap)
        page.desk.queue.queue("pi", "filler");
    steering->setDraft(QStringLiteral("one more"));
    steering->queueSteering();
    // The draft is cleared although an error is about to show: the new entry was accepted, and the
    // error speaks of the older one dropped for it.
    EXPECT_EQ(steering->draft(), QString());
    ASSERT_TRUE(page.desk.queue.lastError());
    EXPECT_FALSE(steering->errorLine()->isHidden());
    EXPECT_EQ(steering->errorLine()->fullText(),
              QString::fromStdString(*page.desk.queue.lastError()));

    // A follow-up the queue refuses (a session without an agent word) stays in the editor.
    Page nameless(session({"", 1, "t"}, State::working, 1000));
    SteeringSegment *other = nameless.view.steeringSegment();
    other->setDraft(QStringLiteral("keep this"));
    other->queueSteering();
    EXPECT_TRUE(nameless.desk.queue.entries().empty());
    EXPECT_EQ(other->draft(), QStringLiteral("keep this"));
}

// Walks the playhead through every way it can move. Ticks are called by hand and no events are
// processed, so the real timer cannot add a shot of its own and each count is exact.
TEST(FocusedSessionPage, PlayheadOnItsTimer) {
    Page page;
    for (int i = 0; i < 5; ++i)
        page.history.add(100 + i * 10, HookEventKind::preToolUse, "Bash");
    page.view.reloadRows();
    ASSERT_EQ(page.view.replayRows().size(), 5u);
    // Rows loaded from the store into an empty page leave the playhead before the first row, so
    // nothing is played and the track has no index. showSession() with another session behaves
    // differently and reveals every row.
    EXPECT_EQ(page.counter(), QStringLiteral("0 of 5"));
    EXPECT_EQ(page.played(), (std::vector{0, 0, 0, 0, 0}));
    EXPECT_EQ(page.replay().track()->playheadIndex(), std::nullopt);

    page.view.stepReplay();
    EXPECT_EQ(page.counter(), QStringLiteral("1 of 5"));
    EXPECT_EQ(page.played(), (std::vector{2, 0, 0, 0, 0}));
    EXPECT_TRUE(page.replay().rowViews().at(0)->isFading()) << "a step eases in";

    page.view.startReplay();
    // The step above had revealed one row; starting takes the playhead back to 0 before the first
    // tick.
    EXPECT_EQ(page.view.revealed(), 0);
    ASSERT_TRUE(page.view.isReplaying());
    // One repeating timer drives the whole playback, a row at each 700 ms shot, so it has to be
    // stopped explicitly at the end.
    EXPECT_EQ(page.view.replayTimer().interval(), 700);
    EXPECT_FALSE(page.view.replayTimer().isSingleShot());
    page.view.tickReplay();
    page.view.tickReplay();
    EXPECT_EQ(page.counter(), QStringLiteral("2 of 5"));

    // Step during the playback stops it; no later tick moves the playhead.
    page.view.stepReplay();
    EXPECT_FALSE(page.view.isReplaying());
    EXPECT_EQ(page.counter(), QStringLiteral("3 of 5"));
    // Stands for a shot that arrives after the stop. It must be ignored, and the count stays at 3.
    page.view.tickReplay();
    EXPECT_EQ(page.view.revealed(), 3);

    // Play restarts from the first row and ends on the last.
    page.view.startReplay();
    // The second start comes while the first is running and must also begin from 0, with no extra
    // speed or offset. Five ticks then reach exactly 5.
    page.view.startReplay();
    EXPECT_EQ(page.view.revealed(), 0);
    for (int i = 0; i < 5; ++i)
        page.view.tickReplay();
    EXPECT_EQ(page.counter(), QStringLiteral("5 of 5"));
    EXPECT_FALSE(page.view.isReplaying()) << "the playback ends at the last row";

    // A step at the end changes nothing; a seek and the track's reach are bounded.
    page.view.stepReplay();
    EXPECT_EQ(page.view.revealed(), 5);
    // seekReplay() takes a row index and reveals up to and including that row, so the count is
    // index + 1 held within 0 and the number of rows. Here -2 gives 0, 2 gives 3 and 9 gives 5.
    page.view.seekReplay(-2);
    EXPECT_EQ(page.view.revealed(), 0);
    page.view.seekReplay(2);
    EXPECT_EQ(page.played(), (std::vector{1, 1, 2, 0, 0}));
    page.view.seekReplay(9);
    EXPECT_EQ(page.view.revealed(), 5);

    // Reset during a playback stops it and shows everything; switching segments stops it too.
    page.view.startReplay();
    page.view.tickReplay();
    // Reset goes to the end, not the start: from one revealed row it shows all five.
    page.replay().resetButton()->click();
    EXPECT_FALSE(page.view.isReplaying());
    EXPECT_EQ(page.counter(), QStringLiteral("5 of 5"));
    // Replay has to be the selected segment first, or the change to review below would not be a
    // departure from it.
    page.view.select(Segment::replay);
    page.view.startReplay();
    page.view.tickReplay();
    page.view.select(Segment::review);
    EXPECT_FALSE(page.view.isReplaying());
    EXPECT_EQ(page.view.revealed(), 1) << "leaving keeps the playhead where it stopped";

    // Pressing the selected segment again leaves a playback running.
    page.view.select(Segment::replay);
    page.view.startReplay();
    // The button is already checked, so this is not a change of segment and must not run the stop
    // that a change brings.
    page.view.segmentButton(Segment::replay)->click();
    EXPECT_TRUE(page.view.isReplaying());

    // A step stored during the playback: it plays on to the new last row.
    page.history.add(200, HookEventKind::postToolUse, "Read");
    // The playback was just started at 0. The reload must keep both the playhead and the running
    // state, and the end is judged by the new count, so six ticks reach 6 of 6 where five would
    // fall short.
    page.view.reloadRows();
    for (int i = 0; i < 6; ++i)
        page.view.tickReplay();
    EXPECT_EQ(page.counter(), QStringLiteral("6 of 6"));
    EXPECT_FALSE(page.view.isReplaying());
}

// Compares two kinds of new content: another session, which resets the replay, and the same
// session with fewer rows, which only pulls the playhead back into range.
TEST(FocusedSessionPage, AnotherSessionOrFewerRowsMoveThePlayheadAtOnce) {
    const std::vector<HistoryEntry> entries{
        entry(10, HookEventKind::sessionStart), entry(20, HookEventKind::userPromptSubmit),
        entry(30, HookEventKind::preToolUse, "Bash"), entry(40, HookEventKind::stop)};
    Page page(session(codexKey, State::finished, 1000), std::nullopt, entries);
    ASSERT_EQ(page.view.replayRows().size(), 4u);
    // Rows made from history entries are not steps, and a lap is drawn only where one is given to
    // the segment.
    EXPECT_FALSE(page.view.replayRows().front().isStep());
    EXPECT_EQ(page.replay().lapCard(), nullptr) << "history rows have no lap";
    page.view.steeringSegment()->setDraft(QStringLiteral("draft"));
    page.view.select(Segment::steering);
    page.view.select(Segment::replay);
    // Leaves a playback running with one row revealed, so the change of session has something to
    // stop.
    page.view.startReplay();
    page.view.tickReplay();

    // Another session: the playback stops and every row of it shows, without easing.
    const RegistrySessionKey other{"pi", 9, "ttys9"};
    const std::vector<HistoryEntry> three{entry(1, HookEventKind::sessionStart, {}, {}, {}, other),
                                          entry(2, HookEventKind::stop, {}, {}, {}, other),
                                          entry(3, HookEventKind::sessionEnd, {}, {}, {}, other)};
    // The selected segment and the draft belong to the page and outlive the change; the playhead
    // belongs to the old rows and does not. It goes to the last of the three, hence {1, 1, 2}.
    page.view.showSession(session(other, State::finished, 5), std::nullopt, three, {});
    EXPECT_FALSE(page.view.isReplaying());
    EXPECT_EQ(page.counter(), QStringLiteral("3 of 3"));
    EXPECT_EQ(page.played(), (std::vector{1, 1, 2}));
    for (ReplayRowView *row : page.replay().rowViews())
        EXPECT_FALSE(row->isFading());
    // A jump made by a change of session is not a step the user asked for, so neither the rows nor
    // the track may ease into place.
    EXPECT_FALSE(page.replay().track()->isAnimating());
    EXPECT_EQ(page.view.segment(), Segment::replay);
    EXPECT_EQ(page.view.steeringSegment()->draft(), QStringLiteral("draft"));
    // The anchored row shows the new session's agent, not the one the page was made for.
    const auto marks = page.view.findChildren<ProviderMark *>();
    // Exactly one mark may exist, so an old one left beside the new would fail here before its
    // agent is read.
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks.front()->agent(), QStringLiteral("pi"));

    // Rows that leave take the playhead with them: the counter never reads past the rows.
    page.view.showSession(session(other, State::finished, 5), std::nullopt, {three[0]}, {});
    EXPECT_EQ(page.counter(), QStringLiteral("1 of 1"));
    EXPECT_EQ(page.played(), (std::vector{2}));
    // The playhead already stands on the only row, so a step has to leave it at 1.
    page.view.stepReplay();
    EXPECT_EQ(page.view.revealed(), 1);
}

// The row widgets are replaced on each reload, which would drop the focus of a keyboard user if
// the page did not put it back.
TEST(FocusedSessionPage, ANewStepKeepsTheKeyboardWhereItWas) {
    Page page;
    for (int i = 0; i < 3; ++i)
        page.history.add(100 + i * 10, HookEventKind::preToolUse, "Grep");
    page.view.reloadRows();
    page.view.select(Segment::replay);
    page.view.resize(560, 700);
    page.view.show();
    page.view.activateWindow();
    // Without an active window focusWidget() is null and every focus check below would fail for
    // the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.view));

    // The agent stores a step while a keyboard user is on Step, then on a row: the laid-out
    // rows are made anew, and the focus stays on the same control (and the next Space steps).
    page.replay().stepButton()->setFocus(Qt::TabFocusReason);
    page.history.add(140, HookEventKind::preToolUse, "Bash");
    page.view.reloadRows();
    ASSERT_EQ(page.replay().rowViews().size(), 4);
    EXPECT_EQ(QApplication::focusWidget(), page.replay().stepButton());
    // The key goes to whatever holds the focus, not to a named button, so it proves that the
    // restored focus really works. The playhead was still at 0, and one step makes it 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(page.view.revealed(), 1);

    // Focus on a row is restored by position. New steps are added at the end, so index 2 is the
    // same step before and after; the widget itself must be fetched again after the reload.
    page.replay().rowViews().at(2)->setFocus(Qt::TabFocusReason);
    page.history.add(150, HookEventKind::preToolUse, "Read");
    page.view.reloadRows();
    ASSERT_EQ(page.replay().rowViews().size(), 5);
    EXPECT_EQ(QApplication::focusWidget(), page.replay().rowViews().at(2));
}

// Feeds three unlike steps to the segment: one with input and output, one still open with output
// only and no tool, and one with neither text nor outcome.
TEST(FocusedSessionPage, ReplayRowsLapTrackAndDecisions) {
    Page page;
    SessionStep first = step(100, 1, "Bash", "allowed", "ls -la", "total 0");
    SessionStep open = step(130, 2, std::nullopt, "open", "", "only output");
    SessionStep plain = step(160, 3, "Read", "");
    // Steps reach the page through the step store; here they are drawn directly.
    const std::vector<FocusedSessionModel::ReplayRow> rows{{first}, {open}, {plain}};
    // The history entry supplies the time, the event and the summary, and the receipt supplies the
    // decision's word. Both show up in the decision texts checked below.
    HistoryEntry decided = entry(120, HookEventKind::permissionRequest, std::nullopt, "rm -rf x",
                                 HistoryOutcome::of(HistoryOutcome::Kind::denied));
    ApprovalReceiptRow receipt;
    receipt.decision = "deny";
    const std::vector<DecisionRecord> decisions{{decided, receipt}};
    // The last argument is the revealed count: 1 makes the first row current and leaves the other
    // two unplayed.
    page.replay().setContent(rows, LapModel::lap(QStringLiteral("t"), {first, open, plain}, 1),
                             decisions, 1);

    const auto views = page.replay().rowViews();
    ASSERT_EQ(views.size(), 3);
    // Lists a row's data blocks by label, so the test sees which blocks were made at all. An empty
    // input or output makes no block.
    auto blocks = [](QWidget *row) {
        QStringList labels;
        for (auto *block : row->findChildren<DataBlock *>())
            labels << block->label();
        return labels;
    };
    EXPECT_EQ(blocks(views[0]),
              (QStringList{ReplayRowView::inputLabel, ReplayRowView::outputLabel}));
    EXPECT_EQ(blocks(views[1]), QStringList{ReplayRowView::outputLabel});
    EXPECT_EQ(blocks(views[2]), QStringList());
    EXPECT_EQ(views[0]->accessibleName(), QStringLiteral("TOOL step 1: Bash"));
    // The step has no tool, so nothing stands after the colon but the note that it was not played
    // yet. Both spaces belong to the text.
    EXPECT_EQ(views[1]->accessibleName(), QStringLiteral("TOOL step 2:  (not yet played)"));
    EXPECT_EQ(ReplayRowView::outcomeLabel(rows[1]), QStringLiteral("OPEN"));
    // An empty outcome gives no label at all, not an empty one.
    EXPECT_EQ(ReplayRowView::outcomeLabel(rows[2]), std::nullopt);
    EXPECT_EQ(views[1]->opacity(), 0.25);
    EXPECT_TRUE(views[0]->isCurrent());

    ASSERT_NE(page.replay().lapCard(), nullptr);
    // The steps run from 100 to 160, so the span is 60 seconds, or 1m. Read counts as the read,
    // Bash as the command, and the step without a tool as the other.
    EXPECT_EQ(static_cast<LapCard *>(page.replay().lapCard())->lines(),
              (QStringList{QStringLiteral("LAP"), QStringLiteral("t"), QStringLiteral("span 1m"),
                           QStringLiteral(u"3 steps · 1 reads · 1 commands · 0 edits · 1 other"),
                           QStringLiteral("agent active 1m"),
                           QStringLiteral("hands-on: not measured yet")}));
    ASSERT_NE(page.replay().decisions(), nullptr);
    QStringList decisionTexts;
    for (auto *label : page.replay().decisions()->findChildren<LookLabel *>())
        decisionTexts << label->text();
    EXPECT_EQ(decisionTexts, (QStringList{QStringLiteral("DECISIONS"), QStringLiteral("deny"),
                                          QStringLiteral("ASKING"), QStringLiteral("rm -rf x")}));

    // A tap on a row, or the track's increase, seeks the page's own rows.
    ReplayTrack *track = page.replay().track();
    EXPECT_EQ(track->valueText(), QStringLiteral("1 of 3"));
    EXPECT_EQ(track->accessibleName(), QStringLiteral("Replay timeline"));

    // The empty state takes the place of everything but the notice.
    page.replay().setContent({}, std::nullopt, decisions, 0);
    EXPECT_TRUE(page.replay().showsEmptyState());
    EXPECT_EQ(page.replay().decisions(), nullptr);
    EXPECT_EQ(page.replay().track(), nullptr);
}

// Uses real mouse and key events on rows and track, which needs the replay segment selected, sized
// and exposed, as a hidden row has no usable place to click.
TEST(FocusedSessionPage, RowsAndTrackSeekThePage) {
    Page page;
    for (int i = 0; i < 5; ++i)
        page.history.add(100 + i * 10, HookEventKind::preToolUse, "Grep");
    page.view.reloadRows();
    page.view.select(Segment::replay);
    page.view.resize(560, 700);
    page.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.view));

    page.view.startReplay();
    // A tap counts as a seek: the row at index 2 becomes the current one, three rows are revealed,
    // and the running playback stops.
    QTest::mouseClick(page.replay().rowViews().at(2), Qt::LeftButton);
    EXPECT_FALSE(page.view.isReplaying());
    EXPECT_EQ(page.view.revealed(), 3);
    page.replay().rowViews().at(4)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page.replay().rowViews().at(4), Qt::Key_Return);
    EXPECT_EQ(page.view.revealed(), 5);

    ReplayTrack *track = page.replay().track();
    // One step back from 5. The track changes the page's playhead, not just its own marker.
    track->decrement();
    EXPECT_EQ(page.view.revealed(), 4);
    // A click near the first marker seeks it; one between markers out of reach does nothing.
    QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(10, track->height() / 2));
    EXPECT_EQ(page.view.revealed(), 1);

    // The last step of a started playback moves the playhead on the timer itself.
    page.view.startReplay();
    EXPECT_TRUE(testsupport::waitUntil([&] { return page.view.revealed() == 1; }));
    replaytest::saveShot(&page.view, QStringLiteral("focused-replay"));
}

// Makes a picture of each segment with lifelike content. The few checks guard the state each
// picture needs.
TEST(FocusedSessionPage, PicturesOfEachSegment) {
    Page page(session(claudeKey, State::waitingApproval, 1000, true, "s-1"));
    page.desk.givePolicy(tarnwick::PolicyEffect::ask);
    const ApprovalRecord record = page.desk.hold("git push origin main");
    // Even indexes give Bash and odd ones Read, 30 seconds apart, stored under the same key as the
    // page's session so that the reload finds them.
    for (int i = 0; i < 4; ++i)
        page.history.add(100 + i * 30, HookEventKind::preToolUse, i % 2 ? "Read" : "Bash", {},
                         claudeKey);
    page.view.reloadRows();
    page.view.resize(560, 640);
    page.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.view));
    // Waits until no segment transition is left and no row is fading, so a picture never catches a
    // half-drawn state. The result is false on a timeout, so callers assert it.
    auto settle = [&] {
        return testsupport::waitUntil([&] {
            bool moving = page.view.segmentTransition() != nullptr;
            for (ReplayRowView *row : page.replay().rowViews())
                moving |= row->isFading();
            return !moving;
        });
    };
    ASSERT_TRUE(page.view.reviewSegment()->showsActionCard());
    page.view.reviewSegment()->fullOperationToggle()->click();
    replaytest::saveShot(&page.view, QStringLiteral("focused-review"));

    // The pin is made from the page's own session by the segment's helper, so the entry matches
    // the session the page shows.
    page.desk.queue.queue("claude-code", "Run the tests before pushing",
                          SteeringSegment::pin(page.view.session()));
    page.view.select(Segment::steering);
    page.view.steeringSegment()->setDraft(QStringLiteral("Then open a pull request"));
    ASSERT_TRUE(settle());
    replaytest::saveShot(&page.view, QStringLiteral("focused-steering"));

    page.view.select(Segment::replay);
    page.view.seekReplay(1);
    ASSERT_TRUE(settle());
    replaytest::saveShot(&page.view, QStringLiteral("focused-replay-seek"));
    // The replay segment is selected now, yet the review controls are still there and working, so
    // a decision does not depend on review being the visible one.
    page.view.reviewSegment()->controls()->denyButton()->click();
    EXPECT_TRUE(page.desk.settled(record.id));
}
