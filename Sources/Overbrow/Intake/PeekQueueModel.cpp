#include "Overbrow/Intake/PeekQueueModel.h"

namespace overbrow::PeekQueueModel {

std::string choose(const std::optional<std::string_view> &activeLabel,
                   const std::vector<std::string_view> &queuedLabels) {
    const std::string count = " +" + std::to_string(queuedLabels.size());
    if (activeLabel)
        return std::string(*activeLabel) + (queuedLabels.empty() ? std::string() : count);
    if (queuedLabels.empty())
        return {};
    return std::string(queuedLabels.front()) + count;
}

} // namespace overbrow::PeekQueueModel
