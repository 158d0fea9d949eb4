#pragma once

// The page of one agent session in the notch shell, live or taken from the stored history: a
// header (back, orb, title and the session's status), the session's row as the list shows it
// (with a chip while a follow-up is pinned to it), the segment bar and the selected segment's
// body: review (the held request and its controls), steering (a follow-up for this session's
// next Stop) or replay (the session's stored activity, played back one row every 0.7 s).
//
// Its hosts build it while the notch store has the session's detail open and pass what they
// resolved; the page follows the approval centre (a held request of the session appears, a
// decided one gives way to the idle statement), the prompt queue and the hook feed (new stored
// steps join the replay) by itself. The segment, the steering draft, the fold-out of the full
// operation and the replay's playhead are the page's own; a host that moves the page to
// another session keeps the first three and shows the new session's replay whole.

#include "Overbrow/Intake/ApprovalRecord.h"
#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Intake/SessionKey.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/HistoryRecords.h"
#include "Overbrow/Tabs/Focused/FocusedSessionModel.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractAnimation;
class QAbstractButton;

namespace overbrow {

class AgentActivityLine;
class ApprovalCenter;
class HistoryStore;
struct Lap;
class LookLabel;
class OrbView;
class ProviderMark;
class PromptQueue;
class ReplaySegment;
class ReviewSegment;
class StateChip;
class SteeringSegment;

class FocusedSessionView : public QWidget {
    Q_OBJECT
public:
    using Segment = FocusedSessionModel::Segment;
    using ReplayRow = FocusedSessionModel::ReplayRow;

    // `center`, `promptQueue` and `history` (the shared history store when none) must outlive
    // the page; `history` gives the stored steps.
    FocusedSessionView(RegistrySession session, std::optional<ApprovalRecord> pending,
                       ApprovalCenter &center, PromptQueue &promptQueue,
                       std::vector<HistoryEntry> historyEntries,
                       std::vector<DecisionRecord> decisions, std::function<void()> onBack,
                       HistoryStore *history = nullptr, QWidget *parent = nullptr);
    ~FocusedSessionView() override;

    // The host's new values for the page. Another session keeps the segment, the draft and the
    // fold-out, stops a playback and shows every row of the new session.
    void showSession(const RegistrySession &session, const std::optional<ApprovalRecord> &pending,
                     std::vector<HistoryEntry> historyEntries,
                     std::vector<DecisionRecord> decisions);

    // A newer row of the same session (its state, times, title); another key changes nothing.
    void updateSession(const RegistrySession &session);

    const RegistrySession &session() const { return session_; }
    const std::optional<ApprovalRecord> &pending() const { return pending_; }
    Segment segment() const { return segment_; }
    // Nothing when the segment is the selected one; otherwise stops a playback and changes the
    // segment with its transition (the steering editor then takes the keyboard focus).
    void select(Segment segment);

    // ----- The replay
    const std::vector<ReplayRow> &replayRows() const { return rows_; }
    int revealed() const { return revealed_; }
    bool isReplaying() const { return replayTimer_.isActive(); }
    // The playhead's timer: 0.7 s, repeating while a playback runs.
    const QTimer &replayTimer() const { return replayTimer_; }
    void startReplay();
    void stepReplay();
    void resetReplayToEnd();
    void seekReplay(int position);
    // What one tick of a running playback does (the timer calls it).
    void tickReplay();
    // Stops a playback and shows every row, without animation.
    void resetReplay();
    // Reads the stored steps again now (the page does so by itself after the feed changed).
    void reloadRows();

    // ----- What the page says
    bool queuedForThisSession() const;
    // The header's status line (shown in capitals) and its colour.
    struct StatusLine {
        QString text;
        QColor color;
        bool operator==(const StatusLine &) const = default;
    };
    static StatusLine statusLine(const RegistrySession &session, IntakeTime now);
    // The anchored row's activity text, with the held request's tool.
    static QString activityText(const RegistrySession &session,
                                const std::optional<ApprovalRecord> &pending, IntakeTime now);
    static QString segmentLabel(Segment segment);
    static QString segmentHelp(Segment segment, bool hasPending);
    static QString lapCountsLine(const Lap &lap);

    // Where "now" comes from for the ages; tests fix it.
    void setClock(IntakeClock clock);
    void setReduceMotion(bool on);
    bool reduceMotion() const { return reduceMotion_; }

    QAbstractButton *backButton() const { return back_; }
    OrbView *orb() const { return orb_; }
    LookLabel *statusLabel() const { return status_; }
    LookLabel *elapsedLabel() const { return elapsed_; }
    AgentActivityLine *activityLine() const { return activity_; }
    StateChip *queuedChip() const { return queued_; }
    QAbstractButton *segmentButton(Segment segment) const;
    ReviewSegment *reviewSegment() const { return review_; }
    SteeringSegment *steeringSegment() const { return steering_; }
    ReplaySegment *replaySegment() const { return replay_; }
    // The running segment transition, if any.
    QAbstractAnimation *segmentTransition() const { return transition_; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildAnchoredRow();
    QWidget *buildSegmentBar();
    QWidget *body(Segment segment) const;
    void followCenter();
    void refreshSession();
    void refreshHeader();
    void refreshQueuedChip();
    void placeQueuedChip();
    void refreshSegmentBar();
    void tickElapsed();
    void scheduleRowsReload();
    // Reads the steps and lays the rows out when they changed (or always, when forced).
    void loadRows(bool force);
    void setRevealed(int revealed, bool animated);
    void stopReplay();
    SessionKey pin() const;

    RegistrySession session_;
    std::optional<ApprovalRecord> pending_;
    ApprovalCenter &center_;
    PromptQueue &promptQueue_;
    HistoryStore &history_;
    std::vector<HistoryEntry> historyEntries_;
    std::vector<DecisionRecord> decisions_;
    std::function<void()> onBack_;
    IntakeClock clock_;

    Segment segment_ = Segment::review;
    int revealed_ = 0;
    bool showsFullOperation_ = false;
    bool reduceMotion_;
    bool reloadPending_ = false;
    std::vector<ReplayRow> rows_;
    QTimer replayTimer_;
    QTimer elapsedTimer_;

    QAbstractButton *back_ = nullptr;
    OrbView *orb_ = nullptr;
    LookLabel *status_ = nullptr;
    QWidget *anchored_ = nullptr;
    ProviderMark *mark_ = nullptr;
    LookLabel *title_ = nullptr;
    LookLabel *elapsed_ = nullptr;
    AgentActivityLine *activity_ = nullptr;
    StateChip *queued_ = nullptr;
    QList<QAbstractButton *> segmentButtons_;
    ReviewSegment *review_ = nullptr;
    SteeringSegment *steering_ = nullptr;
    ReplaySegment *replay_ = nullptr;
    QPointer<QAbstractAnimation> transition_;
};

} // namespace overbrow
