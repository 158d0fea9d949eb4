/*
 * Picks one of three contents for a narrow band and keeps the widgets in step with that choice.
 * Signals from the model, the approvals, the store, the hook feed and the HUD, clipboard and
 * calendar sources lead to refresh(), which reads the sources again, sets content_, calls the
 * matching show method and then updates the caption. content_ must be set first, because
 * clearContent() compares it with shown_ to decide whether to empty the host. Within one content,
 * a record id or a string key decides whether a widget is kept or replaced.
 */
#include "Overbrow/Shell/Legacy/PeekStripView.h"

#include "Overbrow/Awareness/CalendarPeek.h"
#include "Overbrow/Awareness/CalendarPeekLine.h"
#include "Overbrow/Awareness/ClipboardPeekLine.h"
#include "Overbrow/Awareness/HUDPeek.h"
#include "Overbrow/Awareness/WingHUD.h"
#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/EventNameBadge.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/ProviderMark.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/PeekQueueModel.h"
#include "Overbrow/Shell/Legacy/HUDPeekContentRow.h"
#include "Overbrow/Shell/Legacy/PeekApprovalRow.h"
#include "Overbrow/Shell/NotchPanel.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/ClipboardHistory.h"
#include "Overbrow/Stores/ClipboardHistoryStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <vector>

