/*
 * Lays out a session's replay and keeps its parts at one playhead position. Presses on the
 * buttons, the track and the rows go out through the Actions callbacks; the segment does not move
 * the playhead in response. Changes come back in two ways: setContent rebuilds everything below
 * the notice, while setRevealed only updates the counter, the track and the rows that exist. The
 * pointers to those parts are valid only between two rebuilds, and clear() resets them together.
 */
#include "Overbrow/Tabs/Focused/ReplaySegment.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookCapsuleButton.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Focused/LapCard.h"
#include "Overbrow/Tabs/Focused/ReplayRowView.h"
#include "Overbrow/Tabs/Focused/ReplayTrack.h"
#include "Overbrow/Tabs/History/HistoryIntegrityNotice.h"
#include "Overbrow/Tabs/History/HistoryPieces.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// "Play" after its symbol, in the primary colour, without a face.
class PlayButton : public LookCapsuleButton {
public:
    explicit PlayButton(std::function<void()> action)
        : LookCapsuleButton(QStringLiteral("Play"), QStringLiteral("play.fill"), std::move(action),
                            style(), nullptr) {
        setAccessibleName(QStringLiteral("Play"));
    }

private:
    // Static because it is called for an argument of the base constructor, before the object
    // exists.
    static Style style() {
        Style s;
        s.titleFont = Look::sans(11, QFont::DemiBold);
        s.symbolSize = 11;
        s.content = Look::textPrimary();
        s.fill = Qt::transparent;
        s.paddingH = 4;
        s.paddingV = 2;
        s.spacing = 4;
        return s;
    }
};

} // namespace

ReplaySegment::ReplaySegment(HistoryStore &history, Actions actions, QWidget *parent)
    : QWidget(parent), actions_(std::move(actions)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 12, 0, 0);
    column_->setSpacing(8);
    // The notice sits outside content_ and so outlives each rebuild. It must exist before
    // setContent is called below, which refreshes it.
    notice_ = new HistoryIntegrityNotice(history);
    column_->addWidget(notice_);
    setContent({}, std::nullopt, {}, 0);
}

QString ReplaySegment::counterText(int revealed, int count) {
    return QString::number(revealed) + QStringLiteral(" of ") + QString::number(count);
}

bool ReplaySegment::showsEmptyState() const {
    return empty_ != nullptr;
}

// Deletion is put off because a rebuild can be set off by a press on one of these very widgets,
// whose handler is then still running. Hiding them first keeps the old content from showing beside
// the new until then.
void ReplaySegment::clear() {
    for (QWidget *w : {content_, empty_}) {
        if (w) {
            w->hide();
            w->deleteLater();
        }
    }
    // The controls, the track and the rows are children of content_ and go with it, so their
    // pointers are dropped here as well.
    content_ = empty_ = lapCard_ = decisions_ = nullptr;
    play_ = step_ = reset_ = nullptr;
    counter_ = nullptr;
    track_ = nullptr;
    rowViews_.clear();
}

