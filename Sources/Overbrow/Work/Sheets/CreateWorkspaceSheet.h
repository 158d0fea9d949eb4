#pragma once

// The Create workspace dialog: names a new workspace, chooses local or hosted storage, runs
// the tool's create-workspace verb, and for a hosted workspace can make a private link for
// one teammate. It keeps no draft: every opening starts afresh. There is no deadline; the
// tool runs until it ends.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace overbrow {

class InvitationLinkRow;
class WorkLabel;
class TarnwickViewerStore;
class WorkSheetProgress;

class CreateWorkspaceSheet : public QWidget {
    Q_OBJECT
public:
    CreateWorkspaceSheet(TarnwickViewerStore &store, std::function<void()> dismiss,
                         QWidget *parent = nullptr);

    // The argument list of a create, in the order the tool reads it.
    static QStringList arguments(const QString &name, const QString &description, bool shared);

    // The state the dialog shows.
    bool isBusy() const { return busy_; }
    bool didCreate() const { return didCreate_; }
    const std::optional<QString> &createdID() const { return createdID_; }
    const std::optional<QString> &link() const { return link_; }
    const std::optional<QString> &message() const { return message_; }

    QLineEdit *nameField() const { return name_; }
    QLineEdit *descriptionField() const { return description_; }
    QComboBox *storagePicker() const { return storage_; }
    QCheckBox *shareLinkToggle() const { return shareLink_; }

private:
    void create();
    void update();
    void setShared(bool shared);
    void applyNotShowingNote();
    static QCoro::Task<> runCreate(QPointer<CreateWorkspaceSheet> self,
                                   QPointer<TarnwickViewerStore> store, QStringList arguments,
                                   bool wantsLink);
    static QCoro::Task<> createLink(QPointer<CreateWorkspaceSheet> self, std::optional<QString> id);

    TarnwickViewerStore &store_;
    std::function<void()> dismiss_;
    bool shared_ = false;
    std::optional<QString> createdID_;
    bool didCreate_ = false;
    std::optional<QString> link_;
    bool busy_ = false;
    std::optional<QString> message_;

    QVBoxLayout *column_ = nullptr;
    QLineEdit *name_ = nullptr;
    QLineEdit *description_ = nullptr;
    QComboBox *storage_ = nullptr;
    QCheckBox *shareLink_ = nullptr;
    WorkLabel *caption_ = nullptr;
    QPointer<InvitationLinkRow> linkRow_;
    WorkLabel *messageLabel_ = nullptr;
    QPushButton *cancel_ = nullptr;
    WorkSheetProgress *progress_ = nullptr;
    QPushButton *createButton_ = nullptr;
    QPushButton *linkButton_ = nullptr;
};

} // namespace overbrow
