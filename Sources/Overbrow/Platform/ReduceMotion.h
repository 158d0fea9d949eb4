#pragma once

// The desktop's wish for reduced motion. This desktop offers no such setting to read, so the
// answer is false unless a test sets it.

namespace overbrow::ReduceMotion {

bool enabled();
// Sets the answer for everything that asks afterwards (tests).
void setEnabled(bool on);

} // namespace overbrow::ReduceMotion
