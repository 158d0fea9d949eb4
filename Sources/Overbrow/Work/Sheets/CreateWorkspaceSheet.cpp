/*
 * Dialog that creates a workspace and, if wanted, a share link for it. The state lives in a few
 * members (busy_, didCreate_, createdID_, link_, message_), and update() derives the widgets from
 * them, so code that changes one calls update() afterwards. create() checks the form and starts
 * runCreate(), which runs the tool, refreshes the store, selects the workspace, and then closes
 * the dialog, goes on to createLink() or leaves a message. Once set, didCreate_ is not cleared,
 * which keeps the same dialog from creating twice.
 */
#include "Overbrow/Work/Sheets/CreateWorkspaceSheet.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Work/Sheets/InvitationLinkRow.h"
#include "Overbrow/Work/Sheets/WorkFailure.h"
#include "Overbrow/Work/Sheets/WorkSheetProgress.h"
#include "Overbrow/Work/Sheets/WorkWrites.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Workspace/TarnwickActions.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace overbrow {

namespace TA = TarnwickActions;

namespace {

// Built during static initialisation, so reword() must not depend on anything that main() sets up
// later.
const QString notShowingNote = DesktopWords::reword(
    u"The workspace was created, but the Tarnwick service now running isn't showing it yet. Don't "
    "create it again. Restarting your Mac restarts the service.");

// A caption whose colour follows the appearance; it wraps.
WorkLabel *caption(const QString &text, WorkDynamicColor color) {
    return (new WorkLabel(text, 10, QFont::Normal, color))->wrapping();
}

} // namespace

// The widgets all exist before the signals of name_ and storage_ are connected, because update()
// touches nearly all of them. The closing update() call is needed too: cancel_ has no text until
// then, and the two default buttons share one row, of which at most one may show.
CreateWorkspaceSheet::CreateWorkspaceSheet(TarnwickViewerStore &store,
                                           std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent), store_(store), dismiss_(std::move(dismiss)) {
    setFixedWidth(460);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(16);

    setWindowTitle(QStringLiteral("New workspace"));
    auto *title = new QLabel(QStringLiteral("New workspace"));
    title->setFont(WorkFont::system(17, QFont::DemiBold));
    column_->addWidget(title);

    name_ = new QLineEdit;
    name_->setPlaceholderText(QStringLiteral("Workspace name"));
    name_->setAccessibleName(QStringLiteral("Workspace name"));
    column_->addWidget(name_);
    description_ = new QLineEdit;
    description_->setPlaceholderText(QStringLiteral("Description (optional)"));
    description_->setAccessibleName(QStringLiteral("Description (optional)"));
    column_->addWidget(description_);

    auto *storageRow = new QHBoxLayout;
    auto *storageLabel = new QLabel(QStringLiteral("Storage"));
    storage_ = new QComboBox;
    storage_->setAccessibleName(QStringLiteral("Storage"));
    // The bool is kept as item data and read by the index handler, so that handler does not rely
    // on the items' order. The first item becomes current before the handler is connected, so
    // shared_ keeps its declared start value, which has to match this item.
    storage_->addItem(QStringLiteral("Local only"), false);
    storage_->addItem(QStringLiteral("Hosted shared workspace"), true);
    storageLabel->setBuddy(storage_);
    storageRow->addWidget(storageLabel);
    storageRow->addWidget(storage_, 1);
    column_->addLayout(storageRow);

    shareLink_ = new QCheckBox(QStringLiteral("Create a share link"));
    column_->addWidget(shareLink_);
    caption_ = caption(QString(), WorkColor::muted);
    column_->addWidget(caption_);

    messageLabel_ = caption(QString(), WorkColor::orange);
    // Lets the user select and copy an error text.
    messageLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
    column_->addWidget(messageLabel_);

    auto *actions = new QHBoxLayout;
    cancel_ = new QPushButton;
    // Push buttons in a QDialog are auto-default; turning that off keeps the Enter key from
    // landing on Cancel.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // An empty std::function throws when called, so a dialog built without a callback must
        // skip this.
        if (dismiss_)
            dismiss_();
    });
    actions->addWidget(cancel_);
    actions->addStretch(1);
    progress_ = new WorkSheetProgress(QStringLiteral("Working"));
    actions->addWidget(progress_);
    createButton_ = new QPushButton(QStringLiteral("Create workspace"));
    createButton_->setDefault(true);
    connect(createButton_, &QPushButton::clicked, this, [this] { create(); });
    actions->addWidget(createButton_);
    linkButton_ = new QPushButton(QStringLiteral("Create share link"));
    linkButton_->setDefault(true);
    // No id is passed, so createLink() takes the one that runCreate() stored in createdID_.
    connect(linkButton_, &QPushButton::clicked, this,
            [this] { detach(createLink(QPointer<CreateWorkspaceSheet>(this), std::nullopt)); });
    actions->addWidget(linkButton_);
    column_->addLayout(actions);

    connect(name_, &QLineEdit::textChanged, this, &CreateWorkspaceSheet::update);
    connect(name_, &QLineEdit::returnPressed, this, [this] {
        if (createButton_->isVisible() && createButton_->isEnabled())
            create();
    });
    connect(storage_, &QComboBox::currentIndexChanged, this,
            [this](int index) { setShared(storage_->itemData(index).toBool()); });
    update();
}

