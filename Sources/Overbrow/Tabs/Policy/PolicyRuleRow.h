#pragma once

// One rule of the sample policy: its pattern, its action as a coloured chip, a switch that
// mirrors the action but cannot be used, and "(unwired)", on a page card.

#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Tabs/Policy/PolicyRowCard.h"

class QAbstractButton;

namespace overbrow {

class StateChip;

class PolicyRuleRow : public PolicyRowCard {
    Q_OBJECT
public:
    explicit PolicyRuleRow(const DemoPolicyRule &rule, QWidget *parent = nullptr);

    StateChip *chip() const { return chip_; }
    QAbstractButton *toggle() const { return toggle_; }

private:
    StateChip *chip_;
    QAbstractButton *toggle_;
};

} // namespace overbrow
