// The Review dialog: a new status for one open task, and nothing else.

#include "Overbrow/Work/Sheets/WorkRecoveryState.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/Sheets/WorkSheetLive.h"
#include "Overbrow/Work/Sheets/WorkSheetOption.h"
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Workspace/TarnwickRecordReading.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QComboBox>
#include <QHBoxLayout>

namespace overbrow {

namespace {

// Returns a copy, or nothing when the id isn't among the tasks, which callers use to tell that a
// task is no longer open.
std::optional<TarnwickRecord> taskWithID(const QList<TarnwickRecord> &tasks, const QString &id) {
    for (const TarnwickRecord &t : tasks) {
        if (t.id == id)
            return t;
    }
    return std::nullopt;
}

// Each word's first letter upper case and the rest lower case.
QString capitalised(const QString &text) {
    // Lowering everything first means that only word starts need a change: "NEEDS review" becomes
    // "Needs Review".
    QString out = text.toLower();
    bool start = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isSpace()) {
            start = true;
        } else if (start) {
            // QChar::toUpper() gives one unit for one, so the length and the loop's index stay
            // valid.
            out[i] = out[i].toUpper();
            start = false;
        }
    }
    return out;
}

} // namespace

// Each pair is the raw value sent to the store and the label shown for it, in the order of the
// options. The table is static, so the returned reference stays valid after the call.
const QList<std::pair<QString, QString>> &WorkSheetLive::statuses() {
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("completed"), QStringLiteral("Completed")},
        {QStringLiteral("in_progress"), QStringLiteral("In progress")},
        {QStringLiteral("blocked"), QStringLiteral("Blocked")}};
    return table;
}

// Known values take their label from the table, so "in_progress" reads "In progress". Others are
// made readable from the raw text: "on_hold" becomes "On Hold". A task without a status counts as
// open.
QString WorkSheetLive::statusLabel(const QString &status) {
    for (const auto &[raw, label] : statuses()) {
        if (raw == status)
            return label;
    }
    if (status.isEmpty())
        return QStringLiteral("Open");
    // replace() changes the string in place, so it works on a copy of the constant argument.
    return capitalised(QString(status).replace(u'_', u' '));
}

// A task picked in the draft goes before the subject, and an id that is no longer open gives
// nothing. A single open task isn't chosen by itself; it has to be picked or be the subject.
std::optional<TarnwickRecord> WorkSheetLive::chosenTask() const {
    const QList<TarnwickRecord> tasks =
        store_.context() ? store_.context()->openTasks : QList<TarnwickRecord>();
    if (draft_->selectedID())
        return taskWithID(tasks, *draft_->selectedID());
    if (subject_)
        return taskWithID(tasks, *subject_);
    return std::nullopt;
}

// Needs both a task that is still open and a picked status, and otherwise does nothing. The id and
// status are copied into the closure, so picking another option afterwards doesn't alter the write
// under way.
void WorkSheetLive::recordStatus() {
    const auto task = chosenTask();
    if (!task || !draft_->status())
        return;
    WorkWrites writes = writes_;
    const QString id = task->id;
    const QString status = *draft_->status();
    draft_->perform(
        task->title, false, [writes, id, status] { return writes.setTaskStatus(id, status); },
        refresher());
}

