#pragma once

#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Workspace/TarnwickRecords.h"

namespace overbrow {

// One agent session of the workspace in the overview: its title, its state and how long ago
// it started; pressing it opens the session state dialog.
class WorkSessionRow : public WorkFrame {
    Q_OBJECT
public:
    explicit WorkSessionRow(const TarnwickAgentSession &session, QWidget *parent = nullptr);
    void setSession(const TarnwickAgentSession &session);
    const QString &sessionID() const { return id_; }

private:
    QString id_;
    WorkLabel *title_;
    WorkLabel *status_;
};

} // namespace overbrow
