#include "Overbrow/Awareness/AwarenessStoreLink.h"

#include "Overbrow/Intake/IntakeSeams.h"

namespace overbrow {

AwarenessStoreLink AwarenessStoreLink::notchStore() {
    AwarenessStoreLink link;
    link.hookFeed = []() -> HookFeed & { return IntakeSeams::notchFeed()(); };
    link.requestOpenMainWindow = [](const MainRoute &route) {
        pendingMainRoute().request(route);
        if (const auto &open = mainWindowOpener())
            open(route);
    };
    return link;
}

MainRouteChannel &AwarenessStoreLink::pendingMainRoute() {
    static MainRouteChannel channel;
    return channel;
}

std::function<void(const MainRoute &)> &AwarenessStoreLink::mainWindowOpener() {
    static std::function<void(const MainRoute &)> opener;
    return opener;
}

} // namespace overbrow
