/*
 * Builds the page's widgets once and then keeps them current through small refreshes. New values
 * come from the host's calls and from signals of the approval centre, the prompt queue and the
 * hook feed; they are stored in the members first, and the refresh methods then push them into the
 * labels and segments. The replay has its own path: loadRows fills rows_, and setRevealed moves
 * the playhead revealed_, a count of shown rows that its callers keep within rows_. One timer
 * advances a playback, another updates the elapsed time while the page is shown.
 */
#include "Overbrow/Tabs/Focused/FocusedSessionView.h"

#include "Overbrow/Awareness/Orb.h"
#include "Overbrow/Awareness/OrbView.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/ProviderMark.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Platform/ReduceMotion.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Tabs/Agents/AgentActivityLine.h"
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/AgentsTabSnapshot.h"
#include "Overbrow/Tabs/Focused/LapModel.h"
#include "Overbrow/Tabs/Focused/ReplaySegment.h"
#include "Overbrow/Tabs/Focused/ReviewSegment.h"
#include "Overbrow/Tabs/Focused/SegmentBar.h"
#include "Overbrow/Tabs/Focused/SteeringSegment.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace overbrow {

namespace {

// The timer takes whole milliseconds, so a delay of 0.7 s becomes 700.
constexpr int kReplayStepMs = int(FocusedTour::replayStepDelay * 1000);

// The back button: the left chevron on a 28-point circle of the well colour.
class BackChevron : public SymbolButton {
public:
    BackChevron()
        : SymbolButton(QStringLiteral("chevron.left"), 13, Look::textSecondary(), 28,
                       QStringLiteral("Back")) {}

protected:
    void paintEvent(QPaintEvent *event) override {
        {
            // This painter has to end before the base class paints: a widget takes one active
            // painter at a time, and the inner scope closes this one after the circle is drawn.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(TarnwickSurfaces::well());
            painter.drawEllipse(QRectF(rect()));
        }
        SymbolButton::paintEvent(event);
    }
};

// How a segment's body comes in: it fades in and, unless motion is reduced, moves down the
// last 10 points to its place.
class SlideFadeEffect : public QGraphicsEffect {
public:
    explicit SlideFadeEffect(QObject *parent) : QGraphicsEffect(parent) {}
    void setProgress(double opacity, double offset) {
        opacity_ = opacity;
        offset_ = offset;
        update();
    }

protected:
    QRectF boundingRectFor(const QRectF &rect) const override {
        // The offset starts negative, so the body is drawn above its own place at first. The
        // bounds grow upwards by the largest offset, or that part would be clipped or left behind
        // between frames.
        return rect.adjusted(0, -FocusedTour::operationCardOffset, 0, 0);
    }
    void draw(QPainter *painter) override {
        // Save and restore keep the opacity and the shift from reaching whatever is drawn next
        // with the same painter.
        painter->save();
        painter->setOpacity(opacity_);
        painter->translate(0, offset_);
        drawSource(painter);
        painter->restore();
    }

private:
    double opacity_ = 1;
    double offset_ = 0;
};

OrbMood moodOf(RegistrySession::State state) {
    switch (state) {
    case RegistrySession::State::working:
        return OrbMood::active;
    case RegistrySession::State::waitingApproval:
        return OrbMood::alert;
    case RegistrySession::State::finished:
        // A finished session shares the idle mood with the fallback after the switch.
        break;
    }
    return OrbMood::idle;
}

std::optional<QString> waitingTool(const std::optional<ApprovalRecord> &pending) {
    // None both when there is no record and when the record's request names no tool, so the texts
    // built from it simply leave the tool out.
    if (pending && pending->request.toolName)
        return QString::fromStdString(*pending->request.toolName);
    return std::nullopt;
}

} // namespace

