/*
 * Lays out a composer above a list of queued follow-ups and keeps them in step with the prompt
 * queue. A picked option sets the target key; Return, Steer and Queue hand the trimmed draft to
 * the queue, with the identity of the session that target() finds. The queue answers through its
 * signals, which rebuild the list and the error lines, so a queued or cancelled prompt is not
 * drawn by the code that asked for it. The target is kept as a picker key and looked up again in
 * the current sessions at each use.
 */
#include "Overbrow/Tabs/Agents/LiveAskBarSection.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookAskBar.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace overbrow {

namespace {

QColor stateColor(PromptQueue::EntryState state) {
    switch (state) {
    case PromptQueue::EntryState::pending:
        return Look::waitFill();
    case PromptQueue::EntryState::sent:
        return Look::doneFill();
    case PromptQueue::EntryState::cancelled:
        return Look::textTertiary();
    }
    // Reached just by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new state is added without a colour.
    return Look::textTertiary();
}

} // namespace

LiveAskBarSection::LiveAskBarSection(std::vector<RegistrySession> sessions, PromptQueue &queue,
                                     QWidget *parent)
    : QWidget(parent), sessions_(std::move(sessions)), queue_(queue) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sectionCaption(
        QStringLiteral("QUEUE A FOLLOW-UP"),
        QStringLiteral(u"Your text — it sends on the agent's next Stop hook (§5.5)")));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    picker_ = new MenuPicker(QStringLiteral("Target session"), QStringLiteral("Target session"));
    picker_->setMaximumWidth(260);
    picker_->setToolTip(QStringLiteral(
        "The session the follow-up is pinned to — the session's full identity (session id + pid "
        "+ tty) when its latest ring entry carries a session id; older agents without one "
        "degrade to the pid/tty tier (most-specific-wins, never across agent words)"));
    askBar_ = new LookAskBar(QString(), AppCopy::Notch::askPlaceholder());
    askBar_->field()->setAccessibleName(AppCopy::Notch::askPlaceholder());
    plainField(askBar_->field(), Look::textPrimary());
    // Steer and Queue run the same handler and differ in title and tooltip alone, so a change to
    // queueDraft changes what they do together.
    steer_ =
        new PillButton(QStringLiteral("Steer"), PillButton::onWell(), [this] { queueDraft(); });
    steer_->setToolTip(
        DesktopWords::reword(u"Steer enqueues the composer text for the selected session "
                             "on this Mac. It does not open a connection."));
    queueButton_ =
        new PillButton(QStringLiteral("Queue"), PillButton::onWell(), [this] { queueDraft(); });
    queueButton_->setToolTip(
        QStringLiteral(u"Queue the follow-up for the selected session — pinned to the session's "
                       u"full identity (session id included when the ring entry carries one; "
                       u"older agents degrade to the pid/tty tier), it sends on the agent's next "
                       u"Stop hook (docs/hook-protocol.md §5.5); cap ") +
        QString::number(PromptQueue::pendingCap) + QStringLiteral(" pending"));
    row->addWidget(picker_);
    row->addWidget(askBar_, 1);
    row->addWidget(steer_);
    row->addWidget(queueButton_);
    column->addLayout(row);

    // The list has a container of its own, so refreshRows can empty its layout and hide it whole
    // without touching the composer or the error lines.
    rows_ = new QWidget;
    rowsColumn_ = new QVBoxLayout(rows_);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    rowsColumn_->setSpacing(4);
    column->addWidget(rows_);
    lastError_ = errorLine();
    lastReceiptError_ = errorLine();
    column->addWidget(lastError_);
    column->addWidget(lastReceiptError_);

    connect(picker_, &MenuPicker::picked, this, &LiveAskBarSection::setTargetKey);
    connect(askBar_, &LookAskBar::textChanged, this, [this] { refreshButtons(); });
    connect(askBar_, &LookAskBar::returnPressed, this, &LiveAskBarSection::queueDraft);
    connect(&queue_, &PromptQueue::entriesChanged, this, &LiveAskBarSection::refreshRows);
    connect(&queue_, &PromptQueue::lastErrorChanged, this, &LiveAskBarSection::refreshErrors);
    connect(&queue_, &PromptQueue::lastReceiptErrorChanged, this,
            &LiveAskBarSection::refreshErrors);
    // The queue may already hold entries and errors from before the bar was made, and its signals
    // tell of later changes only, so the first state is drawn by hand.
    refreshPicker();
    refreshButtons();
    refreshRows();
    refreshErrors();
}

