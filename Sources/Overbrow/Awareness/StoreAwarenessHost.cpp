/*
 * Ties the notch store to the awareness host: a factory wraps the live host in an adapter, and a
 * lookup unwraps it again.
 */
#include "Overbrow/Awareness/StoreAwarenessHost.h"

#include "Overbrow/Awareness/AwarenessHost.h"

namespace overbrow {

void StoreAwarenessHost::aimReturn(const MainRoute &route) {
    host_->aimReturn(route);
}

std::shared_ptr<AwarenessHost> StoreAwarenessHost::of(AppStore &store) {
    // The factory must be in place before the store is asked for its host.
    installAwarenessSeams();
    // Null when the store's host came from a different factory.
    auto *held = dynamic_cast<StoreAwarenessHost *>(store.awarenessHost());
    return held ? held->host() : nullptr;
}

void installAwarenessSeams() {
    auto &factory = AppStoreSeams::awarenessHost();
    if (factory)
        return;
    factory = [](AppStore &store) -> std::unique_ptr<NotchAwarenessHost> {
        return std::make_unique<StoreAwarenessHost>(AwarenessHost::live(store));
    };
}

} // namespace overbrow
