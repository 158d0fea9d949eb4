#pragma once

// Whether a do-not-disturb mode is on. This desktop offers no status that an application can
// read without asking, so the answer is none unless a test installs a reader.

#include <functional>
#include <optional>

namespace overbrow::FocusStatus {

std::optional<bool> isFocused();
// Replaces the reader (tests); an empty function restores this desktop's.
void setReader(std::function<std::optional<bool>()> reader);
// How many times the reader was asked (tests check that nothing asked).
int readCount();

} // namespace overbrow::FocusStatus
