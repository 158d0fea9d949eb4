#pragma once

// The state chip of a sample hook event: the event's name, coloured by its decision (allowed
// green, denied red, pending amber, none the cool accent).

#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Design/StateChip.h"

namespace overbrow {

class EventNameBadge : public StateChip {
    Q_OBJECT
public:
    explicit EventNameBadge(const DemoHookEvent &event, QWidget *parent = nullptr);

    static QColor decisionColor(DecisionState decision);
};

} // namespace overbrow
