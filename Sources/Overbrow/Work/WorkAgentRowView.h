#pragma once

#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Work/WorkPieces.h"

#include <functional>

namespace overbrow {

// One coding agent, or one of its sessions, in the sidebar: an activity dot, the title and
// the status, which is a link to the agent settings while the agent is not connected.
class WorkAgentRowView : public QWidget {
    Q_OBJECT
public:
    WorkAgentRowView(const WorkAgentRow &row, std::function<void()> openAgentSettings,
                     QWidget *parent = nullptr);
    void setRow(const WorkAgentRow &row);

private:
    class Dot;

    Dot *dot_;
    WorkLabel *title_;
    WorkTextButton *connect_;
    WorkLabel *status_;
};

} // namespace overbrow
