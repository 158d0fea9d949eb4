#pragma once

// The session row of a demonstration fixture: the agent mark, "agent: label", a quiet dash
// where a live row has its clock, the activity line and a disabled chevron (demo rows have no
// focused page).

#include "Overbrow/Design/DemoData.h"

#include <QWidget>

namespace overbrow {

class AgentActivityLine;
class SymbolButton;

class DemoSessionRow : public QWidget {
    Q_OBJECT
public:
    explicit DemoSessionRow(DemoAgentSession session, QWidget *parent = nullptr);

    const DemoAgentSession &session() const { return session_; }
    AgentActivityLine *activityLine() const { return activity_; }
    SymbolButton *chevron() const { return chevron_; }

private:
    DemoAgentSession session_;
    AgentActivityLine *activity_;
    SymbolButton *chevron_;
};

} // namespace overbrow
