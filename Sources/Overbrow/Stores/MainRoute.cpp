/*
 * Names the section that shows a route and reads the notch's return aim, which honours decisions
 * alone: a route of another kind gives no id and opens the inbox.
 */
#include "Overbrow/Stores/MainRoute.h"

namespace overbrow {

std::string MainRoute::destinationID() const {
    return kind == Kind::investigation ? "Investigations" : "Inbox";
}

std::optional<std::string> NotchReturnAim::decisionId() const {
    if (route && route->kind == MainRoute::Kind::decision)
        return route->id;
    return std::nullopt;
}

MainRoute NotchReturnAim::openRoute() const {
    if (route && route->kind == MainRoute::Kind::decision)
        return *route;
    return MainRoute::inbox();
}

void NotchReturnAim::noteDecisionExpanded(const std::string &id) {
    if (!id.empty())
        route = MainRoute::decision(id);
}

} // namespace overbrow
