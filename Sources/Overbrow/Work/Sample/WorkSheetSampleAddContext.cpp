/*
 * Builds the add-context dialog from the draft's phase: a composer while there is something to
 * write or retry, a status panel while sending, when done or when permission is needed. Drops,
 * typed notes and removed attachments are written to the draft, whose signals bring the dialog up
 * to date. canSend is the one rule for the send button, used here at build time and by
 * textsChanged while typing. The composer also records editorDim_ and editor_, on which
 * textsChanged relies.
 */
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Work/Sample/WorkSheetSample.h"
#include "Overbrow/Work/Sheets/WorkRecoveryState.h"
#include "Overbrow/Work/Sheets/WorkSheetAttachmentRow.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetDropArea.h"
#include "Overbrow/Work/Sheets/WorkSheetEditor.h"
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// The last component of a dropped address's path, as the name the attachment shows.
QString lastComponent(const QUrl &url) {
    QString path = url.path();
    // Trailing slashes would leave an empty last component: "/a/shots/" becomes "/a/shots" and
    // gives "shots". The size check keeps a lone "/", which has no name after its slash and is
    // returned as it is.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString name = path.section(QLatin1Char('/'), -1);
    return name.isEmpty() ? path : name;
}

} // namespace

// An attachment is enough without a note; a note of blanks and line breaks alone counts as empty.
bool WorkSheetSample::canSend(const WorkSheetDraft &draft) {
    return draft.attachment().has_value() || !Text::trimmed(draft.note()).isEmpty();
}

// Takes the first address and ignores the rest, replacing an earlier attachment. Only the name is
// derived from it; the file is not opened. An empty drop leaves the draft untouched.
bool WorkSheetSample::drop(WorkSheetDraft &draft, const QList<QUrl> &urls) {
    if (urls.isEmpty())
        return false;
    draft.setAttachment(WorkAttachment{lastComponent(urls.first()),
                                       QStringLiteral("File  ·  Ready to attach"), std::nullopt});
    return true;
}

QWidget *WorkSheetSample::composer(bool withDrop) {
    auto *holder = new QWidget;
    auto *column = WorkLayout::column(holder, 12);
    if (withDrop) {
        auto *area =
            new WorkSheetDropArea(QStringLiteral("Drop a file or screenshot here"),
                                  QStringLiteral("It will be added to this work thread."), nullptr);
        // Calls the static method of this class. The parameter is named withDrop here, unlike in
        // the header, because a parameter called drop would hide that method.
        area->setDropHandler([this](const QList<QUrl> &urls) { return drop(*draft_, urls); });
        column->addWidget(area);
    }
    // Removing the attachment makes the draft ask for a rebuild. It runs on a later turn of the
    // event loop, so the row still exists while its own handler runs.
    if (const auto &attachment = draft_->attachment()) {
        column->addWidget(new WorkSheetAttachmentRow(
            *attachment, false, [this] { draft_->setAttachment(std::nullopt); }));
    }
    // Must be set in the same build that decides on the placeholder: textsChanged compares it with
    // the note to tell when the placeholder has to come or go.
    editorDim_ = draft_->note().isEmpty();
    auto *editor = new WorkSheetEditor(
        QStringLiteral("Message"), draft_->note(), 52,
        editorDim_ ? std::optional(QStringLiteral("Add a note for this work")) : std::nullopt);
    // A rebuild returns the focus to the control of the same name. The first character typed
    // causes such a rebuild, so without a stable name typing would lose the focus there.
    editor->editor()->setObjectName(QStringLiteral("workSampleNote"));
    connect(editor, &WorkSheetEditor::textEdited, this,
            [this](const QString &text) { draft_->setNote(text); });
    editor_ = editor;
    column->addWidget(editor);

    auto *dictation = new QWidget;
    auto *row = new QHBoxLayout(dictation);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(mic());
    row->addWidget(new WorkLabel(QStringLiteral("Your words appear here to review before sending."),
                                 11, QFont::Normal, WorkColor::muted));
    row->addStretch(1);
    auto *band = new WorkFrame(WorkColor::dynamic(0xF5F0EA), std::nullopt, 9);
    auto *bandLayout = WorkLayout::column(band, 0, QMargins(12, 10, 12, 10));
    bandLayout->addWidget(dictation);
    column->addWidget(band);
    if (QWidget *note = aside())
        column->addWidget(note);
    return holder;
}

