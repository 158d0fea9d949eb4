#pragma once

// The three callbacks of an awareness surface over its host, each holding the host weakly
// and doing nothing at all (the dismiss action included) once it is gone. Routing and opening
// dismiss the surface; a decision does not, and its gate is not passed on.
//
// `Host` offers `Callbacks` (with `onRoute`, `onDecide`, `onOpenTarnwick`), `Route`,
// `openMainWindow(route)`, `returnRoute()` and `decide(id, allow)`.

#include <QString>

#include <functional>
#include <memory>

namespace overbrow::NotchAwarenessWiring {

template <typename Host>
typename Host::Callbacks callbacks(std::weak_ptr<Host> host, std::function<void()> dismiss) {
    typename Host::Callbacks c;
    c.onRoute = [host, dismiss](const typename Host::Route &route) {
        if (auto h = host.lock()) {
            h->openMainWindow(route);
            if (dismiss)
                dismiss();
        }
    };
    c.onDecide = [host](const QString &requestId, bool allow) {
        if (auto h = host.lock())
            (void)h->decide(requestId, allow);
    };
    c.onOpenTarnwick = [host, dismiss] {
        if (auto h = host.lock()) {
            h->openMainWindow(h->returnRoute());
            if (dismiss)
                dismiss();
        }
    };
    return c;
}

} // namespace overbrow::NotchAwarenessWiring