void ReplaySegment::setContent(const std::vector<FocusedSessionModel::ReplayRow> &rows,
                               const std::optional<Lap> &lap,
                               const std::vector<DecisionRecord> &decisions, int revealed) {
    // The control that has the keyboard focus is made anew below (a stored step lays the rows
    // out again while the agent works); its new self takes the focus back.
    QWidget *focused = QApplication::focusWidget();
    // The position in this list is what is remembered, so the list near the end of this method
    // must name the same controls in the same order.
    const QList<QWidget *> before{play_, step_, reset_, track_};
    const qsizetype focusedControl = focused ? before.indexOf(focused) : -1;
    // A focused widget that is not a row casts to null, which is not in rowViews_, and so gives
    // -1.
    const qsizetype focusedRow =
        focused ? rowViews_.indexOf(qobject_cast<ReplayRowView *>(focused)) : -1;
    clear();
    notice_->refresh();
    count_ = int(rows.size());
    // With no rows content_ stays null, which makes setRevealed do nothing, and the focus is not
    // handed on.
    if (rows.empty()) {
        empty_ = new NoRecordedActivity(
            QStringLiteral(u"This session has no entries in the persisted history (last 7 days). "
                           u"Live sessions only — demo rows are never persisted."),
            16);
        column_->addWidget(empty_);
        return;
    }

    content_ = new QWidget;
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The lap summarises steps, so it is shown only when the first row is one; a lap passed along
    // with history entries is left out.
    if (lap && rows.front().isStep()) {
        lapCard_ = new LapCard(*lap);
        column->addWidget(lapCard_);
    }

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    play_ = new PlayButton([this] {
        // An action is tested when the button is pressed, so one that was not supplied makes the
        // press do nothing.
        if (actions_.play)
            actions_.play();
    });
    play_->setToolTip(QStringLiteral(u"Replay the timeline from the first event — each step "
                                     u"advances the playhead ([I] v1 step-through)"));
    step_ = new PillButton(QStringLiteral("Step"),
                           PillButton::bare(Look::sans(11, QFont::DemiBold), Look::textSecondary()),
                           [this] {
                               if (actions_.step)
                                   actions_.step();
                           });
    step_->setToolTip(QStringLiteral("Advance the playhead one event"));
    reset_ = new PillButton(
        QStringLiteral("Reset"),
        PillButton::bare(Look::sans(11, QFont::DemiBold), Look::textSecondary()), [this] {
            if (actions_.reset)
                actions_.reset();
        });
    reset_->setToolTip(QStringLiteral("Show the whole timeline again"));
    controls->addWidget(play_);
    controls->addWidget(step_);
    controls->addWidget(reset_);
    controls->addStretch(1);
    // Left blank here; setRevealed fills it at the end, as it does the position of the track.
    counter_ = new LookLabel(QString(), Look::sans(9, QFont::Medium), Look::textTertiary());
    counter_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    controls->addWidget(counter_);
    column->addLayout(controls);

    track_ = new ReplayTrack(count_, std::nullopt, [this](int index) {
        if (actions_.seek)
            actions_.seek(index);
    });
    track_->setReduceMotion(reduceMotion_);
    column->addWidget(track_);

    auto *rowsColumn = new QVBoxLayout;
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each row is created at the current playhead, so the setRevealed call below finds nothing
        // to change in it and no fade runs on a rebuild.
        auto *row = new ReplayRowView(rows[i], int(i), revealed, [this](int index) {
            if (actions_.seek)
                actions_.seek(index);
        });
        row->setReduceMotion(reduceMotion_);
        rowViews_ << row;
        rowsColumn->addWidget(row);
    }
    column->addLayout(rowsColumn);

    // Null when there are no decisions, in which case the section and its heading are left out.
    decisions_ = replayDecisions(decisions);
    if (decisions_)
        column->addWidget(decisions_);
    column_->addWidget(content_);
    // Needs content_, counter_ and track_ in place. It is not animated, since the new widgets have
    // no earlier position to move from.
    setRevealed(revealed, false);
    // Focus returns by position, not by identity: if row 4 had it and only three rows are left, no
    // row takes it.
    QWidget *again = nullptr;
    if (focusedControl >= 0)
        again = QList<QWidget *>{play_, step_, reset_, track_}.at(focusedControl);
    else if (focusedRow >= 0 && focusedRow < rowViews_.size())
        again = rowViews_.at(focusedRow);
    if (again)
        again->setFocus(Qt::TabFocusReason);
}

// revealed is a count and the track wants an index: 3 revealed puts it at index 2, and 0 gives it
// no position at all.
void ReplaySegment::setRevealed(int revealed, bool animated) {
    if (!content_)
        return;
    counter_->setText(counterText(revealed, count_));
    track_->setState(count_, revealed < 1 ? std::nullopt : std::optional(revealed - 1), animated);
    for (ReplayRowView *row : rowViews_)
        row->setRevealed(revealed, animated);
}

// The setting is stored as well as passed on, because setContent has to hand it to the track and
// rows it makes later.
void ReplaySegment::setReduceMotion(bool on) {
    reduceMotion_ = on;
    if (track_)
        track_->setReduceMotion(on);
    for (ReplayRowView *row : rowViews_)
        row->setReduceMotion(on);
}

void ReplaySegment::refreshNotice() {
    notice_->refresh();
}

} // namespace overbrow
