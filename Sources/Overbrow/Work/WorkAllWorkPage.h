#pragma once

#include "Overbrow/Work/WorkKeyedRun.h"
#include "Overbrow/Work/WorkListPage.h"

#include <memory>

namespace overbrow {

class WorkOverview;

// The "All work" list: in sample mode the rows of the sample work, in live mode the overview
// of the workspace, or the blank while there is none.
class WorkAllWorkPage : public WorkListPage {
    Q_OBJECT
public:
    explicit WorkAllWorkPage(WorkWindowParts &parts, QWidget *parent = nullptr);
    void sync(const WorkBoard &board) override;
    bool showsConversation() const override;

private:
    std::unique_ptr<WorkKeyedRun> rows_;
    QWidget *noWorkspace_ = nullptr;
    WorkOverview *overview_ = nullptr;
};

} // namespace overbrow
