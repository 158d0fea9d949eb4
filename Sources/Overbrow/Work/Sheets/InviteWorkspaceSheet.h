#pragma once

// The Invite teammates dialog: a private link for one teammate to one workspace, made by the
// tool's invite-teammate verb. It shows the link and sends nothing itself; its state starts
// afresh at every opening.

#include "Overbrow/Workspace/TarnwickRecords.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace overbrow {

class InvitationLinkRow;
class WorkLabel;
class WorkSheetProgress;

class InviteWorkspaceSheet : public QDialog {
    Q_OBJECT
public:
    explicit InviteWorkspaceSheet(TarnwickWorkspace workspace, QWidget *parent = nullptr);

    bool isBusy() const { return busy_; }
    const std::optional<QString> &link() const { return link_; }
    const std::optional<QString> &message() const { return message_; }

protected:
    bool event(QEvent *event) override;

private:
    void fitToContent();
    void invite();
    void update();
    static QCoro::Task<> runInvite(QPointer<InviteWorkspaceSheet> self, QString workspaceID);

    const TarnwickWorkspace workspace_;
    bool busy_ = false;
    std::optional<QString> message_;
    std::optional<QString> link_;

    QVBoxLayout *column_ = nullptr;
    QPointer<InvitationLinkRow> linkRow_;
    WorkLabel *messageLabel_ = nullptr;
    QPushButton *cancel_ = nullptr;
    WorkSheetProgress *progress_ = nullptr;
    QPushButton *inviteButton_ = nullptr;
};

} // namespace overbrow
