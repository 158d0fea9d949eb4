/*
 * Keeps one list of session blocks in step with the feed and the history, and holds the replay
 * state, selected_ and revealed_, on their behalf. A feed change or the tab being shown leads to
 * refresh, which merges the sessions, reuses blocks by key and puts them in order. Presses inside
 * a block come back as toggle, step or showAll, which change the state. Both paths end in
 * refreshOpenBlock, which hands the state down to the blocks.
 */
#include "Overbrow/Tabs/Replay/ReplayTabView.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Foundation/ISO8601Date.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Tabs/History/HistoryIntegrityNotice.h"
#include "Overbrow/Tabs/Replay/ReplayBoard.h"
#include "Overbrow/Tabs/Replay/ReplaySessionBlock.h"

#include <QAbstractButton>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

namespace overbrow {

ReplayTabView::ReplayTabView(QWidget *parent)
    : ReplayTabView(AppStore::shared(), HistoryStore::shared(), parent) {}

// Both stores are held by reference and must outlive the view.
ReplayTabView::ReplayTabView(AppStore &store, HistoryStore &history, QWidget *parent)
    : QWidget(parent), store_(store), history_(history) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(8);
    header_ = new LookLabel(QString(), Look::sans(13), Look::textSecondary());
    header_->setToolTip(headerHelp);
    column->addWidget(header_);
    notice_ = new HistoryIntegrityNotice(history_);
    column->addWidget(notice_);
    empty_ = new LookLabel(QStringLiteral("No sessions to replay."), Look::sans(13),
                           Look::textTertiary());
    empty_->setContentsMargins(0, 0, 0, 12);
    column->addWidget(empty_);
    list_ = new QWidget;
    listColumn_ = new QVBoxLayout(list_);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(0);
    column->addWidget(list_);
    column->addStretch(1);

    // The history store follows the same feed; the list is read once it has taken a change in.
    HookFeed &feed = store_.hookFeed();
    connect(&feed, &HookFeed::eventsChanged, this, &ReplayTabView::scheduleRefresh);
    connect(&feed, &HookFeed::pendingApprovalsChanged, this, &ReplayTabView::scheduleRefresh);
    // Fills the list at once, so sessions() and the blocks are there before the tab is first
    // shown.
    refresh();
}

ReplayTabView::~ReplayTabView() = default;

QString ReplayTabView::headerText(std::size_t count) {
    return QString::number(count) + QStringLiteral(" sessions");
}

QString ReplayTabView::subtitle(std::size_t entries) {
    if (entries == 0)
        return QStringLiteral("No stored steps");
    if (entries == 1)
        return QStringLiteral("1 stored step");
    return QString::number(entries) + QStringLiteral(" stored steps");
}

// Missing and empty parts are skipped, so no separator is left dangling: a step with a tool and a
// kind but an empty outcome gives two parts and one dot, and a step with none of them gives an
// empty string.
QString ReplayTabView::metaLine(const StoredReplayStep &step) {
    QStringList parts;
    if (step.toolName && !step.toolName->empty())
        parts << QString::fromStdString(*step.toolName);
    if (!step.kind.empty())
        parts << QString::fromStdString(step.kind);
    if (step.outcome && !step.outcome->empty())
        parts << QString::fromStdString(*step.outcome);
    return parts.join(QStringLiteral(u" · "));
}

QString ReplayTabView::stepClock(IntakeTime at) {
    // floor rounds towards the past, also for times before the epoch, so a step never shows a
    // later second than its own.
    const QDateTime time =
        iso8601::fromTimestamp(std::chrono::floor<std::chrono::microseconds>(at));
    return QLocale::c().toString(time.toLocalTime(), QStringLiteral("HH:mm:ss"));
}

QList<QAbstractButton *> ReplayTabView::sessionButtons() const {
    QList<QAbstractButton *> buttons;
    for (ReplaySessionBlock *block : blocks_)
        buttons << block->rowButton();
    return buttons;
}

// Asks the blocks rather than selected_, since the selected session may have dropped out of the
// list; the result is then null.
ReplaySessionBlock *ReplayTabView::openBlock() const {
    for (ReplaySessionBlock *block : blocks_)
        if (block->isOpen())
            return block;
    return nullptr;
}

