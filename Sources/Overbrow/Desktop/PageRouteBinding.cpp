/*
 * Holds one optional route and signals only when set() really changes it.
 */
#include "Overbrow/Desktop/PageRouteBinding.h"

namespace overbrow {

void PageRouteBinding::set(std::optional<MainRoute> route) {
    if (route == value_)
        return;
    value_ = std::move(route);
    emit changed();
}

} // namespace overbrow
