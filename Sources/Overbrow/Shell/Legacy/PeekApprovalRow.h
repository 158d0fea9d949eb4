#pragma once

// The peek's answer to a held permission request: one compact row that names the request
// ("approval", its tool, its agent), counts down to its expiry and offers Deny and Allow once,
// over a second line with the keyboard hint or the approval centre's confirmation prompt.
// Every decision goes through the centre's gate; session rules and reasons are left to the
// Agents tab. N, Return and Y are shortcuts of the window that holds the row: they act only
// while that window has the keyboard and the row's owner lets them, and never while a text
// field has the focus.

#include "Overbrow/Intake/ApprovalRecord.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QAbstractButton;

namespace overbrow {

class ApprovalCenter;
class ApprovalCountdownView;
class LookLabel;
class PillButton;

class PeekApprovalRow : public QWidget {
    Q_OBJECT
public:
    // `center` must outlive the row.
    PeekApprovalRow(ApprovalRecord record, ApprovalCenter &center, QWidget *parent = nullptr);

    const ApprovalRecord &record() const { return record_; }
    // The centre's latest copy of the record (its prompt may have changed).
    void setRecord(const ApprovalRecord &record);
    // Asked at each press of N, Return or Y whether the key may decide now (by default it
    // may); a key it refuses decides nothing.
    void setKeyGate(std::function<bool()> gate);

    // "Confirm allow once" for the same-operator prompt, else "Allow once".
    static QString allowTitle(const std::optional<std::string> &prompt);
    // The prompt when there is one, else the keyboard hint.
    static QString secondLine(const std::optional<std::string> &prompt);

    // A plain deny, without a reason.
    void deny();
    // Drops an armed session grant, then allows this one call.
    void allowOnce();

    PillButton *denyPill() const { return deny_; }
    PillButton *allowPill() const { return allow_; }
    QAbstractButton *hiddenYButton() const { return hiddenY_; }
    ApprovalCountdownView *countdown() const { return countdown_; }
    LookLabel *toolLabel() const { return tool_; }
    LookLabel *hintLabel() const { return hint_; }
    // Why the starter policy judged the request; hidden while the user's policy did.
    LookLabel *policyNoticeLabel() const { return policyNotice_; }

private:
    void refresh();
    void pressed(void (PeekApprovalRow::*decide)());

    ApprovalRecord record_;
    ApprovalCenter &center_;
    std::function<bool()> keyGate_;
    LookLabel *tool_;
    LookLabel *agent_;
    ApprovalCountdownView *countdown_;
    PillButton *deny_;
    PillButton *allow_;
    QAbstractButton *hiddenY_;
    LookLabel *hint_;
    LookLabel *policyNotice_;
};

} // namespace overbrow
