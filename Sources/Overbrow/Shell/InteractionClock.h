#pragma once

#include <chrono>

namespace overbrow::InteractionClock {

// Seconds of system uptime: every notch time is measured in it (monotonic, not wall time).
inline double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace overbrow::InteractionClock
