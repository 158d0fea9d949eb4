/*
 * Builds the chip of a demonstration event by handing the base class the event's name and the fill
 * that decisionColor picks for its decision.
 */
#include "Overbrow/Design/EventNameBadge.h"

#include "Overbrow/Design/Look.h"

namespace overbrow {

EventNameBadge::EventNameBadge(const DemoHookEvent &event, QWidget *parent)
    : StateChip(event.name, decisionColor(event.decision), parent) {}

QColor EventNameBadge::decisionColor(DecisionState decision) {
    switch (decision) {
    case DecisionState::allowed:
        return Look::doneFill();
    case DecisionState::denied:
        return Look::stopFill();
    case DecisionState::pending:
        return Look::waitFill();
    case DecisionState::none:
        break;
    }
    // Also covers a value outside the enumeration, so a colour comes back in every case.
    return Look::glacier();
}

} // namespace overbrow
