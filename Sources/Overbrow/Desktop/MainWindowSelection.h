#pragma once

// How a route picks the main window's destination: the catalogue's destination for the
// route, the current one when the catalogue has none; and the destination and page route a new
// main window starts with.

#include "Overbrow/Desktop/MainDestination.h"
#include "Overbrow/Stores/MainRoute.h"

#include <optional>

namespace overbrow {

namespace MainRoutes {
// The catalogue's destination that shows the route, or none.
std::optional<MainDestination> destination(const MainRoute &route);
} // namespace MainRoutes

namespace MainWindowSelection {
// Looked up in `catalogue` (the main window's own by default).
MainDestination
destination(const MainRoute &route, const MainDestination &current,
            const std::vector<MainDestination> &catalogue = MainDestinationCatalog::all());
} // namespace MainWindowSelection

struct MainWindowInitialRoute {
    MainDestination destination;
    std::optional<MainRoute> pageRoute;

    // Without a pending route the destination given and no page route; with one, the route's
    // destination (the given one when the catalogue has none) and the route as page route.
    MainWindowInitialRoute(const MainDestination &destination,
                           const std::optional<MainRoute> &pending);
    bool operator==(const MainWindowInitialRoute &) const = default;
};

} // namespace overbrow