// An equal list returns early and leaves the open picker alone. A changed one can add or take away
// the target, so the buttons are worked out again along with the options.
void LiveAskBarSection::setSessions(const std::vector<RegistrySession> &sessions) {
    if (sessions == sessions_)
        return;
    sessions_ = sessions;
    refreshPicker();
    refreshButtons();
}

QString LiveAskBarSection::draft() const {
    return askBar_->text();
}

void LiveAskBarSection::setDraft(const QString &draft) {
    askBar_->setText(draft);
    // Called here as well, so the buttons match a draft set by code without relying on the bar to
    // signal it.
    refreshButtons();
}

void LiveAskBarSection::setTargetKey(const QString &key) {
    if (key == targetKey_)
        return;
    targetKey_ = key;
    refreshPicker();
    refreshButtons();
}

// The answer depends on whether a key is held. With A finished and B running, an empty key gives
// B; a key that belonged to a departed C gives none, and the buttons go dark until another session
// is picked or alignTarget runs.
std::optional<RegistrySession> LiveAskBarSection::target() const {
    if (sessions_.empty())
        return std::nullopt;
    for (const RegistrySession &session : sessions_)
        if (QString::fromStdString(session.key.pickerKey()) == targetKey_)
            return session;
    // A session the user picked and that has left the list is not replaced behind their back.
    if (!targetKey_.isEmpty())
        return std::nullopt;
    for (const RegistrySession &session : sessions_)
        if (session.state != RegistrySession::State::finished)
            return session;
    // The sessions here are all finished, and the list was checked for emptiness at the top, so
    // front() has an element.
    return sessions_.front();
}

// Turns the floating fallback of target() into a held key. With an empty key and B the first
// unfinished session, B's key is stored, and the target then stays on B even after B finishes.
// Unlike target(), this does replace a picked session that has left the list.
void LiveAskBarSection::alignTarget() {
    for (const RegistrySession &session : sessions_)
        if (QString::fromStdString(session.key.pickerKey()) == targetKey_)
            return;
    QString next;
    for (const RegistrySession &session : sessions_)
        if (session.state != RegistrySession::State::finished) {
            next = QString::fromStdString(session.key.pickerKey());
            break;
        }
    if (next.isEmpty() && !sessions_.empty())
        next = QString::fromStdString(sessions_.front().key.pickerKey());
    // With no sessions the key becomes empty, which puts target() back on its fallback once
    // sessions arrive.
    targetKey_ = next;
    refreshPicker();
    refreshButtons();
}

void LiveAskBarSection::queueDraft() {
    const QString prompt = Text::trimmed(draft());
    if (prompt.isEmpty())
        return;
    // Looked up again at the moment of sending, because Return in the field reaches this code
    // without passing the buttons' enabled check.
    const auto session = target();
    if (!session)
        return;
    // The session id is taken from the session itself and joined to the agent, pid and tty of its
    // key; this full identity is what pins the follow-up.
    const SessionKey key{session->key.agent, session->sessionID, session->key.pid,
                         session->key.tty};
    // A prompt the queue did not take stays in the field, so the user's text is not lost and can
    // be sent again.
    if (queue_.queue(session->key.agent, prompt.toStdString(), key))
        setDraft(QString());
}

