#pragma once

#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Workspace/TarnwickRecords.h"

#include <QList>

#include <functional>
#include <optional>

class QMenu;

namespace overbrow {

// The sidebar's workspace switcher: the current workspace's name on a button whose menu lists
// the workspaces, then "New workspace…", "Invite people…" for the selected one and "Refresh".
class WorkWorkspaceMenu : public WorkMenuButton {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString &workspaceID)> select;
        std::function<void()> create;
        std::function<void(const TarnwickWorkspace &)> invite;
        std::function<void()> refresh;
    };

    explicit WorkWorkspaceMenu(Actions actions, QWidget *parent = nullptr);

    void setWorkspaceName(const QString &name);
    // Refills the menu only when the list or the selection changed, so that an open menu is
    // left as it is.
    void setWorkspaces(const QList<TarnwickWorkspace> &workspaces,
                       const std::optional<QString> &selectedID);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyStyle();
    void fill();

    Actions actions_;
    QMenu *menu_;
    QString name_;
    QList<TarnwickWorkspace> workspaces_;
    std::optional<QString> selectedID_;
    bool filled_ = false;
    QString styledColor_;
};

} // namespace overbrow
