#pragma once

// The caption of the notch panel's peek queue, as the legacy peek strip shows it: the label of
// the peek on show (or of the first queued one) and the number of queued peeks.
//
// The peeks themselves belong to the notch panel; a caller passes the label of each peek's
// kind, which is the kind's raw value ("approval", "event", "volume", "charging",
// "low battery").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace overbrow::PeekQueueModel {

// With a peek on show: its label, then " +N" when N peeks are queued. Without one: the empty
// text for an empty queue, else the first queued peek's label and " +N" (N counting it).
std::string choose(const std::optional<std::string_view> &activeLabel,
                   const std::vector<std::string_view> &queuedLabels);

} // namespace overbrow::PeekQueueModel
