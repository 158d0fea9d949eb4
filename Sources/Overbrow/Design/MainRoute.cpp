/*
 * Maps a route to the destination that shows it, and reads or sets the decision the notch returns
 * to.
 */
#include "Overbrow/Design/MainRoute.h"

namespace overbrow {

QString MainRoute::destinationID() const {
    return kind == Kind::investigation ? QStringLiteral("Investigations") : QStringLiteral("Inbox");
}

MainRoute NotchReturnAim::openRoute() const {
    // A stored route of another kind counts as no decision, here and in decisionId().
    if (route && route->isDecision())
        return *route;
    return MainRoute::inbox();
}

std::optional<QString> NotchReturnAim::decisionId() const {
    if (route && route->isDecision())
        return route->id;
    return std::nullopt;
}

void NotchReturnAim::noteDecisionExpanded(const QString &id) {
    if (!id.isEmpty())
        route = MainRoute::decision(id);
}

} // namespace overbrow
