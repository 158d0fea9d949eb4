#pragma once

#include "Overbrow/Work/WorkBoard.h"

#include <QWidget>

namespace overbrow {

// One page of the Work window's centre column. The centre keeps a page for as long as the
// route shows the same thing and brings it up to date in place.
class WorkCentrePage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void sync(const WorkBoard &board) = 0;
    // Whether the page shows the workspace conversation right now.
    virtual bool showsConversation() const { return false; }
};

} // namespace overbrow