// Builds the dialog from the draft's phase, with the form shown whenever the write is neither
// pending nor done. The picker and the status options only change the draft; recordStatus() reads
// both from there when the button is pressed.
WorkSheetFrame *WorkSheetLive::buildReview() {
    const WorkActionPhase phase = draft_->phase();
    const QList<TarnwickRecord> tasks =
        store_.context() ? store_.context()->openTasks : QList<TarnwickRecord>();
    // Limited to the idle phase, because completing the last open task can empty the list while
    // its result still has to be shown.
    if (phase == WorkActionPhase::idle() && tasks.isEmpty())
        return unavailable(QStringLiteral("Review work"), QStringLiteral("\u2726"),
                           QStringLiteral("No open tasks"),
                           QStringLiteral("There is nothing to update in the current view."));

    const auto task = chosenTask();
    QString title;
    // A task just marked completed may no longer be among the open ones, so the title uses the
    // submitted text in these phases.
    if (phase.isPending() || phase.isDone())
        title = draft_->submitted();
    else
        title = task ? task->title : QStringLiteral("Review work");
    // Shows the status the store holds, not the one picked in the form, and falls back to "Task"
    // when no task is found.
    const QString subtitle = workspaceName() + QStringLiteral("  /  ") +
                             (task ? statusLabel(task->status) : QStringLiteral("Task"));

    QList<QWidget *> content;
    if (phase.isPending()) {
        content << new WorkRecoveryState(QStringLiteral("\u25CC"),
                                         QStringLiteral("Recording the status\u2026"),
                                         draft_->submitted(), std::nullopt, std::nullopt, [] {});
    } else if (phase.isDone()) {
        // The new status is read from the draft, since the task itself may have left the open list
        // by now.
        content << doneState(QStringLiteral("Status recorded"),
                             QStringLiteral("\u201C") + draft_->submitted() +
                                 QStringLiteral("\u201D is now ") +
                                 (draft_->status() ? statusLabel(*draft_->status()) : QString()) +
                                 QStringLiteral("."));
    } else {
        content << problem();
        std::shared_ptr<WorkSheetDraft> draft = draft_;
        // A dialog opened for a task that is still open stays with that task and has no picker.
        // The picker appears without a subject, or when the subject is no longer open.
        if (!subject_ || !taskWithID(tasks, *subject_)) {
            auto *picker = new QComboBox;
            picker->setObjectName(QStringLiteral("workTaskPicker"));
            picker->setAccessibleName(QStringLiteral("Task"));
            picker->addItem(QStringLiteral("Choose a task"), QString());
            for (const TarnwickRecord &t : tasks)
                picker->addItem(t.title, t.id);
            const int shown = task ? picker->findData(task->id) : 0;
            picker->setCurrentIndex(shown < 0 ? 0 : shown);
            connect(picker, &QComboBox::activated, this, [draft, picker](int index) {
                const QString id = picker->itemData(index).toString();
                // The placeholder's empty id clears the selection instead of being stored, since
                // an empty string would be looked up as if it were a task. In this branch the
                // subject can't match either, so no task is chosen afterwards.
                draft->setSelectedID(id.isEmpty() ? std::nullopt : std::optional(id));
            });
            content << picker;
        }
        if (task) {
            const QString preview = TarnwickRecordReading::preview(task->detail);
            content << new WorkSheetHeading(
                task->title,
                preview.isEmpty() ? QStringLiteral("No description was recorded.") : preview);
        }
        content << new WorkSheetFieldLabel(QStringLiteral("New status"));
        auto *row = new QWidget;
        auto *options = new QHBoxLayout(row);
        options->setContentsMargins(0, 0, 0, 0);
        options->setSpacing(8);
        for (const auto &[raw, label] : statuses()) {
            // The callback needs a plain variable: before C++20 a lambda can't capture a
            // structured binding.
            const QString value = raw;
            // An unset status equals none of the values, so no option is marked until the user
            // picks one.
            options->addWidget(new WorkSheetOption(label, QString(), draft_->status() == value,
                                                   [draft, value] { draft->setStatus(value); }));
        }
        content << row;
        content << (new WorkLabel(QStringLiteral("This records the status only. It doesn\u2019t "
                                                 "verify the work or message an agent."),
                                  11, QFont::Normal, WorkColor::muted))
                       ->wrapping();
    }

    QList<QWidget *> actions;
    if (phase.isDone()) {
        actions = doneActions(std::nullopt);
    } else {
        actions << new WorkSheetSpacer;
        // Refresh is offered only when the outcome is unknown, as reloading the store can show
        // whether the status was recorded.
        if (phase.isUnknown())
            actions << new WorkSheetButton(QStringLiteral("Refresh"), false, false,
                                           [this] { refreshStore(); });
        actions << new WorkSheetButton(QStringLiteral("Cancel"), false, false, [this] { close(); });
        actions << primary(new WorkSheetButton(phase.isFailed() ? QStringLiteral("Try again")
                                                                : QStringLiteral("Record status"),
                                               true, false, [this] { recordStatus(); }));
        // The button follows primaryEnabled(), but recordStatus() repeats its own checks, because
        // the task can leave the open list after this build.
        primary_->setEnabled(primaryEnabled());
    }
    return makeFrame(520, title, subtitle, false, content, actions);
}

} // namespace overbrow
