#pragma once

#include "Overbrow/Work/WorkBoard.h"

#include <functional>

namespace overbrow {

// The seven choices a glance hands to its host. A glance never navigates, opens a dialog or
// refreshes anything itself; each click calls one of these, on the GUI thread, with the very
// board entry that was clicked where there is one.
struct WorkGlanceActions {
    std::function<void(const WorkAttention &)> openAttention;
    std::function<void(const WorkItem &)> openItem;
    std::function<void()> openAll;
    std::function<void()> newWork;
    std::function<void()> settings;
    std::function<void()> retry;
    std::function<void()> openNeedsYou;
};

} // namespace overbrow
