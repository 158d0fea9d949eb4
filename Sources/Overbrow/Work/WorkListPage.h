#pragma once

#include "Overbrow/Work/WorkCentrePage.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkWindowParts.h"

class QVBoxLayout;

namespace overbrow {

class WorkSubjectScroll;

// A list of the centre column: its heading and rows in the subject scroll, and below them a
// footer with the count, the time of the last update and the button for new work. Without a
// workspace (live mode) the footer is left out.
class WorkListPage : public WorkCentrePage {
    Q_OBJECT
public:
    WorkListPage(WorkWindowParts &parts, const QString &title, int spacing,
                 QWidget *parent = nullptr);

protected:
    // The column under the heading; a subclass adds its content, then calls `finish`.
    QVBoxLayout *column() const { return column_; }
    void finish();
    void syncFooter(int count);

    WorkWindowParts &parts_;

private:
    QVBoxLayout *column_;
    WorkSubjectScroll *scroll_;
    QWidget *content_;
    QWidget *footer_;
    WorkLabel *summary_;
};

// The blank that a list shows in live mode while there is no workspace.
QWidget *workNoWorkspaceBlank();

} // namespace overbrow