// Builds the tool's argument list. The name is trimmed, while the description is passed as typed
// and left out when blank. For the name " Docs ", no description and shared false, the result is
// create-workspace, --local-only, --name, Docs.
QStringList CreateWorkspaceSheet::arguments(const QString &name, const QString &description,
                                            bool shared) {
    QStringList list{QStringLiteral("create-workspace"),
                     shared ? QStringLiteral("--hosted") : QStringLiteral("--local-only"),
                     QStringLiteral("--name"), Text::trimmed(name)};
    if (!Text::isBlank(description))
        list << QStringLiteral("--description") << description;
    return list;
}

// Going to local-only and back to hosted leaves the link box unchecked, so a link has to be asked
// for again.
void CreateWorkspaceSheet::setShared(bool shared) {
    shared_ = shared;
    // A local-only workspace never asks for a link.
    if (!shared)
        shareLink_->setChecked(false);
    update();
}

// Hides QWidget::update(), so a plain update() in this class refreshes the controls rather than
// asking for a repaint. It can be called at any time and any number of times, since it works from
// the members alone.
void CreateWorkspaceSheet::update() {
    const bool locked = didCreate_ || busy_;
    name_->setEnabled(!locked);
    description_->setEnabled(!locked);
    storage_->setEnabled(!locked);
    shareLink_->setEnabled(shared_ && !locked);
    caption_->setFullText(
        shared_ ? QStringLiteral("A private link for one teammate. It expires "
                                 "after 30 minutes. Tarnwick does not send a "
                                 "message.")
                : DesktopWords::reword(u"Stays on this Mac. A share link is available for "
                                       "a hosted workspace."));
    // The row is built once, on the first update() after a link arrives; the linkRow_ test stops
    // later calls from adding another. Asking for the message label's current index puts the row
    // directly above it.
    if (link_ && !linkRow_) {
        linkRow_ = new InvitationLinkRow(*link_);
        column_->insertWidget(column_->indexOf(messageLabel_), linkRow_);
    }
    messageLabel_->setFullText(message_.value_or(QString()));
    messageLabel_->setVisible(message_.has_value());
    cancel_->setText(didCreate_ ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    cancel_->setEnabled(!busy_);
    progress_->setVisible(busy_);
    createButton_->setVisible(!didCreate_);
    createButton_->setEnabled(!busy_ && !Text::isBlank(name_->text()));
    // Shown when the workspace exists, its id is known and there is no link yet. That covers a
    // workspace made without a link as well as a link that failed and can be tried again. After an
    // unclear creation error createdID_ is empty, so only Done remains.
    linkButton_->setVisible(didCreate_ && createdID_ && !link_);
    linkButton_->setEnabled(!busy_);
}

void CreateWorkspaceSheet::create() {
    // The button's enabled state is not enough: in a QDialog one press of Return can reach both
    // the name field's handler and the default button, and busy_ turns the second call away.
    if (busy_ || didCreate_ || Text::isBlank(name_->text()))
        return;
    // The form is read here, before the work starts, because the widgets may be gone by the time
    // the coroutine resumes.
    const bool wantsLink = shared_ && shareLink_->isChecked();
    const QStringList list = arguments(name_->text(), description_->text(), shared_);
    busy_ = true;
    message_.reset();
    update();
    // Nobody awaits the task. The QPointers turn null if the dialog or the store is destroyed
    // while it runs.
    detach(runCreate(QPointer<CreateWorkspaceSheet>(this), QPointer<TarnwickViewerStore>(&store_),
                     list, wantsLink));
}

// Adds the note after an existing message instead of replacing it, so a failed link stays
// readable. Call it after createLink(), which clears message_ when it starts.
void CreateWorkspaceSheet::applyNotShowingNote() {
    QStringList parts;
    if (message_ && !message_->isEmpty())
        parts << *message_;
    parts << notShowingNote;
    message_ = parts.join(u' ');
}

// Runs to its end even when the dialog has closed meanwhile: the workspace is still created,
// the store still refreshed and the workspace still selected.
QCoro::Task<> CreateWorkspaceSheet::runCreate(QPointer<CreateWorkspaceSheet> self,
                                              QPointer<TarnwickViewerStore> store,
                                              QStringList arguments, bool wantsLink) {
    // self and store may become null during this wait and the later ones, so they are tested again
    // after them. The arguments are taken by value because the coroutine outlives the caller's
    // list.
    const auto result = co_await TA::run(arguments);
    if (!result) {
        if (self) {
            const auto *action = std::get_if<TA::ActionError>(&result.error());
            // The workspace may exist after either of these, so the form stays locked and a
            // second press cannot make a duplicate.
            if (action && (action->kind() == TA::ActionError::Kind::mayHaveCreated ||
                           action->kind() == TA::ActionError::Kind::invalidResult))
                self->didCreate_ = true;
            // Other errors leave didCreate_ false, so the form unlocks with its text intact and
            // the user can try again.
            self->message_ = TA::localizedDescription(result.error());
            self->busy_ = false;
            self->update();
        }
        co_return;
    }
    // Refreshed before the list is searched below, and also when no id came back, so that the new
    // workspace can appear in either case.
    if (store)
        co_await store->refresh();
    const std::optional<QString> id = TA::workspaceIdentifier(*result);
    if (!id) {
        if (self) {
            // Without an id the workspace can be neither selected nor linked. The form stays
            // locked, and the empty createdID_ keeps the link button hidden.
            self->didCreate_ = true;
            self->message_ = QStringLiteral("The workspace was created, but Tarnwick did not "
                                            "return an id.");
            self->busy_ = false;
            self->update();
        }
        co_return;
    }
    // Recorded before the remaining steps, so whatever happens to them the form cannot create
    // again. busy_ is still true, so the closing button already reads Done but stays disabled.
    if (self) {
        self->didCreate_ = true;
        self->createdID_ = id;
        self->update();
    }
    // Stays false when the store is gone or its refreshed list lacks the id. The workspace is
    // selected even if it is not listed yet.
    bool listed = false;
    if (store) {
        for (const TarnwickWorkspace &w : store->workspaces())
            listed = listed || w.id == *id;
        co_await store->selectWorkspace(*id);
    }
    if (wantsLink) {
        // The id is passed along because self may be null by now, and the link is then still
        // requested. The note has to come after this call, and the dialog stays open to show the
        // link or the error.
        co_await createLink(self, id);
        if (self) {
            if (!listed)
                self->applyNotShowingNote();
            self->busy_ = false;
            self->update();
        }
        co_return;
    }
    if (!self)
        co_return;
    // Stays open in this case, since closing would take the note away before it could be read.
    if (!listed) {
        self->applyNotShowingNote();
        self->busy_ = false;
        self->update();
        co_return;
    }
    self->busy_ = false;
    self->update();
    // Comes last because the callback may destroy the dialog; nothing after it may touch self.
    if (self->dismiss_)
        self->dismiss_();
}

// Serves two callers: runCreate() passes the new id, and the link button passes none and relies on
// createdID_. With neither an id nor a live dialog to take it from, it ends without doing
// anything.
QCoro::Task<> CreateWorkspaceSheet::createLink(QPointer<CreateWorkspaceSheet> self,
                                               std::optional<QString> id) {
    std::optional<QString> target = id;
    if (!target && self)
        target = self->createdID_;
    if (!target)
        co_return;
    if (self) {
        self->busy_ = true;
        // Clears the last error, so a retry does not show it beside the running progress.
        self->message_.reset();
        self->update();
    }
    // The id came from the tool's own output; it still must not pass for an option.
    if (!WorkWrites::isIdentifier(*target)) {
        if (self) {
            self->message_ = WorkFailure::unsafeIdentifierText();
            self->busy_ = false;
            self->update();
        }
        co_return;
    }
    // If the dialog closes during this wait, the outcome is dropped, as there is nowhere left to
    // show it.
    const auto link = co_await TA::createInvitationLink(*target);
    if (!self)
        co_return;
    // On success update() adds the link row and hides the link button. On failure link_ stays
    // empty, so the button remains for another try.
    if (link)
        self->link_ = *link;
    else
        self->message_ = TA::localizedDescription(link.error());
    self->busy_ = false;
    self->update();
}

} // namespace overbrow
