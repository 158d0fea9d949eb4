#include "Overbrow/Stores/MainRoute.h"

namespace overbrow {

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

} // namespace overbrow
