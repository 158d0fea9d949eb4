#pragma once

#include "Overbrow/Work/WorkKeyedRun.h"
#include "Overbrow/Work/WorkListPage.h"

#include <memory>

namespace overbrow {

class WorkBanner;

// The "Needs you" list: the items that wait for the user, each with its question and what
// pressing it does, or the blank of an empty or missing workspace.
class WorkNeedsYouPage : public WorkListPage {
    Q_OBJECT
public:
    explicit WorkNeedsYouPage(WorkWindowParts &parts, QWidget *parent = nullptr);
    void sync(const WorkBoard &board) override;

private:
    struct Row {
        QString id;
        QString title;
        QString question;
        std::optional<QString> action;
        std::function<void()> run;
    };
    QList<Row> rows(const WorkBoard &board) const;

    QWidget *noWorkspace_;
    WorkBanner *incomplete_;
    QWidget *nothing_;
    std::unique_ptr<WorkKeyedRun> rows_;
};

} // namespace overbrow
