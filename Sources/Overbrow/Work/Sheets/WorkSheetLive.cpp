/*
 * Runs the cycle the live dialogs share. Signals from the draft and the store schedule a rebuild,
 * which builds a complete new frame for the sheet's kind and swaps it for the old one. Changes to
 * typed text take a lighter path, bindingsChanged, which updates the fields in place. For that,
 * builders register their fields and main button in guarded pointers, which a rebuild clears
 * before building. The remaining methods are pieces the builders put together; callbacks that need
 * just the draft hold a shared copy of it rather than this widget.
 */
#include "Overbrow/Work/Sheets/WorkSheetLive.h"

#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Sheets/WorkMicButton.h"
#include "Overbrow/Work/Sheets/WorkRecoveryState.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetEditor.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/Sheets/WorkSheetProgress.h"
#include "Overbrow/Work/Sheets/WorkSheetTextField.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace overbrow {

WorkSheetLive::WorkSheetLive(WorkSheet sheet, std::optional<QString> subject, WorkUI &ui,
                             TarnwickViewerStore &store, std::shared_ptr<WorkSheetDraft> draft,
                             WorkWrites writes, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent), sheet_(sheet), subject_(std::move(subject)), ui_(ui), store_(store),
      draft_(std::move(draft)), writes_(std::move(writes)), defaults_(defaults),
      clock_([] { return QDateTime::currentDateTimeUtc(); }) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    WorkSheetDraft *d = draft_.get();
    // These changes alter which widgets are shown, so they need a new frame.
    for (auto signal : {&WorkSheetDraft::phaseChanged, &WorkSheetDraft::selectedIDChanged,
                        &WorkSheetDraft::statusChanged, &WorkSheetDraft::confirmingIDChanged,
                        &WorkSheetDraft::attachmentChanged, &WorkSheetDraft::asideChanged,
                        &WorkSheetDraft::submittedChanged})
        connect(d, signal, this, &WorkSheetLive::scheduleRebuild);
    // These change with each keystroke; rebuilding here would replace the field under the user's
    // hands.
    for (auto signal : {&WorkSheetDraft::goalChanged, &WorkSheetDraft::reasonChanged,
                        &WorkSheetDraft::sourceTitleChanged})
        connect(d, signal, this, &WorkSheetLive::bindingsChanged);

    // Only what the dialog shows rebuilds it, so a refresh that changes nothing it reads
    // leaves the form (and the text being typed) alone.
    connect(&store_, &TarnwickViewerStore::contextChanged, this, &WorkSheetLive::scheduleRebuild);
    connect(&store_, &TarnwickViewerStore::errorMessageChanged, this,
            &WorkSheetLive::scheduleRebuild);
    // The other kinds skip these signals, so a periodic change of the sessions does not rebuild
    // them.
    if (sheet_ == WorkSheet::sessionState) {
        for (auto signal :
             {&TarnwickViewerStore::agentSessionsChanged,
              &TarnwickViewerStore::sessionsErrorChanged, &TarnwickViewerStore::lastUpdatedChanged,
              &TarnwickViewerStore::isLoadingChanged})
            connect(&store_, signal, this, &WorkSheetLive::scheduleRebuild);
    }
    // The first build is immediate, so frame() can be used right after construction for the kinds
    // that have a form.
    rebuild();
}

WorkSheetLive::~WorkSheetLive() = default;

// Merges several changes into one rebuild. Attaching a file, for example, can change both the
// aside and the attachment, yet the second call finds the flag set and returns.
void WorkSheetLive::scheduleRebuild() {
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    // Later, not now: the change may come from a button of the frame about to be replaced.
    QTimer::singleShot(0, this, [this] {
        // rebuildNow may have run since the timer was set; it clears the flag, and this turn then
        // has nothing to do.
        if (rebuildPending_)
            rebuild();
    });
}

void WorkSheetLive::rebuildNow() {
    rebuild();
}