QString LiveAskBarSection::stateText(const PromptQueue::Entry &entry) {
    switch (entry.state) {
    case PromptQueue::EntryState::pending:
        return QStringLiteral(u"pending — sends on Stop");
    case PromptQueue::EntryState::sent:
        // A sent entry can lack its time; it then reads "sent —" instead of dereferencing an empty
        // optional.
        return entry.sentAt ? QStringLiteral("sent ") + timeOfDay(*entry.sentAt)
                            : QStringLiteral(u"sent —");
    case PromptQueue::EntryState::cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

void LiveAskBarSection::showEvent(QShowEvent *event) {
    // Spontaneous show events come from the window system, as when a minimised window returns, and
    // leave the target alone. A show made by the application re-aligns it.
    if (!event->spontaneous())
        alignTarget();
    QWidget::showEvent(event);
}

void LiveAskBarSection::refreshPicker() {
    QList<MenuPicker::Option> options;
    for (const RegistrySession &session : sessions_)
        options.push_back({QStringLiteral("to: ") + QString::fromStdString(session.title()),
                           QString::fromStdString(session.key.pickerKey())});
    // With nothing picked, the session the bar falls back to shows as the choice.
    const auto shown = target();
    // A held key is passed on even when no option carries it, so the picker is not told to show a
    // session that target() would refuse to return.
    picker_->setOptions(options, targetKey_.isEmpty() && shown
                                     ? QString::fromStdString(shown->key.pickerKey())
                                     : targetKey_);
}

// Uses the same two conditions that queueDraft checks, a draft that is not blank and a target, so
// an enabled button has something to send and somewhere to send it.
void LiveAskBarSection::refreshButtons() {
    const bool ready = !Text::isBlank(draft()) && target().has_value();
    steer_->setEnabled(ready);
    queueButton_->setEnabled(ready);
}

void LiveAskBarSection::refreshRows() {
    // takeAt hands the layout item to the caller, and deleting the item does not delete its
    // widget, so the two are disposed of separately.
    while (QLayoutItem *item = rowsColumn_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // A Cancel press can lead back here from its own button's handler, so the row is
            // deleted later, not at once. Hiding it first keeps the old row from being painted
            // over the new ones meanwhile.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const std::vector<PromptQueue::Entry> &entries = queue_.entries();
    // Walked backwards so that the last entry in the queue's vector becomes the top row.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const PromptQueue::Entry &entry = *it;
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new LookLabel(QString::fromStdString(entry.agent),
                                     Look::sans(9, QFont::DemiBold), Look::textSecondary()));
        row->addWidget(new LookLabel(QStringLiteral("your text"), Look::sans(9, QFont::DemiBold),
                                     Look::textTertiary()));
        auto *prompt = new SelectableLabel(QString::fromStdString(entry.prompt), Look::sans(10),
                                           Look::textSecondary());
        row->addWidget(prompt, 1);
        row->addWidget(new StateChip(stateText(entry), stateColor(entry.state)));
        if (entry.state == PromptQueue::EntryState::pending) {
            // The id is copied for the handler because `entry` refers into the queue's own vector,
            // which can change before the button is pressed.
            const QUuid id = entry.id;
            auto *cancel = new PillButton(
                QStringLiteral("Cancel"),
                PillButton::bare(Look::sans(9, QFont::DemiBold), Look::textSecondary()),
                [this, id] { queue_.cancel(id); });
            cancel->setToolTip(QStringLiteral(u"Cancel this pending follow-up — it will not send "
                                              u"(the entry stays in the list, marked cancelled)"));
            row->addWidget(cancel);
        }
        row->addStretch(0);
        rowsColumn_->addWidget(line);
    }
    // A hidden container takes no room in the column, so an empty queue leaves no extra gap above
    // the error lines.
    rows_->setVisible(!entries.empty());
}

// A missing error clears its line's text as well as hiding it, so an old message does not linger
// in the hidden label.
void LiveAskBarSection::refreshErrors() {
    lastError_->setVisible(queue_.lastError().has_value());
    lastError_->setFullText(QString::fromStdString(queue_.lastError().value_or(std::string())));
    lastReceiptError_->setVisible(queue_.lastReceiptError().has_value());
    lastReceiptError_->setFullText(
        QString::fromStdString(queue_.lastReceiptError().value_or(std::string())));
}

} // namespace overbrow
