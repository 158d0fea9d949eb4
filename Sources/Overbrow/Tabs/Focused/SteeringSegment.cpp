/*
 * Takes a follow-up from an editor to the PromptQueue and lists the queue's entries for the same
 * session. Control runs in a circle: queueSteering hands over the text with the session's pin, and
 * the queue's signals then lead back to refreshRows and refreshErrors, which read the queue
 * afresh. The widget therefore keeps no copy of the entries, only the session and the draft in the
 * editor. The queue is held by reference and must outlive the widget.
 */
#include "Overbrow/Tabs/Focused/SteeringSegment.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Focused/FocusedSessionModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// The editor's well: a rounded rectangle of radius 8 with a hairline inside its edge.
class EditorWell : public QWidget {
public:
    // The layout makes the well the editor's parent. With a fixed vertical policy the height
    // follows the size hint, held between 56 and 96.
    explicit EditorWell(QPlainTextEdit *editor) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(4, 4, 4, 4);
        column->addWidget(editor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumHeight(56);
        setMaximumHeight(96);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LookShapes::fill(painter, rect(), 8, TarnwickSurfaces::well());
        LookShapes::strokeInside(painter, rect(), 8, TarnwickSurfaces::cardHairline());
    }
};

QString qs(const std::optional<std::string> &text) {
    return QString::fromStdString(text.value_or(std::string()));
}

} // namespace

SteeringSegment::SteeringSegment(RegistrySession session, PromptQueue &queue, QWidget *parent)
    : QWidget(parent), session_(std::move(session)), queue_(queue) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);

    editor_ = new QPlainTextEdit;
    editor_->setFont(Look::sans(12));
    editor_->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the editor.
    editor_->setTabChangesFocus(true);
    // The editor, its viewport and its base colour all have to stay unpainted, or they would cover
    // the well drawn behind them.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    QPalette p = editor_->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Look::textPrimary());
    editor_->setPalette(p);
    LookScrollBars::onPanel(editor_);
    editor_->setAccessibleName(QStringLiteral("Give instruction"));
    editor_->setToolTip(QStringLiteral(
        u"Your text — the shell's one piece of content allowed to BE instructions (a human "
        u"typed it); it sends on this session's next Stop hook (docs/hook-protocol.md §5.5)"));
    column->addWidget(new EditorWell(editor_));

    auto *queueRow = new QHBoxLayout;
    queueRow->setContentsMargins(0, 0, 0, 0);
    queueRow->setSpacing(8);
    queueButton_ = new PillButton(QStringLiteral("Queue for this session"), PillButton::onWell(),
                                  [this] { queueSteering(); });
    queueButton_->setToolTip(
        QStringLiteral(u"Queues the follow-up pinned to this session's FULL identity (session id "
                       u"when its latest ring entry carries one — docs/hook-protocol.md §5.5); "
                       u"cap ") +
        QString::asprintf("%lld", static_cast<long long>(PromptQueue::pendingCap)) +
        QStringLiteral(" pending"));
    queueRow->addWidget(queueButton_);
    auto *caption = new LookLabel(
        QStringLiteral(u"sends on this session's next Stop — your text, delivered by the hook"),
        Look::sans(9), Look::textTertiary());
    // The ignored width lets the caption be narrower than its text, so it cannot force the segment
    // wider.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    queueRow->addWidget(caption, 1);
    column->addLayout(queueRow);

    lastError_ = overbrow::errorLine();
    lastReceiptError_ = overbrow::errorLine();
    column->addWidget(lastError_);
    column->addWidget(lastReceiptError_);

    rows_ = new QWidget;
    rowsColumn_ = new QVBoxLayout(rows_);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    rowsColumn_->setSpacing(4);
    column->addWidget(rows_);

    connect(editor_, &QPlainTextEdit::textChanged, this, &SteeringSegment::refreshButton);
    connect(&queue_, &PromptQueue::entriesChanged, this, &SteeringSegment::refreshRows);
    connect(&queue_, &PromptQueue::lastErrorChanged, this, &SteeringSegment::refreshErrors);
    connect(&queue_, &PromptQueue::lastReceiptErrorChanged, this, &SteeringSegment::refreshErrors);
    // The signals report later changes only, so the state that already exists is read once here.
    refreshButton();
    refreshRows();
    refreshErrors();
}

// Queueing and listing both build their key here, so they agree on what identifies the session.
// The id comes from the session itself, the other parts from its key.
SessionKey SteeringSegment::pin(const RegistrySession &session) {
    return {session.key.agent, session.sessionID, session.key.pid, session.key.tty};
}

