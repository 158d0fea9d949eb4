#pragma once

// Waiting in a test for what it needs: the event loop runs until a condition holds.

#include <functional>

namespace testsupport {

// Runs the event loop until `done` holds; false when it still does not after `limitMs` (a
// bound for a test that would otherwise hang, never a time the test relies on).
bool waitUntil(const std::function<bool()> &done, int limitMs = 30000);

} // namespace testsupport
