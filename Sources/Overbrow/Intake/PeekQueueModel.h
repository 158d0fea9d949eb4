#pragma once

// The caption of the notch panel's peek queue, as the legacy peek strip shows it: the label of
// the peek on show (or of the first queued one) and the number of queued peeks.

#include "Overbrow/Design/NotchPeek.h"

#include <optional>
#include <string>
#include <vector>

namespace overbrow::PeekQueueModel {

// A kind's label: "approval", "event", "volume", "charging" or "low battery".
std::string label(PeekKind kind);

// With a peek on show: its label, then " +N" when N peeks are queued. Without one: the empty
// text for an empty queue, else the first queued peek's label and " +N" (N counting it).
std::string choose(const std::optional<QueuedPeek> &active, const std::vector<QueuedPeek> &queued);

} // namespace overbrow::PeekQueueModel