// Gathers a burst of signals into one refresh: three changes before control returns to the event
// loop start one timer. The delay also lets the other receivers of the same signal finish first.
// With `this` as context, the timer does nothing once the view is gone.
void ReplayTabView::scheduleRefresh() {
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a change signalled during the refresh schedules another one.
        refreshPending_ = false;
        refresh();
    });
}

void ReplayTabView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The history store publishes nothing: what it holds now shows when the tab comes up.
    refresh();
}

void ReplayTabView::refresh() {
    std::vector<ReplayBoard::Listed> listed =
        ReplayBoard::listing(store_.hookFeed().registrySessionsNow(), history_);
    sessions_.clear();
    sessions_.reserve(listed.size());
    for (const ReplayBoard::Listed &row : listed)
        sessions_.push_back(row.session);
    header_->setText(headerText(sessions_.size()));
    notice_->refresh();
    empty_->setVisible(sessions_.empty());
    list_->setVisible(!sessions_.empty());

    // The blocks already made are kept (with their clocks); each takes its session's place.
    std::unordered_map<RegistrySessionKey, ReplaySessionBlock *> previous;
    for (ReplaySessionBlock *block : blocks_)
        previous.emplace(block->session().key, block);
    std::vector<ReplaySessionBlock *> blocks;
    blocks.reserve(sessions_.size());
    for (ReplayBoard::Listed &row : listed) {
        const RegistrySession &session = row.session;
        std::vector<HistoryEntry> timeline = std::move(row.timeline);
        ReplaySessionBlock *block = nullptr;
        // A reused block leaves `previous`, so what remains there after the loop belongs to
        // sessions no longer listed.
        if (auto it = previous.find(session.key); it != previous.end()) {
            block = it->second;
            previous.erase(it);
            block->setContent(session, std::move(timeline));
        } else {
            // The callback outlives this call, while `session` refers into the local `listed`, so
            // the key is copied for the capture.
            const RegistrySessionKey key = session.key;
            block = new ReplaySessionBlock(
                session, std::move(timeline),
                {[this, key] { toggle(key); }, [this] { step(); }, [this] { showAll(); }});
        }
        blocks.push_back(block);
    }
    for (auto &[key, block] : previous) {
        block->hide();
        block->deleteLater();
    }
    // Blocks waiting for deletion are still in the layout and hold an index. Inserting at i pushes
    // them to the end: with X gone from X, A, B, A moves to 0 (A, X, B), then B to 1 (A, B, X). A
    // new block has index -1 and is just inserted; a block already in place is not touched.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const int at = listColumn_->indexOf(blocks[i]);
        if (at != int(i)) {
            if (at >= 0)
                listColumn_->removeWidget(blocks[i]);
            listColumn_->insertWidget(int(i), blocks[i]);
        }
    }
    blocks_ = std::move(blocks);
    // revealed_ is left as it was, so an entry arriving in an open session with all 5 shown reads
    // "5 of 6", and Step reveals the sixth.
    refreshOpenBlock();
}

// Blocks whose state does not change return early from setOpen. The selection outlasts a session's
// absence from the list, so the session opens again if it comes back.
void ReplayTabView::refreshOpenBlock() {
    for (ReplaySessionBlock *block : blocks_)
        block->setOpen(selected_ && block->session().key == *selected_, revealed_);
}

void ReplayTabView::toggle(const RegistrySessionKey &key) {
    if (selected_ == key) {
        selected_.reset();
    } else {
        selected_ = key;
        // Opening starts with everything stored at this moment, read from the history itself
        // rather than from the block's copy, which dates from the last refresh.
        revealed_ = int(history_.timeline(key).size());
    }
    refreshOpenBlock();
}

void ReplayTabView::step() {
    const ReplaySessionBlock *block = openBlock();
    if (!block)
        return;
    const int count = int(block->timeline().size());
    // Starts over once all are shown: with 3 steps, 3 goes to 0 and then to 1, and further presses
    // give 2 and 3. With no entries the clamp keeps it at 0.
    if (revealed_ >= count)
        revealed_ = 0;
    revealed_ = std::clamp(revealed_ + 1, 0, count);
    refreshOpenBlock();
}

void ReplayTabView::showAll() {
    if (const ReplaySessionBlock *block = openBlock()) {
        revealed_ = int(block->timeline().size());
        refreshOpenBlock();
    }
}

} // namespace overbrow