namespace overbrow {

namespace {

constexpr int kPadH = 16;
constexpr int kPadV = 8;

// Takes a piece out of the strip at once and deletes it on the next turn of the loop: the
// change may come from a press inside it.
template <typename T> void discard(QPointer<T> &view) {
    // An empty pointer is a no-op, so callers need not ask whether the piece was ever built.
    if (!view)
        return;
    // Hiding and leaving the layout free the space now. Clearing the pointer lets the caller store
    // a replacement while the old widget still waits for its deletion.
    view->hide();
    if (QWidget *parent = view->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(view);
    view->deleteLater();
    view.clear();
}

QHBoxLayout *plainRow(QWidget *host, int spacing) {
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// A row read as one element: its texts joined, the pieces inside it passed over.
void readAsOne(QWidget *row, const QStringList &texts) {
    AccessibleElement::mark(row, QAccessible::StaticText);
    row->setAccessibleName(texts.join(QStringLiteral(", ")));
}

} // namespace

PeekStripView::PeekStripView(OverbrowModel &model, QWidget *parent)
    : PeekStripView(model, ApprovalCenter::shared(), AppStore::shared(), HUDPeekCenter::shared(),
                    ClipboardHistoryStore::shared(), CalendarPeekCenter::shared(),
                    DemoData::peekEvent(), parent) {}

// The sources are kept by reference, so they must outlive the view. The event is fixed here, which
// is why the demo row's key in showSessions() carries no event text.
PeekStripView::PeekStripView(OverbrowModel &model, ApprovalCenter &approvals, AppStore &store,
                             HUDPeekCenter &hud, ClipboardHistoryStore &clipboard,
                             CalendarPeekCenter &calendar, DemoHookEvent event, QWidget *parent)
    : QWidget(parent), model_(model), approvals_(approvals), store_(store), hud_(hud),
      clipboard_(clipboard), calendar_(calendar), event_(std::move(event)) {
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(kPadH, kPadV, kPadH, kPadV);
    frame->setSpacing(0);
    host_ = new QWidget;
    hostLayout_ = plainRow(host_, 0);
    frame->addWidget(host_, 1, Qt::AlignVCenter);

    // The caption stays out of the layout so that it takes no room from the content;
    // placeCaption() positions it by hand.
    caption_ = new LookLabel(QString(), Look::sans(9, QFont::DemiBold), Look::textTertiary(), this);
    // The caption lies over the content, so presses have to pass through it.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleElement::mark(caption_, QAccessible::StaticText);
    caption_->hide();

    // One slot serves every signal: a change in one source can alter which content wins, so the
    // whole choice is made again. With this as the receiver, the connections end with the view.
    const auto redraw = [this] { refresh(); };
    connect(&model_, &OverbrowModel::activePeekChanged, this, redraw);
    connect(&model_, &OverbrowModel::queuedPeeksChanged, this, redraw);
    connect(&approvals_, &ApprovalCenter::recordsChanged, this, redraw);
    connect(&store_, &AppStore::demoVisibleTabChanged, this, redraw);
    HookFeed &feed = store_.hookFeed();
    connect(&feed, &HookFeed::eventsChanged, this, redraw);
    connect(&feed, &HookFeed::pendingApprovalsChanged, this, redraw);
    connect(&hud_, &HUDPeekCenter::activeChanged, this, redraw);
    connect(&clipboard_, &ClipboardHistoryStore::itemsChanged, this, redraw);
    connect(&clipboard_, &ClipboardHistoryStore::pausedChanged, this, redraw);
    connect(&calendar_, &CalendarPeekCenter::nextChanged, this, redraw);
    // Comes last because it needs the host and the caption; it fills the strip before any signal
    // has arrived.
    refresh();
}

PeekApprovalRow *PeekStripView::approvalRow() const {
    return approvalRow_;
}

HUDPeekContentRow *PeekStripView::readingRow() const {
    return readingRow_;
}

// ----- Choices

PeekStripView::Content PeekStripView::choose(bool anyPending,
                                             const std::optional<QueuedPeek> &active) {
    // Tested before the active peek, so a request held during a volume peek replaces the reading.
    if (anyPending)
        return Content::approval;
    if (readingKind(active))
        return Content::reading;
    return Content::sessions;
}

std::optional<WingHUDKind> PeekStripView::readingKind(const std::optional<QueuedPeek> &active) {
    if (!active)
        return std::nullopt;
    return wingHUDKind(active->kind);
}

PeekStripView::Row PeekStripView::chooseRow(const std::optional<NotchTab> &demoVisibleTab,
                                            bool anySession) {
    // An empty optional compares unequal to a tab, so it needs no check of its own. The
    // demonstration wins even when live sessions exist.
    if (demoVisibleTab == NotchTab::agents)
        return Row::demo;
    return anySession ? Row::session : Row::idle;
}

PeekStripView::Accessory PeekStripView::chooseAccessory(bool hudActive, bool clipboardLine,
                                                        bool calendarNext) {
    // With a HUD reading and a clipboard line both present the result is hud; the clipboard line
    // gets its turn once the reading is gone.
    if (hudActive)
        return Accessory::hud;
    if (clipboardLine)
        return Accessory::clipboard;
    if (calendarNext)
        return Accessory::calendar;
    return Accessory::none;
}

QString PeekStripView::queueCaption(const std::optional<QueuedPeek> &active,
                                    const QList<QueuedPeek> &queued) {
    if (queued.isEmpty())
        return {};
    // PeekQueueModel works on standard containers, so the Qt list is copied for the call and the
    // answer converted back.
    return QString::fromStdString(
        PeekQueueModel::choose(active, std::vector<QueuedPeek>(queued.begin(), queued.end())));
}

QString PeekStripView::sessionStatus(RegistrySession::State state) {
    // Without a default branch, a compiler that warns about unhandled enum values can point here
    // when a state is added.
    switch (state) {
    case RegistrySession::State::working:
        return QStringLiteral(u"RUNNING · ") + AppCopy::Agents::workingDetail().toUpper();
    case RegistrySession::State::waitingApproval:
        return QStringLiteral("WAITING ON YOU");
    case RegistrySession::State::finished:
        break;
    }
    return QStringLiteral(u"DONE · IDLE");
}

// ----- Showing

void PeekStripView::refresh() {
    const std::vector<ApprovalRecord> pending = approvals_.pendingRecords();
    content_ = choose(!pending.empty(), model_.activePeek());
    switch (content_) {
    case Content::approval:
        showApproval();
        break;
    case Content::reading:
        // choose() returns reading only when readingKind() has a value for the active peek, so the
        // optional can be dereferenced.
        showReading(*readingKind(model_.activePeek()));
        break;
    case Content::sessions:
        showSessions();
        break;
    }
    refreshCaption();
}

void PeekStripView::clearContent() {
    // Each content keeps its pieces while it stays; another content starts from an empty host.
    if (shown_ == content_)
        return;
    discard(approvalRow_);
    discard(readingRow_);
    discard(sessions_);
    // These two are children of sessions_ and are deleted along with it, so only the pointers are
    // dropped.
    rowView_.clear();
    accessoryView_.clear();
    // The keys built in showSessions() start with a number, so an empty key matches none of them
    // and the next sessions content builds its pieces anew.
    rowKey_.clear();
    accessoryKey_.clear();
    // discard() has already removed the widgets' items; this clears what is left, such as the
    // stretch from showReading(). Deleting a layout item does not delete a widget.
    while (QLayoutItem *item = hostLayout_->takeAt(0))
        delete item;
    shown_ = content_;
}

void PeekStripView::showApproval() {
    clearContent();
    // refresh() comes here only after finding a pending record, so the list has a front. Once that
    // record leaves the list, the next refresh shows the one behind it.
    const ApprovalRecord first = approvals_.pendingRecords().front();
    // The same request keeps its widget and takes the new data, so an update does not swap the row
    // under the user's pointer. A different id gets a new row.
    if (approvalRow_ && approvalRow_->record().id == first.id) {
        approvalRow_->setRecord(first);
        return;
    }
    discard(approvalRow_);
    approvalRow_ = new PeekApprovalRow(first, approvals_);
    // The gate is a callback, not a stored flag, so the answer reflects the size and the keyboard
    // at the moment the row asks.
    approvalRow_->setKeyGate([this] { return keysMayDecide(); });
    hostLayout_->addWidget(approvalRow_, 1, Qt::AlignVCenter);
}

void PeekStripView::showReading(WingHUDKind kind) {
    clearContent();
    if (readingRow_) {
        readingRow_->setKind(kind);
        return;
    }
    readingRow_ = new HUDPeekContentRow(kind);
    hostLayout_->addWidget(readingRow_, 0, Qt::AlignVCenter);
    // The stretch holds the reading at the leading edge at its own width. It is added only along
    // with a new row, so a change of kind does not pile up stretches.
    hostLayout_->addStretch(1);
}

void PeekStripView::showSessions() {
    clearContent();
    if (!sessions_) {
        sessions_ = new QWidget;
        sessionsLayout_ = plainRow(sessions_, 8);
        hostLayout_->addWidget(sessions_, 1, Qt::AlignVCenter);
    }
    const std::vector<RegistrySession> sessions = store_.hookFeed().registrySessionsNow();
    row_ = chooseRow(store_.demoVisibleTab(), !sessions.empty());
    QString rowKey = QString::number(int(row_));
    // The key names what the row draws. For agent a, title Build and a state numbered 0 it is 1a,
    // a line break, then Build0, where 1 is the number of Row::session. A change in one of these
    // parts rebuilds the row.
    if (row_ == Row::session) {
        const RegistrySession &first = sessions.front();
        rowKey += QString::fromStdString(first.key.agent + '\n' + first.title()) +
                  QString::number(int(first.state));
    }
    // An equal key is not enough if the widget itself is gone, so the pointer is checked as well.
    if (rowKey != rowKey_ || !rowView_) {
        discard(rowView_);
        rowView_ = makeRow(row_, sessions);
        // Index 0 keeps a rebuilt row to the left of an accessory that stayed, and the stretch
        // gives it the width the accessory leaves.
        sessionsLayout_->insertWidget(0, rowView_, 1);
        rowKey_ = rowKey;
    }

    const std::optional<HUDReading> &reading = hud_.active();
    // Kept in a member because makeAccessory() reads the text after the choice is made.
    clipboardLine_ = ClipboardHistory::peekLine(clipboard_.items(), clipboard_.paused());
    accessory_ = chooseAccessory(reading.has_value(), clipboardLine_.has_value(),
                                 calendar_.next().has_value());
    // The kind's number leads the key, so two kinds with the same text stay apart: a clipboard
    // line gives 2 and its text, while none gives just 0.
    QString accessoryKey = QString::number(int(accessory_));
    if (accessory_ == Accessory::hud)
        accessoryKey += reading->caption + QString::number(int(reading->kind));
    else if (accessory_ == Accessory::clipboard)
        accessoryKey += *clipboardLine_;
    else if (accessory_ == Accessory::calendar)
        accessoryKey += calendar_.next()->title;
    // The view is not tested for null here: none has a valid key but no widget, and such a test
    // would repeat the work at each refresh.
    if (accessoryKey != accessoryKey_) {
        discard(accessoryView_);
        if (QWidget *view = makeAccessory(accessory_)) {
            accessoryView_ = view;
            sessionsLayout_->addWidget(view, 0, Qt::AlignVCenter);
        }
        accessoryKey_ = accessoryKey;
    }
}

QWidget *PeekStripView::makeRow(Row row, const std::vector<RegistrySession> &sessions) {
    auto *view = new QWidget;
    // With its width ignored, a long text does not set a least width for the row and so does not
    // push the accessory out.
    view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    switch (row) {
    case Row::demo: {
        QHBoxLayout *line = plainRow(view, 12);
        auto *badge = new EventNameBadge(event_);
        line->addWidget(badge, 0, Qt::AlignVCenter);
        QStringList texts{event_.name};
        if (event_.tool) {
            line->addWidget(
                new LookLabel(*event_.tool, Look::sans(12, QFont::Medium), Look::textSecondary()),
                0, Qt::AlignVCenter);
            texts << *event_.tool;
        }
        auto *summary = new LookLabel(event_.summary, Look::mono(11), Look::textSecondary());
        // The summary and its block both give up their own width, so a long payload shrinks into
        // what the badge, the tool and the hint leave.
        summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto *payload = new DataBlock(QStringLiteral(u"PAYLOAD · DATA"), summary);
        payload->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        line->addWidget(payload, 1, Qt::AlignVCenter);
        texts << payload->label() << event_.summary;
        line->addStretch(0);
        const QString open = QStringLiteral("click to open");
        line->addWidget(new LookLabel(open, Look::sans(10, QFont::Medium), Look::textTertiary()), 0,
                        Qt::AlignVCenter);
        texts << open;
        // The texts were gathered in drawing order, so the row is read from left to right.
        readAsOne(view, texts);
        break;
    }
    case Row::session: {
        // chooseRow() gives session only for a list that is not empty, so a front exists.
        const RegistrySession &session = sessions.front();
        QHBoxLayout *line = plainRow(view, 12);
        line->addWidget(new ProviderMark(QString::fromStdString(session.key.agent)), 0,
                        Qt::AlignVCenter);
        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        const QString title = QString::fromStdString(session.title());
        const QString status = sessionStatus(session.state);
        column->addWidget(new LookLabel(title, Look::sans(13, QFont::Medium), Look::textPrimary()));
        column->addWidget(
            new LookLabel(status, Look::sans(11, QFont::Medium), Look::textSecondary()));
        line->addLayout(column, 1);
        readAsOne(view, {title, status});
        break;
    }
    case Row::idle: {
        QHBoxLayout *line = plainRow(view, 0);
        auto *idle = new LookLabel(AppCopy::Agents::noAgentsRunning(),
                                   Look::sans(13, QFont::Medium), Look::textSecondary());
        line->addWidget(idle, 1, Qt::AlignVCenter);
        break;
    }
    }
    return view;
}

// Each case dereferences the value that led to its choice, so call this only with the accessory
// just worked out in showSessions(). For none it returns null and the caller adds nothing.
QWidget *PeekStripView::makeAccessory(Accessory accessory) {
    switch (accessory) {
    case Accessory::hud:
        return new HUDPeekBubble(*hud_.active());
    case Accessory::clipboard:
        return new ClipboardPeekLine(*clipboardLine_);
    case Accessory::calendar:
        return new CalendarPeekLine(*calendar_.next());
    case Accessory::none:
        break;
    }
    return nullptr;
}

void PeekStripView::refreshCaption() {
    const QString caption = queueCaption(model_.activePeek(), model_.queuedPeeks());
    caption_->setText(caption);
    caption_->setAccessibleName(QStringLiteral("Queued peeks ") + caption);
    caption_->setVisible(!caption.isEmpty());
    // Follows setText(), because the placing measures the caption's size hint.
    placeCaption();
}

void PeekStripView::placeCaption() {
    const QSize size = caption_->sizeHint();
    // On a strip 300 by 40, a caption of 60 by 12 lands at x 16, y 26 with its full width; on a
    // strip 50 wide it is cut to 34. A strip narrower than 16 would give a negative width, which
    // the outer max turns into 0.
    caption_->setGeometry(kPadH, height() - 2 - size.height(),
                          std::max(0, std::min(size.width(), width() - kPadH)), size.height());
    caption_->raise();
}

bool PeekStripView::keysMayDecide() const {
    // The row's keys belong to the peek, and to a notch panel only while it holds the keyboard,
    // which it takes only when a click opened it: a panel left active after it closed does not
    // let a key meant for another window decide a held request.
    if (model_.size() != NotchSize::peek)
        return false;
    const auto *panel = qobject_cast<const NotchPanel *>(window());
    // In a window that is not a NotchPanel the cast gives null, and the size test above decides
    // alone.
    return panel == nullptr || panel->allowsKey();
}

void PeekStripView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The layout does not know the caption, so it has to be moved here when the strip changes
    // size.
    placeCaption();
}

} // namespace overbrow
