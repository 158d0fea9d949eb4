#pragma once

// One approval receipt as a card: its time of day, the agent, the tool (when it has one), the
// decision as a chip in its colour and the expiry state. The card takes the focus.

#include "Overbrow/Stores/ReceiptsStore.h"
#include "Overbrow/Tabs/FocusableCard.h"

#include <QColor>
#include <QString>

namespace overbrow {

class ReceiptRow : public FocusableCard {
    Q_OBJECT
public:
    explicit ReceiptRow(ApprovalReceiptRow row, QWidget *parent = nullptr);

    const ApprovalReceiptRow &row() const { return row_; }

    // The local time of day of an internet date-time stamp; any other stamp as it stands.
    static QString timeText(const ApprovalReceiptRow &row);
    // Green for "allow" and "allowAlways(session)", red for "deny" and a policy block
    // ("blockedByPolicy"), tertiary for anything else; exact, case-sensitive.
    static QColor decisionColor(const QString &decision);

private:
    ApprovalReceiptRow row_;
};

} // namespace overbrow
