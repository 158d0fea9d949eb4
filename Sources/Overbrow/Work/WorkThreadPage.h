#pragma once

#include "Overbrow/Work/WorkCentrePage.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkWindowParts.h"

class QMenu;

namespace overbrow {

class WorkSubjectScroll;
class WorkThreadRecords;

// The thread of one piece of work: its header with the options menu, what the workspace
// recorded (live) or the sample conversation, and the footer or the sample composer. A thread
// page shows one piece of work at one step of the sample; another one gets a page of its own.
class WorkThreadPage : public WorkCentrePage {
    Q_OBJECT
public:
    WorkThreadPage(WorkWindowParts &parts, const WorkItem &item, QWidget *parent = nullptr);
    void sync(const WorkBoard &board) override;
    bool showsConversation() const override;

private:
    QWidget *header(const WorkItem &item);
    void fillMenu(QMenu *menu);
    QWidget *liveFooter();
    QWidget *composer();
    void open(WorkSheet sheet);
    void openInEditor();
    QString subtitle(const WorkItem &item, const QString &workspaceName) const;

    WorkWindowParts &parts_;
    WorkItem item_;
    WorkAvatar *avatar_ = nullptr;
    WorkLabel *title_ = nullptr;
    WorkLabel *subtitle_ = nullptr;
    WorkSubjectScroll *scroll_ = nullptr;
    WorkThreadRecords *records_ = nullptr;
    WorkLabel *footerText_ = nullptr;
};

} // namespace overbrow