// Two passes over the same phase: the first picks the content, the second the row of actions. A
// new phase needs a case in both.
QWidget *WorkSheetSample::addContext() {
    const WorkActionPhase phase = draft_->phase();
    const WorkItem subject = item(sheet_, subject_);
    // For the panels that have no action label and so need a callback that does nothing.
    const auto nothing = [] {};
    QList<QWidget *> content;
    QList<QWidget *> actions;
    using K = WorkActionPhase::Kind;
    switch (phase.kind()) {
    case K::idle:
    case K::unknown:
        content << composer(true);
        break;
    // The note and attachment are still in the draft, so the composer shows them again for another
    // try, this time without the drop area.
    case K::failed:
        content << new WorkBanner(
            QStringLiteral("Not sent. Your message is saved here. (Sample · simulated failure.)"));
        content << composer(false);
        break;
    case K::pending:
        content << new WorkRecoveryState(
            QStringLiteral("◌"), QStringLiteral("Sending…"),
            QStringLiteral("To ") + subject.title + QStringLiteral("."),
            QStringLiteral("Sample · nothing is being sent."), std::nullopt, nothing);
        break;
    case K::done:
        content << new WorkRecoveryState(
            QStringLiteral("✦"), QStringLiteral("This is where it would be sent"),
            QStringLiteral("To ") + subject.title + QStringLiteral("."),
            QStringLiteral("Sample · nothing was sent or attached."), std::nullopt, nothing);
        break;
    // The draft's aside takes the place of the default line here, so pressing the settings action
    // changes the text inside the panel instead of adding a banner.
    case K::permissionNeeded:
        content << new WorkRecoveryState(
            QStringLiteral("♪"), QStringLiteral("Microphone access is off"),
            DesktopWords::reword(u"Type instead, or allow access in System Settings."),
            draft_->aside().value_or(QStringLiteral("Sample · voice input isn’t available yet.")),
            DesktopWords::reword(u"Open System Settings"),
            [this] { note(QStringLiteral("System Settings was not opened.")); });
        break;
    }

    switch (phase.kind()) {
    case K::done:
        actions << new WorkSheetHint(subject.title) << flexible();
        actions << new WorkSheetButton(QStringLiteral("Done"), true, false, [this] { close(); });
        break;
    case K::permissionNeeded:
        actions << new WorkSheetHint(QStringLiteral("Add context")) << flexible();
        actions << new WorkSheetButton(QStringLiteral("Type instead"), false, false, [this] {
            // Cleared before going back to idle, or the composer would show the permission panel's
            // message as its banner. The two changes still lead to one rebuild.
            draft_->setAside(std::nullopt);
            draft_->setPhase(WorkActionPhase::idle());
        });
        break;
    case K::idle:
    case K::pending:
    case K::failed:
    case K::unknown: {
        const QString count = draft_->attachment() ? QStringLiteral("1 attachment")
                                                   : QStringLiteral("No attachments");
        actions << new WorkSheetHint(count + QStringLiteral("   ·   ") + subject.title);
        actions << flexible();
        // The third argument disables the button and is the exact opposite of the condition in
        // textsChanged; change both together. The note is read at the click, so it includes what
        // was typed since the build.
        auto *send = new WorkSheetButton(
            phase.isFailed() ? QStringLiteral("Try again") : QStringLiteral("Send to Tarnwick   ↑"),
            true, phase.isPending() || !canSend(*draft_),
            [this] { draft_->simulate(draft_->note(), QStringLiteral("Not sent.")); });
        // Set only in these phases; in the others buildContent has left it null and textsChanged
        // passes over it.
        primary_ = send;
        actions << send;
        break;
    }
    }
    return frame(520, subject.title, QStringLiteral("Add context to this work"), false, content,
                 actions);
}

} // namespace overbrow