// Replaces the frame while carrying over the focus, the cursor position and the dictation control.
// Focus is matched by object name because the focused widget itself is discarded; one without a
// name loses it. A selection is not restored, just the cursor.
void WorkSheetLive::rebuild() {
    rebuildPending_ = false;
    QString focusName;
    int cursor = -1;
    if (QWidget *focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus)) {
        focusName = focus->objectName();
        if (auto *line = qobject_cast<QLineEdit *>(focus))
            cursor = line->cursorPosition();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
            cursor = plain->textCursor().position();
    }
    // The old widgets live on until their deferred deletion, so these pointers would not become
    // null by themselves. A field the new form lacks must read as null in bindingsChanged.
    primary_ = nullptr;
    goalEditor_ = nullptr;
    reasonField_ = nullptr;
    titleField_ = nullptr;
    // Moved out of the old frame, which would otherwise take the control down with it when
    // deleted.
    if (mic_ && frame_ && frame_->isAncestorOf(mic_)) {
        mic_->hide();
        mic_->setParent(this);
    }
    micPlaced_ = false;
    // The builder may place the dictation control through makeMicButton, which sets micPlaced_;
    // that flag decides below whether the control survives.
    WorkSheetFrame *next = static_cast<WorkSheetFrame *>(build());
    // A form without the control ends its dictation.
    if (mic_ && !micPlaced_)
        delete mic_.data();
    if (frame_ != nullptr) {
        layout_->removeWidget(frame_);
        frame_->hide();
        frame_->deleteLater();
    }
    frame_ = next;
    if (frame_ == nullptr)
        return;
    layout_->addWidget(frame_);
    // Hiding it above was explicit, so it stays hidden in its new parent until shown.
    if (mic_)
        mic_->show();
    if (focusName.isEmpty())
        return;
    // A widget that the new state disables, such as a locked field, cannot take the focus, so it
    // is left alone.
    if (auto *again = frame_->findChild<QWidget *>(focusName); again && again->isEnabled()) {
        again->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(again); line && cursor >= 0)
            line->setCursorPosition(cursor);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(again); plain && cursor >= 0) {
            QTextCursor c = plain->textCursor();
            // The character count includes the final paragraph mark, so the last valid position is
            // one less. With the text "abc" the count is 4, and a saved cursor of 7 becomes 3.
            c.setPosition(std::min<int>(cursor, plain->document()->characterCount() - 1));
            plain->setTextCursor(c);
        }
    }
}

QWidget *WorkSheetLive::build() {
    switch (sheet_) {
    case WorkSheet::newWork:
        return buildNewWork();
    case WorkSheet::decide:
        return buildDecide();
    case WorkSheet::review:
        return buildReview();
    case WorkSheet::sessionState:
        return buildSession();
    case WorkSheet::addContext:
        return buildAddContext();
    // These kinds have no live form; the null result leaves this widget empty.
    case WorkSheet::settings:
    case WorkSheet::newWorkspace:
    case WorkSheet::appUse:
        break;
    }
    return nullptr;
}

// Carries draft changes into the visible fields, including text that came from dictation. When the
// change began as typing in the goal editor, the text is already equal and its cursor stays put.
// The main button is rechecked because its state depends on these texts.
void WorkSheetLive::bindingsChanged() {
    if (goalEditor_)
        goalEditor_->setText(draft_->goal());
    if (reasonField_)
        reasonField_->setText(draft_->reason());
    if (titleField_)
        titleField_->setText(draft_->sourceTitle());
    if (primary_)
        primary_->setEnabled(primaryEnabled());
}

// Registers the button for bindingsChanged and returns it, so the call can wrap a button inside a
// list of actions.
WorkSheetButton *WorkSheetLive::primary(WorkSheetButton *button) {
    primary_ = button;
    return button;
}

void WorkSheetLive::close() {
    ui_.setSheet(std::nullopt);
}

void WorkSheetLive::refreshStore() {
    // Not tracked: a second press starts another refresh, and the store drops stale replies.
    detach(store_.refresh());
}

namespace {
// A free function with the pointer by value, so the coroutine keeps its own copy; a coroutine
// lambda would read its capture from a lambda object that may be gone.
QCoro::Task<> refreshIfAlive(QPointer<TarnwickViewerStore> store) {
    if (store)
        co_await store->refresh();
}
} // namespace

// A write may finish after the dialog has closed, so the result holds a guarded pointer to the
// store and nothing of this form.
std::function<QCoro::Task<>()> WorkSheetLive::refresher() const {
    QPointer<TarnwickViewerStore> store(&store_);
    return [store] { return refreshIfAlive(store); };
}

QString WorkSheetLive::workspaceName() const {
    return store_.context() ? store_.context()->workspace.name : QStringLiteral("Tarnwick");
}

