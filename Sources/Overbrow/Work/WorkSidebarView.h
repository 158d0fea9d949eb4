#pragma once

#include "Overbrow/Work/WorkKeyedRun.h"
#include "Overbrow/Work/WorkPendingSync.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkWindowParts.h"

namespace overbrow {

class WorkNavRow;
class WorkWorkspaceMenu;

// The Work window's sidebar: the brand, the two lists, the pinned and recent work, the agents
// on this computer, the workspace switcher and the settings and quit links. It builds its
// rows once and brings them up to date when the workspace, the route or the agents change.
class WorkSidebarView : public WorkColumn {
    Q_OBJECT
public:
    explicit WorkSidebarView(WorkWindowParts &parts, QWidget *parent = nullptr);

    // Asks for an update on the next turn of the event loop (the agents changed).
    void scheduleSync() { pending_.request(); }
    // Brings the sidebar up to date now.
    void sync() { pending_.runNow(); }

private:
    void apply();
    QWidget *sectionLabel(const QString &text);
    WorkNavRow *navRow(const WorkItem &item, const QString &symbol);
    void syncNavRows(WorkKeyedRun &run, const QList<WorkItem> &items, const QString &symbol);

    WorkWindowParts &parts_;
    WorkPendingSync pending_;
    WorkNavRow *needsYou_;
    WorkNavRow *allWork_;
    QWidget *pinnedLabel_;
    WorkKeyedRun *pinned_;
    QWidget *recentLabel_;
    WorkKeyedRun *recent_;
    QWidget *agentsLabel_;
    WorkKeyedRun *agents_;
    WorkWorkspaceMenu *workspaceMenu_ = nullptr;
    std::vector<std::unique_ptr<WorkKeyedRun>> runs_;
};

} // namespace overbrow
