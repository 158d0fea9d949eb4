#pragma once

// The controls that decide one held permission request: approve this one call, always allow
// this exact command for the session (a second press confirms), or deny with an optional typed
// reason that goes back as the deny message. Above them, why the request is risky (risk-class
// and policy-effect chips), a refusal by a saved block rule and the policy's two-press prompt;
// beside them the time left and the hook's wait; under them the exact session rule, the keys
// and the reason field. Nothing is decided here: every press goes to the approval centre, and
// what its gate did comes back through the centre's record, which these controls follow.

#include "Overbrow/Intake/ApprovalRecord.h"

#include <QString>
#include <QWidget>

class QLineEdit;

namespace overbrow {

class ApprovalCenter;
class ApprovalCountdownView;
class LookLabel;
class PillButton;
class SelectableLabel;
class StateChip;

class PendingApprovalControls : public QWidget {
    Q_OBJECT
public:
    // `center` must outlive the controls; `denyReason` is the reason field's first text.
    PendingApprovalControls(ApprovalRecord record, ApprovalCenter &center, QString denyReason = {},
                            QWidget *parent = nullptr);
    ~PendingApprovalControls() override;

    // The record as the centre last published it.
    const ApprovalRecord &record() const { return record_; }
    ApprovalCenter &center() const { return center_; }
    QString denyReason() const;
    void setDenyReason(const QString &text);
    bool sessionRuleOffered() const;

    // What the pills and keys do.
    void approveOnce();
    // Arms the session rule, or sends it while it is armed; nothing when no rule is offered.
    void pressAlways();
    // The deny pill: drops any arming, then denies with the typed reason.
    void pressDeny();
    // Denies with the typed reason (trimmed; a blank one is a plain deny) and empties the field.
    void decideDeny();

    // "the hook waits ~300 s by default — no reply lands if this expires".
    static QString waitNote(double waitTimeout);
    static QString keyHint(bool sessionRuleOffered);

    PillButton *approveButton() const { return approve_; }
    // None while no session rule is offered.
    PillButton *alwaysButton() const;
    PillButton *denyButton() const { return deny_; }
    QLineEdit *reasonField() const { return reason_; }
    QWidget *disclosure() const { return disclosure_; }
    LookLabel *waitLabel() const { return wait_; }
    // Why the starter policy judged the request; hidden while the user's policy did.
    SelectableLabel *policyNotice() const { return policyNotice_; }

private:
    // Sends the decision through the centre's gate; what the gate did shows through the record.
    void decide(const HookApprovalDecision &decision);
    void follow();
    void refresh();

    ApprovalRecord record_;
    ApprovalCenter &center_;
    StateChip *refusal_;
    QWidget *chips_;
    StateChip *classChip_;
    StateChip *effectChip_;
    SelectableLabel *policyNotice_;
    SelectableLabel *prompt_;
    PillButton *approve_;
    PillButton *always_;
    PillButton *deny_;
    ApprovalCountdownView *countdown_;
    LookLabel *wait_;
    QWidget *disclosure_;
    LookLabel *refusalLine_;
    QWidget *ruleBlock_;
    LookLabel *ruleHeading_;
    SelectableLabel *ruleText_;
    LookLabel *hint_;
    QLineEdit *reason_;
};

} // namespace overbrow
