/*
 * Keeps one process-wide flag, atomic so that threads may read and set it concurrently.
 */
#include "Overbrow/Platform/ReduceMotion.h"

#include <atomic>

namespace overbrow::ReduceMotion {

namespace {
std::atomic<bool> g_enabled{false};
} // namespace

bool enabled() {
    return g_enabled.load();
}

void setEnabled(bool on) {
    g_enabled.store(on);
}

} // namespace overbrow::ReduceMotion
