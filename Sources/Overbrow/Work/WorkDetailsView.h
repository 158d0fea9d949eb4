#pragma once

#include "Overbrow/Work/WorkKeyedRun.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkWindowParts.h"

#include <memory>

namespace overbrow {

class WorkDetailCard;

// The details column beside a thread: the piece of work's state and what the workspace holds
// (live), or the sample details of the item.
class WorkDetailsView : public QWidget {
    Q_OBJECT
public:
    explicit WorkDetailsView(WorkWindowParts &parts, QWidget *parent = nullptr);
    void sync(const WorkItem &item);

private:
    QWidget *section(QVBoxLayout *column, const QString &title);

    WorkWindowParts &parts_;
    std::unique_ptr<WorkKeyedRun> sample_;
    WorkPill *pill_ = nullptr;
    QWidget *goal_ = nullptr;
    WorkDetailCard *goalCard_ = nullptr;
    QWidget *workspace_ = nullptr;
    WorkDetailCard *findings_ = nullptr;
    WorkDetailCard *decisions_ = nullptr;
    WorkDetailCard *sources_ = nullptr;
    QWidget *people_ = nullptr;
    std::unique_ptr<WorkKeyedRun> participants_;
    WorkLabel *updated_ = nullptr;
};

} // namespace overbrow