void SteeringSegment::setSession(const RegistrySession &session) {
    // Equal data returns early, so repeated updates do not tear down and rebuild the rows.
    if (session == session_)
        return;
    // The editor is left alone: a draft typed before the change survives, and is pinned to the new
    // session if it is queued afterwards.
    session_ = session;
    refreshRows();
}

QString SteeringSegment::draft() const {
    return editor_->toPlainText();
}

void SteeringSegment::setDraft(const QString &draft) {
    // Setting the text resets the cursor and the undo history, so an equal text is not set again.
    if (draft != editor_->toPlainText())
        editor_->setPlainText(draft);
}

void SteeringSegment::focusEditor() {
    editor_->setFocus(Qt::OtherFocusReason);
}

void SteeringSegment::queueSteering() {
    // The button is disabled for a blank draft, but this method is public and needs its own check.
    // A draft of "  run tests " is queued as "run tests".
    const QString prompt = Text::trimmed(draft());
    if (prompt.isEmpty())
        return;
    // The draft is cleared only when the queue returns true, so refused text can be edited and
    // tried again. Clearing it also fires textChanged, which disables the button.
    if (queue_.queue(session_.key.agent, prompt.toStdString(), pin(session_)))
        setDraft(QString());
}

QList<QWidget *> SteeringSegment::rows() const {
    QList<QWidget *> rows;
    // Rows are read from the layout and not from the children of rows_, because replaced rows
    // remain children until their deferred deletion runs.
    for (int i = 0; i < rowsColumn_->count(); ++i)
        if (QWidget *w = rowsColumn_->itemAt(i)->widget())
            rows << w;
    return rows;
}

void SteeringSegment::refreshButton() {
    queueButton_->setEnabled(!Text::isBlank(draft()));
}

void SteeringSegment::refreshRows() {
    // takeAt gives up ownership of the item and returns null once the layout is empty, which ends
    // the loop.
    while (QLayoutItem *item = rowsColumn_->takeAt(0)) {
        // A row's Cancel button may be the one whose press got here: it goes on the next turn.
        if (QWidget *w = item->widget()) {
            // Hidden at once, since the old row is still a child of rows_ until it is deleted and
            // would otherwise show among the new ones.
            w->hide();
            w->deleteLater();
        }
        // This frees the layout's item, not the widget it held.
        delete item;
    }
    const std::vector<PromptQueue::Entry> pinned =
        FocusedSessionModel::pinnedPrompts(queue_.entries(), pin(session_));
    // Walks backwards, so entries held as A, B, C become rows C, B, A.
    for (auto it = pinned.rbegin(); it != pinned.rend(); ++it) {
        const PromptQueue::Entry &entry = *it;
        auto *line = new QWidget(rows_);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *prompt = new SelectableLabel(QString::fromStdString(entry.prompt), Look::sans(10),
                                           Look::textSecondary());
        prompt->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(prompt, 1);
        switch (entry.state) {
        case PromptQueue::EntryState::pending: {
            row->addWidget(
                new StateChip(QStringLiteral(u"pending — sends on Stop"), Look::waitFill()));
            // The id is copied for the button's lambda, because the entry lives in a local vector
            // that is gone by the time of a press.
            const QUuid id = entry.id;
            auto *cancel = new PillButton(
                QStringLiteral("Cancel"),
                PillButton::bare(Look::sans(9, QFont::DemiBold), Look::textSecondary()),
                [this, id] { queue_.cancel(id); });
            cancel->setToolTip(QStringLiteral(u"Cancel this pending follow-up — it will not send "
                                              u"(the entry stays in the list, marked cancelled)"));
            row->addWidget(cancel);
            break;
        }
        case PromptQueue::EntryState::sent: {
            auto *chip = new StateChip(QStringLiteral("delivered"), Look::doneFill());
            chip->setToolTip(
                QStringLiteral(u"The Stop hook consumed this prompt — the §5.5 reply went out"));
            row->addWidget(chip);
            break;
        }
        case PromptQueue::EntryState::cancelled:
            row->addWidget(new StateChip(QStringLiteral("cancelled"), Look::textTertiary()));
            break;
        }
        rowsColumn_->addWidget(line);
    }
    // An empty list hides its container, so it takes no room in the column.
    rows_->setVisible(!pinned.empty());
}

void SteeringSegment::refreshErrors() {
    // The two errors are independent and may show together; either signal refreshes both, and a
    // missing error also empties its line.
    lastError_->setVisible(queue_.lastError().has_value());
    lastError_->setFullText(qs(queue_.lastError()));
    lastReceiptError_->setVisible(queue_.lastReceiptError().has_value());
    lastReceiptError_->setFullText(qs(queue_.lastReceiptError()));
}

} // namespace overbrow
