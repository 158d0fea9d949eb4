#pragma once

#include "Overbrow/Work/WorkCentrePage.h"
#include "Overbrow/Work/WorkPendingSync.h"
#include "Overbrow/Work/WorkWindowParts.h"

#include <QPointer>
#include <QWidget>

namespace overbrow {

// The Work window's centre column: the page that the connection, the route and the workspace
// call for (a blank, one of the lists or a thread). The page stays while it shows the same
// thing and is brought up to date in place; the conversation loads once per showing of its
// page.
class WorkCentreView : public QWidget {
    Q_OBJECT
public:
    explicit WorkCentreView(WorkWindowParts &parts, QWidget *parent = nullptr);

    void scheduleSync() { pending_.request(); }
    // Brings the page up to date now.
    void sync() { pending_.runNow(); }

    WorkCentrePage *page() const { return page_; }

private:
    // What the page shows, as a key, and a maker of a page for it.
    struct Wanted {
        QString key;
        std::function<WorkCentrePage *()> make;
    };
    Wanted wanted(const WorkBoard &board);
    void apply();

    WorkWindowParts &parts_;
    WorkPendingSync pending_;
    QString key_;
    QPointer<WorkCentrePage> page_;
};

} // namespace overbrow
