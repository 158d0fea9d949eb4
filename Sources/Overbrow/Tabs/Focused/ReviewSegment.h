#pragma once

// The review segment of a session's focused page. While the session's hook holds a permission
// request it shows the held operation as data (the tool, the wait window, the summary, the
// agent, process and terminal it came from, and on demand the full sanitized tool input)
// with the controls that decide it, on the action card; otherwise it says that nothing waits
// and states the session's last observed state in words. It acts on nothing itself: only the
// embedded approval controls take a decision to the approval centre.

#include "Overbrow/Intake/ApprovalRecord.h"
#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace overbrow {

class ApprovalCenter;
class DataBlock;
class PendingApprovalControls;

class ReviewSegment : public QWidget {
    Q_OBJECT
public:
    // `showsFullOperation` is the page's; `onFullOperation` tells it the fold-out's new state.
    ReviewSegment(RegistrySession session, std::optional<ApprovalRecord> pending,
                  ApprovalCenter &center, bool showsFullOperation,
                  std::function<void(bool)> onFullOperation, QWidget *parent = nullptr);

    void setSession(const RegistrySession &session);
    // Keeps the controls (and a typed deny reason) while the held record stays the same one.
    void setPending(const std::optional<ApprovalRecord> &pending);
    // Where "now" comes from for the idle statement's age; tests fix it.
    void setClock(IntakeClock clock);

    // The action card shows exactly while the record is present and pending.
    bool showsActionCard() const;
    // The idle statement's second line.
    static QString honestIdleCopy(const RegistrySession &session, IntakeTime now);
    // "300s window" and "The hook waits ~299 s by default — no reply lands if this expires".
    static QString windowText(double waitTimeout);
    static QString windowHelp(double waitTimeout);
    // "scope: agent codex · pid 4102 · tty ttys002", with "—" for a missing pid or terminal.
    static QString scopeLine(const HookPendingRequest &request);

    PendingApprovalControls *controls() const { return controls_; }
    // The fold-out of the full operation (none without a sanitized text) and its block.
    QAbstractButton *fullOperationToggle() const { return toggle_; }
    DataBlock *fullOperationBlock() const { return fullBlock_; }

private:
    void rebuild();
    QWidget *actionCard(const ApprovalRecord &record);
    QWidget *operationBlock(const ApprovalRecord &record);
    QWidget *idleStatement();

    RegistrySession session_;
    std::optional<ApprovalRecord> pending_;
    ApprovalCenter &center_;
    bool showsFullOperation_;
    std::function<void(bool)> onFullOperation_;
    IntakeClock clock_;

    QVBoxLayout *column_;
    QWidget *body_ = nullptr;
    std::optional<QUuid> cardRecord_;
    PendingApprovalControls *controls_ = nullptr;
    QAbstractButton *toggle_ = nullptr;
    DataBlock *fullBlock_ = nullptr;
};

} // namespace overbrow