WorkSheetFrame *WorkSheetLive::makeFrame(int width, const QString &title, const QString &subtitle,
                                         bool brand, QList<QWidget *> content,
                                         QList<QWidget *> actions) {
    QWidget *leading = brand ? static_cast<QWidget *>(new WorkBrandMark(30))
                             : static_cast<QWidget *>(new WorkAvatar(title, 34));
    // No handling is needed to remove the indicator: a phase change rebuilds the frame, and the
    // next one is made without it.
    QWidget *accessory =
        draft_->phase().isPending() ? new WorkSheetProgress(QStringLiteral("Working")) : nullptr;
    return new WorkSheetFrame(
        width, title, subtitle, [this] { close(); }, leading, accessory, std::move(content),
        std::move(actions));
}

// Returns null when there is nothing to report, which the frame skips. A failure text "No
// connection." becomes "Not saved. No connection. What you entered is still here." An unknown
// outcome is shown without "Not saved", since the write may have succeeded.
QWidget *WorkSheetLive::problem() const {
    const WorkActionPhase &phase = draft_->phase();
    if (phase.isFailed())
        return new WorkBanner(QStringLiteral("Not saved. ") + phase.text() +
                              QStringLiteral(" What you entered is still here."));
    if (phase.isUnknown())
        return new WorkBanner(phase.text());
    return nullptr;
}

QWidget *WorkSheetLive::doneState(const QString &title, const QString &sentence) const {
    std::optional<QString> note;
    // The write itself succeeded here, so a store error is reported as a stale view and not as a
    // failure.
    if (store_.errorMessage())
        note = QStringLiteral("The view couldn\u2019t be refreshed yet.");
    return new WorkRecoveryState(QStringLiteral("\u2713"), title, sentence, note, std::nullopt,
                                 [] {});
}

QList<QWidget *> WorkSheetLive::doneActions(const std::optional<QString> &again) {
    QList<QWidget *> actions{new WorkSheetSpacer};
    if (again) {
        std::shared_ptr<WorkSheetDraft> draft = draft_;
        actions << new WorkSheetButton(*again, false, false, [draft] { draft->reset(); });
    }
    actions << new WorkSheetButton(QStringLiteral("Done"), true, false, [this] { close(); });
    return actions;
}

// There is no plain retry, because the first attempt may have created the item and a second would
// duplicate it. The user can refresh to look, then confirm having checked before the draft is
// reset.
QList<QWidget *> WorkSheetLive::unknownCreateActions() {
    std::shared_ptr<WorkSheetDraft> draft = draft_;
    return {new WorkSheetSpacer,
            new WorkSheetButton(QStringLiteral("Refresh workspace"), false, false,
                                [this] { refreshStore(); }),
            new WorkSheetButton(QStringLiteral("I checked, start over"), false, false,
                                [draft] { draft->reset(); }),
            new WorkSheetButton(QStringLiteral("Close"), true, false, [this] { close(); })};
}

WorkSheetFrame *WorkSheetLive::unavailable(const QString &title, const QString &glyph,
                                           const QString &heading, const QString &sentence) {
    auto *panel = new WorkRecoveryState(glyph, heading, sentence, std::nullopt,
                                        QStringLiteral("Refresh"), [this] { refreshStore(); });
    return makeFrame(520, title, workspaceName(), true, {panel},
                     {new WorkSheetSpacer, new WorkSheetButton(QStringLiteral("Close"), false,
                                                               false, [this] { close(); })});
}

QWidget *WorkSheetLive::makeMicButton() {
    // An existing control is one that rebuild has just set aside. Its callbacks go through the
    // draft and not the goal editor, because the editor is replaced at each rebuild while the
    // draft remains.
    if (!mic_) {
        std::shared_ptr<WorkSheetDraft> draft = draft_;
        mic_ = new WorkMicButton([draft] { return draft->goal(); },
                                 [draft](const QString &goal) { draft->setGoal(goal); });
    }
    micPlaced_ = true;
    return mic_;
}

// Holds the condition for the main button of each kind; all four refuse while a write is pending.
// New work also needs a goal that yields a title, and Add context a file path and a title that is
// not blank.
bool WorkSheetLive::primaryEnabled() const {
    const WorkActionPhase &phase = draft_->phase();
    switch (sheet_) {
    case WorkSheet::newWork:
        return !phase.isPending() && store_.context() &&
               !taskFields(draft_->goal()).title.isEmpty();
    case WorkSheet::addContext:
        return !phase.isPending() && store_.context() && draft_->attachment() &&
               draft_->attachment()->path && !Text::isBlank(draft_->sourceTitle());
    case WorkSheet::decide:
        return !phase.isPending() && (isConfirming() || chosenDecision());
    case WorkSheet::review:
        return !phase.isPending() && chosenTask() && draft_->status();
    default:
        return true;
    }
}

} // namespace overbrow