FocusedSessionView::FocusedSessionView(RegistrySession session,
                                       std::optional<ApprovalRecord> pending,
                                       ApprovalCenter &center, PromptQueue &promptQueue,
                                       std::vector<HistoryEntry> historyEntries,
                                       std::vector<DecisionRecord> decisions,
                                       std::function<void()> onBack, HistoryStore *history,
                                       QWidget *parent)
    : QWidget(parent), session_(std::move(session)), pending_(std::move(pending)), center_(center),
      promptQueue_(promptQueue), history_(history ? *history : HistoryStore::shared()),
      historyEntries_(std::move(historyEntries)), decisions_(std::move(decisions)),
      onBack_(std::move(onBack)), reduceMotion_(ReduceMotion::enabled()) {
    // Every widget is built before the refresh calls at the end, because those write through
    // member pointers that stay null until the builders have run.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(int(FocusedTour::sideInset), 0, int(FocusedTour::sideInset), 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildAnchoredRow());
    auto *bar = buildSegmentBar();
    auto *barRow = new QVBoxLayout;
    barRow->setContentsMargins(0, 8, 0, 0);
    barRow->addWidget(bar);
    column->addLayout(barRow);

    // The fold-out's state is kept by the page: the segment gets the starting value and reports
    // each change back through the callback.
    review_ = new ReviewSegment(session_, pending_, center_, showsFullOperation_,
                                [this](bool on) { showsFullOperation_ = on; });
    steering_ = new SteeringSegment(session_, promptQueue_);
    replay_ = new ReplaySegment(history_, {[this] { startReplay(); }, [this] { stepReplay(); },
                                           [this] { resetReplayToEnd(); },
                                           [this](int position) { seekReplay(position); }});
    replay_->setReduceMotion(reduceMotion_);
    // The three bodies share the column and only the selected one is visible, so a hidden body
    // takes no room but keeps its state, such as a draft.
    for (Segment s : FocusedSessionModel::allSegments) {
        column->addWidget(body(s));
        body(s)->setVisible(s == segment_);
    }
    column->addStretch(1);

    // The chip is a child of the page but in no layout, so that it can overlap the anchored row's
    // lower edge; placeQueuedChip has to position it by hand.
    queued_ = new StateChip(QStringLiteral("Queued for this session"), Look::waitFill(), this);
    queued_->setToolTip(QStringLiteral(
        u"A follow-up you typed is pinned to this session — it sends on the agent's next Stop "
        u"hook (docs/hook-protocol.md §5.5)"));
    queued_->hide();
    // The chip hangs on the row's geometry, so the page watches the row for moves and resizes.
    anchored_->installEventFilter(this);

    replayTimer_.setInterval(kReplayStepMs);
    connect(&replayTimer_, &QTimer::timeout, this, &FocusedSessionView::tickReplay);
    elapsedTimer_.setInterval(1000);
    connect(&elapsedTimer_, &QTimer::timeout, this, &FocusedSessionView::tickElapsed);
    connect(&center_, &ApprovalCenter::recordsChanged, this, &FocusedSessionView::followCenter);
    connect(&promptQueue_, &PromptQueue::entriesChanged, this,
            &FocusedSessionView::refreshQueuedChip);
    // The history store takes in every feed change; the steps (and the session's live row) are
    // read once it has.
    connect(&center_.feed(), &HookFeed::eventsChanged, this,
            &FocusedSessionView::scheduleRowsReload);

    refreshHeader();
    refreshQueuedChip();
    refreshSegmentBar();
    // Forced, since rows_ starts empty: a session without steps or history would otherwise compare
    // equal and the replay would never be given its content.
    loadRows(true);
}

FocusedSessionView::~FocusedSessionView() = default;

// ----- Building

QWidget *FocusedSessionView::buildHeader() {
    auto *header = new AccessibleGroup;
    header->setFixedHeight(int(FocusedTour::headerHeight));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    back_ = new BackChevron;
    back_->setToolTip(QStringLiteral("Back to the session list"));
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (onBack_) {
            // The call may lead the host to delete this page and onBack_ with it; the local copy
            // keeps the callable alive until it returns.
            const auto action = onBack_;
            action();
        }
    });
    row->addWidget(back_, 0, Qt::AlignVCenter);
    orb_ = new OrbView(22, OrbPalette::signature(), moodOf(session_.state), std::nullopt,
                       std::nullopt);
    row->addWidget(orb_, 0, Qt::AlignVCenter);
    row->addWidget(new LookLabel(QStringLiteral("Agents"),
                                 Look::sans(FocusedTour::titleSize, QFont::Medium),
                                 Look::textPrimary()),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addSpacing(8);
    QFont statusFont = Look::sans(FocusedTour::metaSize, QFont::DemiBold);
    statusFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    status_ = new LookLabel(QString(), statusFont, Look::textSecondary());
    status_->setUppercase(true);
    status_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(status_, 0, Qt::AlignVCenter);
    return header;
}

