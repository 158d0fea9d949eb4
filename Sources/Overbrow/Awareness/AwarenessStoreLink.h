#pragma once

// What the awareness host uses of the notch store: its hook feed (the held requests) and its
// request to open the desktop main window at a route. One place, so that the host reaches
// the store only here.

#include "Overbrow/Design/MainRoute.h"

#include <functional>

namespace overbrow {

class HookFeed;

struct AwarenessStoreLink {
    std::function<HookFeed &()> hookFeed;
    // Puts the route into the store's channel, publishes it as the pending route, creates
    // the main window's controller on first use and shows the window.
    std::function<void(const MainRoute &)> requestOpenMainWindow;

    // The process's notch store. Its feed is the one the approval centre follows; until the
    // desktop main window is built, opening it only keeps the route (`pendingMainRoute`).
    static AwarenessStoreLink notchStore();
    // The route the last open request left for the main window, until it takes it.
    static MainRouteChannel &pendingMainRoute();
    // Where the desktop main window installs its opener; empty until then.
    static std::function<void(const MainRoute &)> &mainWindowOpener();
};

} // namespace overbrow
