/*
 * Wraps two calls of the store in functions that hold it by reference, so the store must outlive
 * the link and its copies.
 */
#include "Overbrow/Awareness/AwarenessStoreLink.h"

#include "Overbrow/Stores/AppStore.h"

namespace overbrow {

AwarenessStoreLink AwarenessStoreLink::of(AppStore &store) {
    AwarenessStoreLink link;
    link.hookFeed = [&store]() -> HookFeed & { return store.hookFeed(); };
    link.requestOpenMainWindow = [&store](const MainRoute &route) {
        store.requestOpenMainWindow(route);
    };
    return link;
}

} // namespace overbrow
