/*
 * Asks for one invitation link and shows either the link or the reason it failed. A click runs
 * invite, which marks the dialog busy and starts runInvite; that coroutine stores a link or a
 * message, clears the busy flag and calls update. The widgets are only a picture of busy_, link_
 * and message_, so a change to any of these needs an update call after it. Layout changes that
 * follow reach fitToContent through event.
 */
#include "Overbrow/Work/Sheets/InviteWorkspaceSheet.h"

#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Work/Sheets/InvitationLinkRow.h"
#include "Overbrow/Work/Sheets/WorkFailure.h"
#include "Overbrow/Work/Sheets/WorkSheetProgress.h"
#include "Overbrow/Work/Sheets/WorkWrites.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Workspace/TarnwickActions.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace overbrow {

namespace TA = TarnwickActions;

namespace {

// A text whose colour follows the appearance; it wraps.
WorkLabel *text(const QString &content, int pixelSize, WorkDynamicColor color) {
    return (new WorkLabel(content, pixelSize, QFont::Normal, color))->wrapping();
}

} // namespace

InviteWorkspaceSheet::InviteWorkspaceSheet(TarnwickWorkspace workspace, QWidget *parent)
    : QDialog(parent), workspace_(std::move(workspace)) {
    setWindowTitle(QStringLiteral("Invite to ") + workspace_.name);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(16);

    auto *title = new QLabel(QStringLiteral("Invite to ") + workspace_.name);
    // The workspace name is free text; without this the label could take markup in it for rich
    // text.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(WorkFont::system(17, QFont::DemiBold));
    column_->addWidget(title);
    column_->addWidget(text(QStringLiteral("Create a private link for one teammate. It expires "
                                           "after 30 minutes. Share it yourself; Tarnwick does "
                                           "not send a message."),
                            13, WorkColor::muted));
    column_->addWidget(text(QStringLiteral("Only an owner can invite. A local-only workspace "
                                           "must be published separately before inviting."),
                            10, WorkColor::muted));
    messageLabel_ = text(QString(), 10, WorkColor::orange);
    messageLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
    column_->addWidget(messageLabel_);

    auto *actions = new QHBoxLayout;
    cancel_ = new QPushButton;
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel_);
    actions->addStretch(1);
    progress_ = new WorkSheetProgress(QStringLiteral("Working"));
    actions->addWidget(progress_);
    inviteButton_ = new QPushButton(QStringLiteral("Create invitation"));
    // No keyboard shortcut: Return must not make a link by accident.
    inviteButton_->setAutoDefault(false);
    inviteButton_->setDefault(false);
    connect(inviteButton_, &QPushButton::clicked, this, &InviteWorkspaceSheet::invite);
    actions->addWidget(inviteButton_);
    column_->addLayout(actions);
    // Must come before the sizing, since it decides which widgets are visible and therefore how
    // high the content is.
    update();
    fitToContent();
}

bool InviteWorkspaceSheet::event(QEvent *event) {
    const bool handled = QDialog::event(event);
    // A layout request follows when a child is added, shown, hidden or changes its size hint, so
    // the window grows once the link or a message appears.
    if (event->type() == QEvent::LayoutRequest)
        fitToContent();
    return handled;
}

void InviteWorkspaceSheet::fitToContent() {
    // A fixed width of 460; the wrapped texts decide the height.
    constexpr int width = 460;
    const int height = column_->hasHeightForWidth() ? column_->totalHeightForWidth(width)
                                                    : column_->totalSizeHint().height();
    // Skipping an unchanged size keeps this handler from setting off more layout work without end.
    if (size() != QSize(width, height))
        setFixedSize(width, height);
}

void InviteWorkspaceSheet::update() {
    // The row is made once, just above the message, and the layout gives it to the dialog as a
    // child. link_ is never cleared, so the row stays for the dialog's life.
    if (link_ && !linkRow_) {
        linkRow_ = new InvitationLinkRow(*link_);
        column_->insertWidget(column_->indexOf(messageLabel_), linkRow_);
    }
    messageLabel_->setFullText(message_.value_or(QString()));
    messageLabel_->setVisible(message_.has_value());
    cancel_->setText(link_ ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    // Escape still closes a busy dialog, which is why runInvite has to check that it exists.
    cancel_->setEnabled(!busy_);
    progress_->setVisible(busy_);
    inviteButton_->setVisible(!link_);
    inviteButton_->setEnabled(!busy_);
}

void InviteWorkspaceSheet::invite() {
    // One opening of the dialog makes at most one link; after a failure link_ is still empty, so
    // another try is allowed.
    if (busy_ || link_)
        return;
    // Set before the call below, because the coroutine starts running at once and, for a refused
    // identifier, has already cleared the flag when it returns.
    busy_ = true;
    message_.reset();
    update();
    detach(runInvite(QPointer<InviteWorkspaceSheet>(this), workspace_.id));
}

// The request runs to its end even when the dialog has closed; its result then goes nowhere.
QCoro::Task<> InviteWorkspaceSheet::runInvite(QPointer<InviteWorkspaceSheet> self,
                                              QString workspaceID) {
    // Nothing has suspended yet, so self is still valid here without a check.
    if (!WorkWrites::isIdentifier(workspaceID)) {
        self->message_ = WorkFailure::unsafeIdentifierText();
        self->busy_ = false;
        self->update();
        co_return;
    }
    // The dialog may be destroyed during this wait; the identifier is the coroutine's own copy and
    // outlives it.
    const auto link = co_await TA::createInvitationLink(workspaceID);
    if (!self)
        co_return;
    if (link)
        self->link_ = *link;
    else
        self->message_ = TA::localizedDescription(link.error());
    self->busy_ = false;
    self->update();
}

} // namespace overbrow
