/*
 * Turns a route's destination id into a catalogue entry: one lookup reports a miss as an empty
 * optional, the other falls back to the current destination, and a new window's start state builds
 * on the second.
 */
#include "Overbrow/Desktop/MainWindowSelection.h"

namespace overbrow {

std::optional<MainDestination> MainRoutes::destination(const MainRoute &route) {
    return MainDestinationCatalog::destination(QString::fromStdString(route.destinationID()));
}

MainDestination MainWindowSelection::destination(const MainRoute &route,
                                                 const MainDestination &current,
                                                 const std::vector<MainDestination> &catalogue) {
    // Converted once, before the loop; the first entry with this id wins.
    const QString id = QString::fromStdString(route.destinationID());
    for (const MainDestination &d : catalogue)
        if (d.id == id)
            return d;
    return current;
}

MainWindowInitialRoute::MainWindowInitialRoute(const MainDestination &destination,
                                               const std::optional<MainRoute> &pending)
    : destination(pending ? MainWindowSelection::destination(*pending, destination) : destination),
      pageRoute(pending) {}

} // namespace overbrow
