#pragma once

#include "Overbrow/Work/WorkKeyedRun.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkWindowParts.h"

#include <memory>
#include <vector>

namespace overbrow {

class WorkBanner;
class WorkConversationSection;

// What a live thread shows of its workspace: the task's own card, then everything recorded
// in the workspace and the conversation. Replies cannot be sent from here.
class WorkThreadRecords : public QWidget {
    Q_OBJECT
public:
    explicit WorkThreadRecords(WorkWindowParts &parts, QWidget *parent = nullptr);
    void sync(const WorkItem &item);
    bool showsConversation() const;

private:
    WorkWindowParts &parts_;
    std::unique_ptr<WorkKeyedRun> task_;
    QWidget *recorded_;
    std::unique_ptr<WorkKeyedRun> cards_;
    WorkBanner *truncated_;
    WorkConversationSection *conversation_;
};

} // namespace overbrow
