#pragma once

// One rule of the policy in force: its id (or its place in the list), its effect as a
// coloured chip, what it matches, and its reason, on a page card.

#include "Overbrow/Tabs/Policy/PolicyRowCard.h"

#include "TarnwickProtocol/Policy/Policy.h"

namespace overbrow {

class DataText;
class LookLabel;
class StateChip;

class LivePolicyRuleRow : public PolicyRowCard {
    Q_OBJECT
public:
    // `index` counts from 0.
    LivePolicyRuleRow(const tarnwick::PolicyRuleSpec &rule, int index, QWidget *parent = nullptr);

    // The rule's id, else "rule " and its place counted from 1.
    static QString title(const tarnwick::PolicyRuleSpec &rule, int index);

    LookLabel *titleLabel() const { return title_; }
    StateChip *chip() const { return chip_; }
    DataText *matcher() const { return matcher_; }
    // None for a rule without a reason.
    LookLabel *reason() const { return reason_; }

private:
    LookLabel *title_;
    StateChip *chip_;
    DataText *matcher_;
    LookLabel *reason_ = nullptr;
};

} // namespace overbrow