QWidget *FocusedSessionView::buildAnchoredRow() {
    anchored_ = new QWidget;
    anchored_->setMinimumHeight(46);
    auto *row = new QHBoxLayout(anchored_);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(int(FocusedTour::iconTextGap));
    mark_ = new ProviderMark(QString::fromStdString(session_.key.agent));
    row->addWidget(mark_, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    auto *titleLine = new QHBoxLayout;
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(8);
    title_ = new LookLabel(QString::fromStdString(session_.title()),
                           Look::sans(FocusedTour::titleSize, QFont::Medium), Look::textPrimary());
    // With the width hint ignored, a long title can't widen the page; it takes what the fixed
    // elapsed label leaves over.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    titleLine->addWidget(title_, 1, Qt::AlignBottom);
    titleLine->addSpacing(8);
    elapsed_ = new LookLabel(QString(), Look::sans(FocusedTour::elapsedSize, QFont::Medium),
                             Look::textSecondary());
    elapsed_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    elapsed_->setToolTip(QStringLiteral("Time since this session's last event"));
    titleLine->addWidget(elapsed_, 0, Qt::AlignBottom);
    texts->addLayout(titleLine);
    activity_ = new AgentActivityLine(QString(), session_.state);
    activity_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(activity_);
    row->addLayout(texts, 1);
    return anchored_;
}

QWidget *FocusedSessionView::buildSegmentBar() {
    auto *bar = new SegmentBar;
    for (Segment s : FocusedSessionModel::allSegments) {
        // The buttons are appended in the order of allSegments, which is also the enum's order.
        // segmentButton relies on this when it uses the enum value as an index, as in steering = 1
        // for the second button.
        QAbstractButton *button = bar->addSegment(segmentLabel(s), [this, s] { select(s); });
        segmentButtons_ << button;
    }
    return bar;
}

QWidget *FocusedSessionView::body(Segment segment) const {
    switch (segment) {
    case Segment::review:
        return review_;
    case Segment::steering:
        return steering_;
    case Segment::replay:
        return replay_;
    }
    return review_;
}

QAbstractButton *FocusedSessionView::segmentButton(Segment segment) const {
    // value() gives null for an index outside the list, where operator[] would assert or read past
    // the end.
    return segmentButtons_.value(int(segment));
}

// ----- Inputs

void FocusedSessionView::showSession(const RegistrySession &session,
                                     const std::optional<ApprovalRecord> &pending,
                                     std::vector<HistoryEntry> historyEntries,
                                     std::vector<DecisionRecord> decisions) {
    // Both comparisons need the old members, so they come before the assignments.
    const bool another = !(session.key == session_.key);
    const bool stored = historyEntries != historyEntries_ || decisions != decisions_;
    session_ = session;
    pending_ = pending;
    historyEntries_ = std::move(historyEntries);
    decisions_ = std::move(decisions);
    review_->setPending(pending_);
    refreshSession();
    // New decisions alone leave the rows equal, so they force the load; otherwise the lap and the
    // decision list would stay as they were.
    loadRows(another || stored);
    // Needs the new rows in place, as it reveals rows_.size() of them. Going from 5 shown rows to
    // a session with 8, loadRows keeps the playhead at 5 and this moves it to 8.
    if (another)
        resetReplay();
}

void FocusedSessionView::updateSession(const RegistrySession &session) {
    // A row equal to the current one also ends here, which spares the segments a refresh on feed
    // changes that don't concern this session.
    if (!(session.key == session_.key) || session == session_)
        return;
    session_ = session;
    refreshSession();
}

void FocusedSessionView::refreshSession() {
    // Another session may be another agent's: the anchored row shows its mark.
    if (const QString agent = QString::fromStdString(session_.key.agent); mark_->agent() != agent) {
        // The new mark takes over the old one's slot in the row's layout before the old one is
        // deleted, so its position is kept.
        auto *mark = new ProviderMark(agent);
        anchored_->layout()->replaceWidget(mark_, mark);
        delete mark_;
        mark_ = mark;
    }
    orb_->setMood(moodOf(session_.state), std::nullopt);
    title_->setText(QString::fromStdString(session_.title()));
    review_->setSession(session_);
    steering_->setSession(session_);
    refreshHeader();
    refreshQueuedChip();
    refreshSegmentBar();
}

void FocusedSessionView::followCenter() {
    // As a host building the page again would: the session's first held record, else the
    // record the page holds as the centre now has it (decided, expired).
    std::optional<ApprovalRecord> next =
        AgentsTabSnapshot::heldRecord(session_.key, center_.pendingRecords());
    if (!next && pending_)
        next = center_.record(pending_->id);
    // The centre no longer knows the record: the page keeps the one it has. So a held request A
    // that is decided gives way to another held request B if there is one, else to the decided A,
    // else stays as last seen.
    if (!next)
        next = pending_;
    // An unchanged record ends here, so changes to other sessions' records don't disturb the
    // review segment.
    if (next == pending_)
        return;
    pending_ = next;
    review_->setPending(pending_);
    refreshHeader();
    refreshSegmentBar();
}

void FocusedSessionView::setClock(IntakeClock clock) {
    clock_ = std::move(clock);
    review_->setClock(clock_);
    // Shows the ages by the new clock at once instead of at the next tick.
    refreshHeader();
}

void FocusedSessionView::setReduceMotion(bool on) {
    // Applies to transitions started from now on; one that is running keeps the choice it began
    // with.
    reduceMotion_ = on;
    replay_->setReduceMotion(on);
}

// ----- What the page says

FocusedSessionView::StatusLine FocusedSessionView::statusLine(const RegistrySession &session,
                                                              IntakeTime now) {
    using State = RegistrySession::State;
    // The age appears only for sessions that are not live, and not while waiting: with d as "5m",
    // a stored finished session reads "DONE · 5m ago", a live one "DONE · IDLE".
    const QString d = AgentsPageModel::relativeDuration(session.lastActivity, now);
    switch (session.state) {
    case State::working:
        return {session.isLive
                    ? QStringLiteral(u"RUNNING · ") +
                          QStringLiteral("Working in its terminal").toUpper()
                    : QStringLiteral(u"LAST SEEN WORKING · ") + d + QStringLiteral(" ago"),
                TarnwickSurfaces::statusGreen()};
    case State::waitingApproval:
        return {session.isLive ? QStringLiteral("WAITING ON YOU")
                               : QStringLiteral("LAST SEEN WAITING ON YOU"),
                Look::waitFill()};
    case State::finished:
        break;
    }
    return {session.isLive ? QStringLiteral(u"DONE · IDLE")
                           : QStringLiteral(u"DONE · ") + d + QStringLiteral(" ago"),
            Look::textSecondary()};
}

QString FocusedSessionView::activityText(const RegistrySession &session,
                                         const std::optional<ApprovalRecord> &pending,
                                         IntakeTime now) {
    const std::optional<QString> tool = waitingTool(pending);
    if (session.isLive)
        return AgentsPageModel::statusText(session.state, tool);
    // Handled apart from the other stored states because it can name the tool, which
    // historicalStatusText is not given.
    if (session.state == RegistrySession::State::waitingApproval)
        return QStringLiteral("LAST SEEN WAITING ON YOU") +
               (tool ? QStringLiteral(u" · ") + *tool : QString());
    return AgentsPageModel::historicalStatusText(session.state, session.lastActivity, now);
}

QString FocusedSessionView::segmentLabel(Segment segment) {
    switch (segment) {
    case Segment::review:
        return QStringLiteral("Review");
    case Segment::steering:
        return QStringLiteral("Give instruction");
    case Segment::replay:
        return QStringLiteral("Replay");
    }
    return {};
}

QString FocusedSessionView::segmentHelp(Segment segment, bool hasPending) {
    switch (segment) {
    case Segment::review:
        return hasPending ? QStringLiteral(u"The held operation — the exact tool/command/scope, "
                                           u"the policy chips, and the three actions")
                          : QStringLiteral("Nothing is held for a decision on this session "
                                           "right now");
    case Segment::steering:
        return QStringLiteral(u"Type a follow-up pinned to THIS session — it sends on the agent's "
                              u"next Stop hook (§5.5)");
    case Segment::replay:
        return QStringLiteral("The persisted last-7-days timeline with a step-through playhead");
    }
    return {};
}

QString FocusedSessionView::lapCountsLine(const Lap &lap) {
    return LapModel::countsLine(lap);
}

SessionKey FocusedSessionView::pin() const {
    // Taken from the steering segment, so the chip looks for follow-ups under the same key that
    // segment derives for the session.
    return SteeringSegment::pin(session_);
}

bool FocusedSessionView::queuedForThisSession() const {
    return FocusedSessionModel::hasPendingPinnedPrompt(promptQueue_.entries(), pin());
}

void FocusedSessionView::refreshHeader() {
    // One reading of the clock serves the status and the activity line, so their ages can't
    // disagree.
    const IntakeTime now = intakeNow(clock_);
    const StatusLine line = statusLine(session_, now);
    status_->setText(line.text);
    status_->setColor(line.color);
    activity_->setLine(activityText(session_, pending_, now), session_.state);
    tickElapsed();
}

void FocusedSessionView::tickElapsed() {
    // Runs every second while the page is shown, and touches the elapsed label only.
    elapsed_->setText(AgentsPageModel::relativeDuration(session_.lastActivity, intakeNow(clock_)));
}

void FocusedSessionView::refreshQueuedChip() {
    // Visibility is set first because placing skips a hidden chip.
    queued_->setVisible(queuedForThisSession());
    placeQueuedChip();
}

void FocusedSessionView::placeQueuedChip() {
    // isVisibleTo asks whether the chip would show if the page did, so it is also placed while the
    // page itself is still off screen.
    if (!queued_->isVisibleTo(this))
        return;
    const QSize size = queued_->sizeHint();
    const QRect row = anchored_->geometry();
    // QRect's right() and bottom() lie one short of the true edge, hence the + 1. The chip ends
    // flush with the row's right edge and 14 below its bottom: for a row at (16, 32) of 400 × 46
    // and a chip of 120 × 20, x is 416 − 120 = 296 and y is 78 − 20 + 14 = 72.
    queued_->setGeometry(row.right() + 1 - size.width(), row.bottom() + 1 - size.height() + 14,
                         size.width(), size.height());
    // The chip reaches over the widgets below the row and must stay above them.
    queued_->raise();
}

void FocusedSessionView::refreshSegmentBar() {
    for (Segment s : FocusedSessionModel::allSegments) {
        QAbstractButton *button = segmentButton(s);
        button->setChecked(s == segment_);
        button->setToolTip(segmentHelp(s, pending_.has_value()));
    }
}

// ----- Segments

void FocusedSessionView::select(Segment segment) {
    if (segment == segment_)
        return;
    stopReplay();
    // Looked up before segment_ changes; the refresh after it needs the new value to check the
    // right button.
    QWidget *leaving = body(segment_);
    segment_ = segment;
    refreshSegmentBar();
    // A transition stopped halfway doesn't emit finished, so its clean-up doesn't run. The body it
    // was bringing in is the one leaving now, and its effect is removed below.
    if (transition_)
        transition_->stop();
    // A focus inside the leaving body goes with it rather than to the next stop on the page.
    if (QWidget *focused = QApplication::focusWidget(); focused && leaving->isAncestorOf(focused))
        focused->clearFocus();
    leaving->hide();
    // This also deletes the effect, and with it the connection that fed it the animation's values.
    leaving->setGraphicsEffect(nullptr);
    QWidget *coming = body(segment_);
    coming->show();
    if (segment_ == Segment::steering)
        // Once the editor is on screen, after this turn of the loop.
        QTimer::singleShot(0, steering_, [steering = steering_] { steering->focusEditor(); });

    auto *effect = new SlideFadeEffect(coming);
    // Set before the first paint, so the body doesn't flash in full at its final place.
    effect->setProgress(0, reduceMotion_ ? 0 : -FocusedTour::operationCardOffset);
    coming->setGraphicsEffect(effect);
    auto *animation = new QVariantAnimation(this);
    const double seconds = segment_ == Segment::steering ? FocusedTour::steeringEditorDuration
                                                         : FocusedTour::operationCardDuration;
    animation->setDuration(int(std::lround(seconds * 1000)));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Fixed for the whole transition, so that changing the motion setting midway can't make the
    // body jump.
    const bool slides = !reduceMotion_;
    connect(animation, &QVariantAnimation::valueChanged, effect,
            [effect, slides](const QVariant &v) {
                // The value is already eased. Halfway through the time OutCubic gives 1 − 0.5³ =
                // 0.875, so with an offset of 10 the body is at opacity 0.875 and 1.25 points
                // above its place.
                const double t = v.toDouble();
                effect->setProgress(t, slides ? -FocusedTour::operationCardOffset * (1 - t) : 0);
            });
    // The body may be gone by the end, hence the guarded pointer. The effect may be too, but its
    // address is only compared, never followed.
    QPointer<QWidget> target(coming);
    connect(animation, &QAbstractAnimation::finished, this, [target, effect] {
        // At rest the body draws plain.
        if (target && target->graphicsEffect() == effect)
            target->setGraphicsEffect(nullptr);
    });
    // The animation deletes itself once stopped; the guarded pointer then turns null, which the
    // check on the next selection relies on.
    transition_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ----- The replay

void FocusedSessionView::scheduleRowsReload() {
    // A burst of feed changes within one turn of the loop leads to a single read.
    if (reloadPending_)
        return;
    reloadPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so that a change arriving during the reload schedules another
        // one.
        reloadPending_ = false;
        // A live session's newer row, as a host building the page again would pass it.
        for (const RegistrySession &live : center_.feed().registrySessionsNow())
            if (live.key == session_.key) {
                updateSession(live);
                break;
            }
        reloadRows();
    });
}

