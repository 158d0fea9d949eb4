#pragma once

// What the awareness host uses of the notch store: its hook feed (the held requests) and its
// request to open the desktop main window at a route. One place, so that the host reaches
// the store only here and tests can stand other functions in.

#include "Overbrow/Stores/MainRoute.h"

#include <functional>

namespace overbrow {

class AppStore;
class HookFeed;

struct AwarenessStoreLink {
    std::function<HookFeed &()> hookFeed;
    // Puts the route into the store's channel, publishes it as the pending route, creates
    // the main window's controller on first use and shows the window.
    std::function<void(const MainRoute &)> requestOpenMainWindow;

    static AwarenessStoreLink of(AppStore &store);
};

} // namespace overbrow
