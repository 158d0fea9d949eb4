// The New work dialog: one task for the current workspace from a goal in free text.

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Sheets/WorkRecoveryState.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetEditor.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/Sheets/WorkSheetLive.h"
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickHarnessID.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QComboBox>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// Read by assigneeID() as the fallback for when the user hasn't chosen an assignee in this dialog.
const QString defaultAgentKey = QStringLiteral("tarnwick.desktop.defaultAgent");

// Covers line feed, vertical tab, form feed, carriage return, next line, and the Unicode line and
// paragraph separators. A CR LF pair counts as two breaks with an empty line between them, which
// taskFields() skips.
bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Reduces a name to lower-case letters so that spacing, punctuation and digits don't hinder a
// match: "Agent-2 B" becomes "agentb". It goes by UTF-16 unit, so letters stored as surrogate
// pairs are dropped too.
QString lettersOnly(const QString &text) {
    QString out;
    for (QChar c : text.toLower()) {
        if (c.isLetter())
            out += c;
    }
    return out;
}

// The line that names the workspace, on a card.
class WorkspaceLine : public QWidget {
public:
    explicit WorkspaceLine(const QString &text) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(11, 11, 11, 11);
        column->addWidget(new WorkLabel(text, 12, QFont::Normal, std::nullopt));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(WorkColor::card.current());
        painter.setPen(QPen(WorkColor::line.current(), 1));
        // The half-pixel inset puts the one-pixel outline in the middle of a pixel row. Drawn on
        // the bare rectangle it would straddle two rows, look blurred and be partly cut off at the
        // edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

// Splits a goal into a title, its first non-empty line, and a detail holding the entire text. "Fix
// login\nIt fails at start" gives the title "Fix login" and both lines as detail; "Fix login"
// alone gives an empty detail, so the text isn't stored twice.
WorkSheetLive::TaskFields WorkSheetLive::taskFields(const QString &goal) {
    const QString whole = Text::trimmed(goal);
    QString first;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= whole.size(); ++i) {
        // The end of the text counts as a break, so a goal without line breaks still yields a
        // line. Testing for the end first also keeps whole[i] within bounds.
        if (i == whole.size() || isLineBreak(whole[i])) {
            // A run without characters is passed over and the search goes on after it. If no line
            // is found, the title stays empty, and createTask() stops on that.
            if (i > start) {
                first = whole.mid(start, i - start);
                break;
            }
            start = i + 1;
        }
    }
    QString title = Text::trimmedHorizontal(first);
    // A title of exactly 120 stays whole; one of 121 becomes 119 plus the ellipsis, which is 120
    // again. Counting graphemes keeps an accented letter or a joined emoji from being cut apart.
    // The shortened title differs from the goal, so the full text is kept as detail.
    if (Text::graphemeCount(title) > 120)
        title = Text::graphemePrefix(title, 119) + QStringLiteral("\u2026");
    return TaskFields{title, whole == title ? QString() : whole};
}

// Turns a stored agent setting into the id of a participant. The setting must be a known harness
// value, and the first participant whose letters contain those of the harness label wins, so "My
// Agent (2)" would match a label "Agent". A missing or unknown setting gives no one.
std::optional<QString> WorkSheetLive::participant(const std::optional<QString> &agent,
                                                  const QList<TarnwickParticipant> &participants) {
    if (!agent)
        return std::nullopt;
    const auto harness = TarnwickHarnessID::fromRawValue(*agent);
    if (!harness)
        return std::nullopt;
    const QString wanted = lettersOnly(harness->label());
    for (const TarnwickParticipant &p : participants) {
        if (lettersOnly(p.name).contains(wanted))
            return p.id;
    }
    return std::nullopt;
}

// Keeps the participants' order, which decides both the picker's order and which one participant()
// matches first. Without a context the list is empty, and the form leaves the picker out.
QList<TarnwickParticipant> WorkSheetLive::agentParticipants() const {
    QList<TarnwickParticipant> agents;
    if (!store_.context())
        return agents;
    for (const TarnwickParticipant &p : store_.context()->participants) {
        if (p.actorType == u"agent")
            agents << p;
    }
    return agents;
}

// chosenAssignee_ has three states: unset means no choice was made and the default agent applies,
// an empty string means "No one" was chosen, and anything else is a participant's id. Treating
// empty as unset would bring the default back against the user's choice.
std::optional<QString> WorkSheetLive::assigneeID() const {
    if (chosenAssignee_)
        return chosenAssignee_->isEmpty() ? std::nullopt : chosenAssignee_;
    return participant(defaults_.stringValue(defaultAgentKey), agentParticipants());
}

// Checks the workspace and title itself, whatever state the button was in. Everything the write
// needs is worked out before perform() and copied into the closure, so a later change of
// workspace, goal or assignee doesn't affect the task being created.
void WorkSheetLive::createTask() {
    if (!store_.context())
        return;
    const TaskFields fields = taskFields(draft_->goal());
    if (fields.title.isEmpty())
        return;
    const std::optional<QString> assignee = assigneeID();
    const QString workspace = store_.context()->workspace.id;
    WorkWrites writes = writes_;
    draft_->perform(
        fields.title, true,
        [writes, workspace, fields, assignee] {
            return writes.createTask(workspace, fields.title, fields.detail, assignee);
        },
        refresher());
}