void FocusedSessionView::reloadRows() {
    loadRows(false);
}

void FocusedSessionView::loadRows(bool force) {
    const std::vector<SessionStep> steps = history_.stepStore().steps(session_.key);
    std::vector<ReplayRow> rows = FocusedSessionModel::replayRows(steps, historyEntries_);
    // Comes before the early return: the notice can change while the rows stay the same.
    replay_->refreshNotice();
    if (!force && rows == rows_)
        return;
    // Growth leaves the playhead where it is: at 5 of 5 rows, a sixth row arrives unrevealed.
    rows_ = std::move(rows);
    // Rows that left take the playhead with them: it never stands past the last row.
    revealed_ = std::min(revealed_, int(rows_.size()));
    // The lap is made from the steps themselves, not from the rows, which may be history entries
    // when there are no steps.
    std::optional<Lap> lap = LapModel::lap(QString::fromStdString(session_.title()), steps,
                                           std::int64_t(decisions_.size()));
    replay_->setContent(rows_, lap, decisions_, revealed_);
}

void FocusedSessionView::setRevealed(int revealed, bool animated) {
    // Takes the count as given; each caller passes a value from 0 to rows_.size().
    revealed_ = revealed;
    replay_->setRevealed(revealed_, animated);
}

void FocusedSessionView::stopReplay() {
    replayTimer_.stop();
}

