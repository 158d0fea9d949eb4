#pragma once

// The replay segment of a session's focused page, drawn from what the page holds: the history
// integrity notice, then either the no-recorded-activity state or the lap card (for stored
// steps), the Play, Step and Reset controls with the counter, the track, one row per replay row
// and the session's decisions. It keeps no replay state: the page owns the rows, the playhead
// count and the playback, and the controls, the track and the rows ask the page to act.

#include "Overbrow/Stores/HistoryRecords.h"
#include "Overbrow/Tabs/Focused/FocusedSessionModel.h"
#include "Overbrow/Tabs/Focused/LapModel.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace overbrow {

class HistoryIntegrityNotice;
class HistoryStore;
class LookLabel;
class ReplayRowView;
class ReplayTrack;

class ReplaySegment : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> play;
        std::function<void()> step;
        std::function<void()> reset;
        std::function<void(int)> seek;
    };

    ReplaySegment(HistoryStore &history, Actions actions, QWidget *parent = nullptr);

    // Lays the rows out anew (the page calls it when its rows, lap or decisions changed).
    void setContent(const std::vector<FocusedSessionModel::ReplayRow> &rows,
                    const std::optional<Lap> &lap, const std::vector<DecisionRecord> &decisions,
                    int revealed);
    // Moves the playhead over the rows as they are; `animated` eases it over 0.2 s.
    void setRevealed(int revealed, bool animated);
    void setReduceMotion(bool on);
    // Reads the history store's notice again.
    void refreshNotice();

    // "3 of 12".
    static QString counterText(int revealed, int count);

    bool showsEmptyState() const;
    QAbstractButton *playButton() const { return play_; }
    QAbstractButton *stepButton() const { return step_; }
    QAbstractButton *resetButton() const { return reset_; }
    LookLabel *counter() const { return counter_; }
    ReplayTrack *track() const { return track_; }
    const QList<ReplayRowView *> &rowViews() const { return rowViews_; }
    // The lap card and the decisions section while they show, else none.
    QWidget *lapCard() const { return lapCard_; }
    QWidget *decisions() const { return decisions_; }
    HistoryIntegrityNotice *notice() const { return notice_; }

private:
    void clear();

    Actions actions_;
    bool reduceMotion_ = false;
    int count_ = 0;
    QVBoxLayout *column_;
    HistoryIntegrityNotice *notice_;
    QWidget *content_ = nullptr;
    QWidget *empty_ = nullptr;
    QWidget *lapCard_ = nullptr;
    QWidget *decisions_ = nullptr;
    QAbstractButton *play_ = nullptr;
    QAbstractButton *step_ = nullptr;
    QAbstractButton *reset_ = nullptr;
    LookLabel *counter_ = nullptr;
    ReplayTrack *track_ = nullptr;
    QList<ReplayRowView *> rowViews_;
};

} // namespace overbrow
