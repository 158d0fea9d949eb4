#pragma once

// One live or persisted agent session: its agent mark, title, a clock of how long the session
// has existed (ticking every second while on screen), the one-line activity status and a
// chevron that opens the session's focused page; while the session holds a pending approval,
// the approval controls under it. The list that places the row decides the session, its held
// record, the status text it overrides and what the chevron does.

#include "Overbrow/Intake/ApprovalRecord.h"
#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace overbrow {

class AgentActivityLine;
class ApprovalCenter;
class LookLabel;
class PendingApprovalControls;
class ProviderMark;
class SelectableLabel;
class SymbolButton;

class AgentSessionRow : public QWidget {
    Q_OBJECT
public:
    AgentSessionRow(RegistrySession session, std::optional<ApprovalRecord> pending,
                    ApprovalCenter &center, std::optional<QString> statusOverride,
                    std::function<void()> onOpenHistory, QWidget *parent = nullptr);

    const RegistrySession &session() const { return session_; }
    const std::optional<ApprovalRecord> &pending() const { return pending_; }
    const std::optional<QString> &statusOverride() const { return statusOverride_; }
    // Each keeps the controls (and a typed deny reason) while the held record stays the same.
    void setSession(const RegistrySession &session);
    void setPending(const std::optional<ApprovalRecord> &pending);
    void setStatusOverride(const std::optional<QString> &statusOverride);
    void setOnOpenHistory(std::function<void()> action);

    // The status words shown: the override, else the state's words with the held tool.
    QString statusText() const;
    // The clock's text and help for a moment.
    QString durationText(IntakeTime now) const;
    QString durationHelp(IntakeTime now) const;
    // The row's clock (tests fix it).
    void setClock(IntakeClock clock);

    SelectableLabel *titleLabel() const { return title_; }
    LookLabel *clock() const { return clock_; }
    AgentActivityLine *activityLine() const { return activity_; }
    SymbolButton *chevron() const { return chevron_; }
    // The controls while the held record is pending, else none.
    PendingApprovalControls *controls() const { return controls_; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tick();
    void refreshStatus();
    void refreshControls();

    RegistrySession session_;
    std::optional<ApprovalRecord> pending_;
    ApprovalCenter &center_;
    std::optional<QString> statusOverride_;
    std::function<void()> onOpenHistory_;
    IntakeClock clockSource_;

    ProviderMark *mark_;
    SelectableLabel *title_;
    LookLabel *clock_;
    AgentActivityLine *activity_;
    SymbolButton *chevron_;
    PendingApprovalControls *controls_ = nullptr;
    QVBoxLayout *column_;
    QTimer ticker_;
};

} // namespace overbrow
