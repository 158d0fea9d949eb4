// The Add context dialog: one file on this computer recorded as a source of the workspace, by
// its location; the file itself is neither copied nor uploaded.

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Work/Sheets/WorkRecoveryState.h"
#include "Overbrow/Work/Sheets/WorkSheetAttachmentRow.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetDropArea.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/Sheets/WorkSheetLive.h"
#include "Overbrow/Work/Sheets/WorkSheetTextField.h"
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"
#include "Overbrow/Work/WorkOpener.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QVBoxLayout>

namespace overbrow {

// Accepts a local file that exists at this moment; web addresses, missing files and folders give
// none.
std::optional<WorkAttachment> WorkSheetLive::fileAttachment(const QUrl &url) {
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    // The folder is the path up to the last slash: "/home/a/notes.txt" gives "/home/a". For
    // "/notes.txt" the slash is at index 0 and the result is empty, so the root is put back.
    QString folder = path.left(path.lastIndexOf(u'/'));
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    return WorkAttachment{info.fileName(), folder, path};
}

// Finds the task the dialog was opened for among the open tasks. Without a subject, a loaded
// context or a match it returns none, and the dialog then speaks of the workspace alone.
std::optional<TarnwickRecord> WorkSheetLive::contextTask() const {
    if (!subject_ || !store_.context())
        return std::nullopt;
    for (const TarnwickRecord &t : store_.context()->openTasks) {
        if (t.id == *subject_)
            return t;
    }
    return std::nullopt;
}

// Both the file panel and a drop end here. A refused address sets the explanatory aside and leaves
// an earlier attachment and its title as they were.
bool WorkSheetLive::attach(const QUrl &url) {
    const auto attachment = fileAttachment(url);
    if (!attachment) {
        draft_->setAside(QStringLiteral(
            "Choose a single file. Folders and web links can\u2019t be added here."));
        return false;
    }
    // Clears the explanation left by an earlier refused choice, which would otherwise stay above
    // the accepted file.
    draft_->setAside(std::nullopt);
    draft_->setAttachment(attachment);
    // The file name is the starting title and replaces one typed for a previous file; the user can
    // edit it afterwards.
    draft_->setSourceTitle(attachment->name);
    return true;
}

bool WorkSheetLive::drop(const QList<QUrl> &urls) {
    const WorkActionPhase &phase = draft_->phase();
    // While a write is running or its outcome is unknown, the draft must keep describing what was
    // sent, so a drop is refused without touching it.
    if (phase.isPending() || phase.isUnknown() || urls.isEmpty())
        return false;
    return attach(urls.front());
}

void WorkSheetLive::chooseFile() {
    const std::optional<QUrl> start = WorkOpener::repository(defaults_);
    std::optional<QUrl> chosen;
    // A chooser set through setFileChooser replaces the system panel, and its result takes the
    // same path.
    if (chooser_) {
        chosen = chooser_(start);
    } else {
        // One existing file, never a folder.
        QFileDialog panel(window());
        panel.setFileMode(QFileDialog::ExistingFile);
        panel.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
        if (start)
            panel.setDirectoryUrl(*start);
        if (panel.exec() == QDialog::Accepted && !panel.selectedUrls().isEmpty())
            chosen = panel.selectedUrls().front();
    }
    // Cancelling leaves no address, so the draft keeps its present file and title.
    if (chosen)
        attach(*chosen);
}

// Records the file's path under the trimmed title. A missing context, file, path or title makes
// the call do nothing, so it does not depend on the button having been disabled.
void WorkSheetLive::addSource() {
    const auto &attachment = draft_->attachment();
    const QString title = Text::trimmed(draft_->sourceTitle());
    if (!store_.context() || !attachment || !attachment->path || title.isEmpty())
        return;
    // The closure gets its own copies, because the form may be closed or the attachment removed
    // before the request has finished.
    WorkWrites writes = writes_;
    const QString workspace = store_.context()->workspace.id;
    const QString path = *attachment->path;
    draft_->perform(
        title, true,
        [writes, workspace, title, path] { return writes.addFileSource(workspace, title, path); },
        refresher());
}

// Builds the content for one of three states: a progress panel while pending, a confirmation when
// done, and otherwise the form, which also serves failed and unknown outcomes. The footer is
// chosen separately below.
WorkSheetFrame *WorkSheetLive::buildAddContext() {
    const WorkActionPhase phase = draft_->phase();
    const auto task = contextTask();
    // The heading falls back from the task's title to the workspace's name, and to a fixed word
    // when no context is loaded.
    const QString title =
        task ? task->title
             : (store_.context() ? store_.context()->workspace.name : QStringLiteral("Tarnwick"));
    const QString subtitle = QStringLiteral("Add a source to ") + workspaceName();

    QList<QWidget *> content;
    if (phase.isPending()) {
        content << new WorkRecoveryState(QStringLiteral("\u25CC"),
                                         QStringLiteral("Adding the source\u2026"),
                                         draft_->submitted(), std::nullopt, std::nullopt, [] {});
    } else if (phase.isDone()) {
        std::optional<QString> note;
        if (store_.errorMessage())
            note = QStringLiteral("The view couldn\u2019t be refreshed yet.");
        content << new WorkRecoveryState(
            QStringLiteral("\u2713"), QStringLiteral("Source added"),
            QStringLiteral("\u201C") + draft_->submitted() +
                DesktopWords::reword(
                    u"\u201D records the file\u2019s location on this Mac. The file was "
                    "not copied or uploaded."),
            note, std::nullopt, [] {});
    } else {
        // After an unknown outcome the source may already be recorded, so the drop area and the
        // title field are disabled until the user starts over.
        const bool locked = phase.isUnknown();
        std::shared_ptr<WorkSheetDraft> draft = draft_;
        // May be null when there is no problem; the frame leaves such entries out.
        content << problem();
        auto *choose = new QWidget;
        auto *chooseColumn = new QVBoxLayout(choose);
        chooseColumn->setContentsMargins(0, 4, 0, 0);
        auto *button =
            new WorkButton(QStringLiteral("Choose a file\u2026"), WorkButtonStyle::Kind::plain);
        button->setAccessibleName(button->text());
        connect(button, &QAbstractButton::clicked, this, [this] { chooseFile(); });
        chooseColumn->addWidget(button);
        auto *area = new WorkSheetDropArea(
            QStringLiteral("Drop a file here"),
            DesktopWords::reword(
                u"Tarnwick records where it is on this Mac. The file isn\u2019t copied "
                "or uploaded."),
            choose);
        area->setObjectName(QStringLiteral("workDropArea"));
        // The handler's result tells the area whether the drop was taken.
        area->setDropHandler([this](const QList<QUrl> &urls) { return drop(urls); });
        area->setEnabled(!locked);
        content << area;
        if (draft_->aside())
            content << new WorkBanner(*draft_->aside());
        // The row and the title field appear once a file is chosen; before that there is nothing
        // to name.
        if (const auto &attachment = draft_->attachment()) {
            // Removing the file clears its title as well, so the old name does not linger in the
            // draft. The row that was pressed is not destroyed during the call, since the rebuild
            // is put off to a later turn.
            content << new WorkSheetAttachmentRow(*attachment, locked, [draft] {
                draft->setAttachment(std::nullopt);
                draft->setSourceTitle(QString());
            });
            content << new WorkSheetFieldLabel(QStringLiteral("Source title"));
            auto *field = new WorkSheetTextField(QStringLiteral("Title"), draft_->sourceTitle(),
                                                 QStringLiteral("Source title"));
            field->setEnabled(!locked);
            // Typing goes to the draft, whose change signal runs bindingsChanged and so enables or
            // disables the main button as the title gains or loses its text.
            connect(field, &WorkSheetTextField::textEdited, this,
                    [draft](const QString &t) { draft->setSourceTitle(t); });
            // Registered so that bindingsChanged can push a title set elsewhere into the field.
            titleField_ = field;
            content << field;
        }
        // The words about the task are inserted when the dialog was opened from one, to make clear
        // that the source is not limited to it.
        content << (new WorkLabel(QStringLiteral("Sources belong to the whole workspace") +
                                      (task ? QStringLiteral(", not only this task") : QString()) +
                                      QStringLiteral(". Anyone in it can see the path. Messages "
                                                     "and voice input aren\u2019t available yet."),
                                  11, QFont::Normal, WorkColor::muted))
                       ->wrapping();
    }

    QList<QWidget *> actions;
    if (phase.isDone()) {
        actions = doneActions(QStringLiteral("Add another"));
    } else if (phase.isUnknown()) {
        // Replaces the submit button, so the same source cannot be sent again without a deliberate
        // reset.
        actions = unknownCreateActions();
    } else {
        // The pending state also uses this footer; its main button is then disabled, while Cancel
        // can still close the dialog.
        const QString count =
            draft_->attachment() ? QStringLiteral("1 file") : QStringLiteral("No file");
        actions << new WorkSheetHint(count + QStringLiteral("   \u00B7   ") + workspaceName())
                << new WorkSheetSpacer
                << new WorkSheetButton(QStringLiteral("Cancel"), false, false, [this] { close(); });
        actions << primary(new WorkSheetButton(phase.isFailed() ? QStringLiteral("Try again")
                                                                : QStringLiteral("Add source"),
                                               true, false, [this] { addSource(); }));
        // A new button needs its state set here, because bindingsChanged runs on later edits and
        // not after a rebuild.
        primary_->setEnabled(primaryEnabled());
    }
    return makeFrame(520, title, subtitle, false, content, actions);
}

} // namespace overbrow