void FocusedSessionView::startReplay() {
    stopReplay();
    // Playback starts from no rows, and the first one appears after a full interval. Without rows
    // the timer stays off, so isReplaying() remains false.
    setRevealed(0, true);
    if (!rows_.empty())
        replayTimer_.start();
}

void FocusedSessionView::tickReplay() {
    // A direct call without a running playback must not move the playhead.
    if (!replayTimer_.isActive())
        return;
    const int count = int(rows_.size());
    setRevealed(std::clamp(revealed_ + 1, 0, count), true);
    // Stops on the tick that shows the last row: with 3 rows the ticks give 1, 2 and 3, and
    // playback ends after about 2.1 s. The comparison also holds if the rows shrank meanwhile.
    if (revealed_ >= count)
        replayTimer_.stop();
}

void FocusedSessionView::stepReplay() {
    stopReplay();
    // At the last row the clamp makes a further step keep the count.
    setRevealed(std::clamp(revealed_ + 1, 0, int(rows_.size())), true);
}

void FocusedSessionView::resetReplayToEnd() {
    stopReplay();
    setRevealed(int(rows_.size()), true);
}

void FocusedSessionView::seekReplay(int position) {
    stopReplay();
    // The position is a row's index from 0 and revealed_ is a count, so seeking to row 2 shows 3
    // rows. A position of −1 shows none, and one past the end shows all.
    setRevealed(std::clamp(position + 1, 0, int(rows_.size())), true);
}

void FocusedSessionView::resetReplay() {
    stopReplay();
    // Unlike resetReplayToEnd, this jumps without animation, as it follows a change of session
    // rather than a press on a control.
    setRevealed(int(rows_.size()), false);
}

// ----- Events

void FocusedSessionView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The timer stood still while the page was hidden, so the label is brought up to date now
    // rather than a second later.
    tickElapsed();
    elapsedTimer_.start();
    placeQueuedChip();
}

void FocusedSessionView::hideEvent(QHideEvent *event) {
    // A page that leaves the screen stops its playback.
    stopReplay();
    // Showing the page again restarts this timer, but not a stopped playback.
    elapsedTimer_.stop();
    QWidget::hideEvent(event);
}

void FocusedSessionView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeQueuedChip();
}

bool FocusedSessionView::eventFilter(QObject *watched, QEvent *event) {
    // The layout can move or resize the row while the page keeps its size, which resizeEvent would
    // miss. The event is passed on, not consumed.
    if (watched == anchored_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeQueuedChip();
    return QWidget::eventFilter(watched, event);
}

} // namespace overbrow