// Builds the dialog for the draft's phase. Pending and done show a message only; in the other
// phases the form is filled from the draft and the store, so a failed attempt keeps its goal and
// can be sent again through createTask().
WorkSheetFrame *WorkSheetLive::buildNewWork() {
    const WorkActionPhase phase = draft_->phase();
    QList<QWidget *> content;
    QList<QWidget *> actions;
    if (phase.isPending()) {
        content << new WorkRecoveryState(
            QStringLiteral("\u25CC"), QStringLiteral("Creating the task\u2026"),
            QStringLiteral("Adding it to ") + workspaceName() + QStringLiteral("."), std::nullopt,
            std::nullopt, [] {});
    } else if (phase.isDone()) {
        content << doneState(QStringLiteral("Task created"),
                             QStringLiteral("\u201C") + draft_->submitted() +
                                 QStringLiteral("\u201D was added. No agent was started."));
    } else {
        // While it is unknown whether the task was created, the goal and assignee can't be edited,
        // there is no microphone button, and the usual create button gives way to
        // unknownCreateActions().
        const bool locked = phase.isUnknown();
        content << problem();
        content << new WorkSheetHeading(
            QStringLiteral("What would you like to work on?"),
            QStringLiteral(
                "This creates a task in the workspace. Assigning it doesn\u2019t start an agent."));
        content << new WorkSheetFieldLabel(QStringLiteral("Your goal"));
        const QString dim = QStringLiteral("A question, an idea, or something you want to change");
        // The dim hint is passed only for an empty goal; the handler below removes it at the first
        // character and restores it when the text is emptied.
        auto *editor =
            new WorkSheetEditor(QStringLiteral("Your goal"), draft_->goal(), 72,
                                draft_->goal().isEmpty() ? std::optional(dim) : std::nullopt);
        editor->setEnabled(!locked);
        std::shared_ptr<WorkSheetDraft> draft = draft_;
        // Capturing the raw editor pointer is sound because the editor is itself the sender and
        // the handler can't run after it is gone.
        connect(editor, &WorkSheetEditor::textEdited, this, [draft, editor, dim](const QString &t) {
            draft->setGoal(t);
            editor->setDim(t.isEmpty() ? std::optional(dim) : std::nullopt);
        });
        goalEditor_ = editor;
        content << editor;
        if (!locked) {
            // makeMicButton() may return null, in which case the form simply has no such button.
            if (QWidget *mic = makeMicButton())
                content << mic;
        }
        content << new WorkSheetFieldLabel(QStringLiteral("Workspace"));
        content << new WorkspaceLine(
            store_.context() ? QStringLiteral("\u25B1   ") + store_.context()->workspace.name
                             : QStringLiteral("No workspace is open. Create or choose one first."));
        const QList<TarnwickParticipant> agents = agentParticipants();
        if (!agents.isEmpty()) {
            content << new WorkSheetFieldLabel(QStringLiteral("Assignee"));
            auto *picker = new QComboBox;
            picker->setObjectName(QStringLiteral("workAssigneePicker"));
            picker->setAccessibleName(QStringLiteral("Assignee"));
            picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            // The empty string is this entry's data because assigneeID() reads an empty choice as
            // no one, and the lookup below finds the entry by it.
            picker->addItem(QStringLiteral("No one"), QString());
            for (const TarnwickParticipant &p : agents)
                picker->addItem(p.name, p.id);
            // findData() returns -1 for an id that isn't listed, and the picker then shows the
            // first entry.
            const int shown = picker->findData(assigneeID().value_or(QString()));
            picker->setCurrentIndex(shown < 0 ? 0 : shown);
            picker->setEnabled(!locked);
            // activated fires only when the user picks an entry, not when code sets the index.
            // Showing the default agent therefore isn't recorded as a choice.
            connect(picker, &QComboBox::activated, this, [this, picker](int index) {
                chooseAssignee(picker->itemData(index).toString());
            });
            // The stretch in this row takes the remaining width and keeps the picker at its own
            // size on the left.
            auto *row = new QWidget;
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(picker);
            line->addStretch(1);
            content << row;
        }
    }

    if (phase.isDone()) {
        actions = doneActions(QStringLiteral("New task"));
    } else if (phase.isUnknown()) {
        actions = unknownCreateActions();
    } else {
        actions << new WorkSheetHint(QStringLiteral("No agent is started.")) << new WorkSheetSpacer;
        // A task needs a workspace, and createTask() does nothing without one, so the way to make
        // one is offered here.
        if (!store_.context())
            actions << new WorkSheetButton(QStringLiteral("New workspace\u2026"), false, false,
                                           [this] { ui_.setSheet(WorkSheet::newWorkspace); });
        actions << new WorkSheetButton(QStringLiteral("Cancel"), false, false, [this] { close(); });
        actions << primary(new WorkSheetButton(phase.isFailed() ? QStringLiteral("Try again")
                                                                : QStringLiteral("Create task"),
                                               true, false, [this] { createTask(); }));
        primary_->setEnabled(primaryEnabled());
    }
    return makeFrame(520, QStringLiteral("New work"),
                     QStringLiteral("Add a task to your workspace"), true, content, actions);
}

} // namespace overbrow
